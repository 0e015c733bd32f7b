#pragma once
// Row heights and column widths fitted to the text the cells show. The
// calculators measure one cell through the render factory (heights in
// twentieths of a point, widths in 1/256 of a character); cells that span
// merged ranges are collected in a list and their missing size is spread
// over the rows or columns of the range afterwards.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellRange.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DzvFont.h"

namespace dzv {

class IFormatGlobals;
class IWorkbookApi;
class TCellList;
class TColInfoList;
class TCoreGraphicCanvas;
class TRichString;
class TUIFont;
class TXFRecord;

// A cell of a merged range and the size it needs.
struct TMultipleCellAutofit {
  TXlsCellRange Range;  // 1-based
  int32_t Value = 0;
};

class TMultipleCellAutofitList {
 public:
  TMultipleCellAutofitList() { items_.reserve(4); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The engine's index error outside 0..Count() - 1.
  const TMultipleCellAutofit& Items(int32_t index) const;
  void Add(const TXlsCellRange& range, int32_t value) { items_.push_back({range, value}); }

 private:
  std::vector<TMultipleCellAutofit> items_;
};

// What both calculators share: the canvas and the font of every XF, taken
// when the calculator is made.
class TAutofitCalc {
 public:
  // Raises when no render factory is assigned.
  explicit TAutofitCalc(IFormatGlobals& globals);
  virtual ~TAutofitCalc();
  TAutofitCalc(const TAutofitCalc&) = delete;
  TAutofitCalc& operator=(const TAutofitCalc&) = delete;

 protected:
  struct TLayout {
    double Width = 0, Height = 0;
    bool HasLines = false;
  };
  // Angle (degrees) and stacking of an XF.
  double Angle(const TXFRecord& xf, IWorkbookApi& workbook, bool& vertical) const;
  // The text laid out no wider than maxWidth points.
  TLayout Layout(const TRichString& text, int32_t readingOrder, const TDzvFont& font, double maxWidth,
                 bool vertical) const;
  // The cell margin in points.
  static double Margin(IWorkbookApi& workbook);
  // The indent of an XF in points.
  static double Indent(const TXFRecord& xf, IWorkbookApi& workbook);
  const TXFRecord& XF(int32_t index) const;
  int32_t XFCount() const { return static_cast<int32_t>(fonts_.size()); }

  IFormatGlobals& globals_;
  std::unique_ptr<TCoreGraphicCanvas> canvas_;
  std::vector<TDzvFont> fonts_;
};

class TColWidthCalc final : public TAutofitCalc {
 public:
  using TAutofitCalc::TAutofitCalc;
  // The width (1/256 character) the cell (1-based) needs, or 0; a cell
  // merged over two or more columns goes to mergedList and gives 0. An XF
  // outside the list raises the engine's index error.
  int32_t CalcCellWidth(int32_t row, int32_t col, TMultipleCellAutofitList* mergedList, double colFactor,
                        double rowFactor, IWorkbookApi& workbook, int32_t xf, const TRichString& text);
};

class TRowHeightCalc final : public TAutofitCalc {
 public:
  explicit TRowHeightCalc(IFormatGlobals& globals);
  // The height (twentieths of a point) the cell (1-based; column -1 for a
  // row's empty cell) needs; a cell merged over two or more rows goes to
  // mergedList and gives the font's height. An XF outside the list gives 255.
  int32_t CalcCellHeight(int32_t row, int32_t col, TMultipleCellAutofitList* mergedList, double colFactor,
                         double rowFactor, IWorkbookApi& workbook, int32_t xf, const TRichString& text);
  // An object's anchor sized for a text in the font of XF 0: the height
  // fitted, then (aspectRatio not 0) the shape made nearer the ratio, up
  // to five rounds.
  void FitAnchorToText(IWorkbookApi& workbook, const TRichString& text, TClientAnchor& resultAnchor,
                       const TClientAnchor& sourceAnchor, double fixedAdd, double multiplier, bool keepMinimum,
                       double aspectRatio);

 private:
  std::vector<int32_t> fontHeights_;
};

// The autofit drivers over a sheet's cell table (rows and columns 0-based).
// Merged modes: 0 leaves merged cells alone, 1 to 10 give the missing size
// to one row or column, 11 spreads it; others are the engine's core error 0.
struct TAutofitLimits {
  int32_t MergedMode = 0;
  int32_t Max = 0;  // 0 or less: no maximum; negative: the current size
  int32_t Min = 0;  // negative: the current size
  int32_t FixedAddition = 0;
  double Factor = 1;
};

void AutofitRows(TCellList& cells, IWorkbookApi& workbook, IFormatGlobals& globals, int32_t firstRow,
                 int32_t lastRow, int32_t firstCol, int32_t lastCol, const TAutofitLimits& limits,
                 bool useRowSettings, bool keepAutomatic, bool includeCustomRows);
void AutofitColumns(TCellList& cells, TColInfoList& colInfo, IWorkbookApi& workbook, IFormatGlobals& globals,
                    int32_t firstCol, int32_t lastCol, int32_t firstRow, int32_t lastRow,
                    const TAutofitLimits& limits, bool useColSettings, bool ignoreStrings);
// The measured height through factor, fixed addition, maximum, minimum and
// the 8192 cut, stored for targetRow; the settings row's own values replace
// the limits with useRowSettings.
void ApplyRowAutofit(TCellList& cells, int32_t settingsRow, int32_t targetRow, int32_t height,
                     const TAutofitLimits& limits, bool keepAutomatic, bool useRowSettings);
// The missing sizes of the collected merged cells given to their rows or
// columns by the limits' merged mode (0: nothing).
void DistributeMergedRows(TCellList& cells, IWorkbookApi& workbook, const TMultipleCellAutofitList& merged,
                          const TAutofitLimits& limits, bool keepAutomatic, bool useRowSettings);
void DistributeMergedCols(TColInfoList& colInfo, IWorkbookApi& workbook, const TMultipleCellAutofitList& merged,
                          const TAutofitLimits& limits, bool useColSettings);
// The same for a column, cut at 65535 and stored through the workbook only
// when above 0.
void ApplyColAutofit(TColInfoList& colInfo, IWorkbookApi& workbook, int32_t settingsCol, int32_t targetCol,
                     int32_t width, const TAutofitLimits& limits, bool useColSettings);

}  // namespace dzv
