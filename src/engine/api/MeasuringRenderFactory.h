#pragma once
// The render factory the engine installs at start-up: it measures text with
// the fonts of the graphics factory (canvas fonts, lines broken at blanks to
// a width, the angle of a rotation code), measures cell blocks and puts
// automatic page breaks into a sheet. Drawing cells and objects into
// pictures is not its work.

#include "engine/biff8/RenderFactory.h"

namespace dzv {

class TMeasuringRenderFactory final : public TRenderFactory {
 public:
  int32_t AutoPageBreaks(TSpreadsheet& workbook, int32_t percentOfUsedSheet, const TUIRectangle& pageBounds,
                         const TUIRectangle& marginBounds, int32_t pageScale) override;
  TUIRectangle CalcCellRangeSize(TSpreadsheet& workbook, int32_t row1, int32_t col1, int32_t row2, int32_t col2,
                                 bool includeMargins) override;
  std::unique_ptr<TCoreGraphicCanvas> CreateGraphicCanvas() override;
  std::unique_ptr<TCoreXRichStringList> CreateTXRichStringList() override;
  // 0 to 90 turn the text counter-clockwise, 91 to 180 clockwise by
  // rotation - 90 degrees; 255 stacks the letters (angle 0).
  double CalcAngle(int32_t excelRotation, bool& vertical, bool sheetIsRightToLeft) override;
  // Lines end at line feeds, and at the last blank that keeps a line within
  // w points; a word longer than w is cut between letters. Stacked text has
  // one letter to a line. The text is measured in font (its runs are not
  // looked at).
  void SplitText(TCoreGraphicCanvas& canvas, double zoom100, const TTextAndUnicodeInfo& text, const TUIFont& font,
                 double w, TCoreXRichStringList& textLines, TUISize& textExtent, bool vertical,
                 std::vector<double>& maxDescent) override;
};

// Installs the factory at start-up and frees it at shutdown
// (engine/core/EngineModule.h).
class TEngineModule;
extern TEngineModule RenderFactoryModule;

}  // namespace dzv
