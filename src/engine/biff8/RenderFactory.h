#pragma once
// The text-layout service autofit measures with: one process-wide factory
// that makes a drawing surface and line lists, gives text angles and breaks
// text into lines. The concrete factory over the font layer is assigned at
// start-up; the engine only knows this abstract form.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/DzvFont.h"
#include "engine/core/RichString.h"
#include "engine/core/UIFont.h"
#include "engine/core/UIRectangle.h"

namespace dzv {

class TSpreadsheet;

// A cell's rich text on its way to layout, with its paragraph direction:
// the explicit one of the cell's reading order (0 none, that is from the
// text; 1 left to right; 2 right to left), else that of the text's first
// decisive character. Defined with the bidirectional algorithm (drawing).
class TTextAndUnicodeInfo {
 public:
  // The font of each piece of text that a run enumeration hands over.
  using TRunCallback = std::function<void(plat::UStringView text, const TDzvFont& font)>;

  TTextAndUnicodeInfo() = default;
  TTextAndUnicodeInfo(TRichString text, int32_t explicitDirection)
      : text_(std::move(text)), explicitDirection_(explicitDirection) {}
  static TTextAndUnicodeInfo Create(TRichString text, int32_t explicitDirection) {
    return TTextAndUnicodeInfo(std::move(text), explicitDirection);
  }

  // 1 left to right or 2 right to left: the explicit direction when there
  // is one, else judged from the text's first line once and kept.
  int32_t GetDirection() const;
  int32_t GetExplicitDirection() const { return explicitDirection_; }
  const TRichString& GetText() const { return text_; }
  const plat::UString& GetPlainText() const { return text_.GetValue(); }
  // count characters from start (0-based), with the runs that format them
  // and the same explicit direction. Raises when the range leaves the text.
  TTextAndUnicodeInfo Substring(int32_t start, int32_t count) const;
  // Hands the text to onRun piece by piece: the text before the first run
  // in defaultFont, then each run's text up to the next run in its font.
  // Empty pieces are left out.
  void EnumerateRuns(const TDzvFont& defaultFont, const TRunCallback& onRun) const;

 private:
  TRichString text_;
  int32_t explicitDirection_ = 0;
  mutable int32_t direction_ = 0;
};

// A drawing surface that makes fonts.
class TCoreGraphicCanvas {
 public:
  virtual ~TCoreGraphicCanvas() = default;
  // The font at sizeAdj times its size.
  virtual std::unique_ptr<TUIFont> GetFont(const TDzvFont& font, double sizeAdj) = 0;
};

// The lines of a laid-out text, extents in points.
class TCoreXRichStringList {
 public:
  virtual ~TCoreXRichStringList() = default;
  virtual int32_t GetCount() const = 0;
  virtual double XExtent(int32_t index) const = 0;
  virtual double YExtent(int32_t index) const = 0;
};

class TRenderFactory {
 public:
  virtual ~TRenderFactory() = default;

  // Horizontal and vertical page breaks for the used area of the active
  // sheet, fitted to the printable area (pageBounds and marginBounds in
  // points; empty ones take the sheet's paper and margins) at pageScale
  // percent; a page is filled to percentOfUsedSheet percent at least before
  // a break moves up to keep rows or columns together. Gives the number of
  // pages.
  virtual int32_t AutoPageBreaks(TSpreadsheet& workbook, int32_t percentOfUsedSheet, const TUIRectangle& pageBounds,
                                 const TUIRectangle& marginBounds, int32_t pageScale) = 0;
  // The place and size in points of a block of cells of the active sheet
  // (1-based), from the sheet's top left corner, or from the paper's with
  // includeMargins.
  virtual TUIRectangle CalcCellRangeSize(TSpreadsheet& workbook, int32_t row1, int32_t col1, int32_t row2,
                                         int32_t col2, bool includeMargins) = 0;
  virtual std::unique_ptr<TCoreGraphicCanvas> CreateGraphicCanvas() = 0;
  // A new, empty line list.
  virtual std::unique_ptr<TCoreXRichStringList> CreateTXRichStringList() = 0;
  // The text angle in degrees of an XF rotation code; vertical tells
  // whether the text is stacked.
  virtual double CalcAngle(int32_t excelRotation, bool& vertical, bool sheetIsRightToLeft) = 0;
  // Breaks text into lines no wider than w points, one entry per line in
  // textLines, and gives the size of them all.
  virtual void SplitText(TCoreGraphicCanvas& canvas, double zoom100, const TTextAndUnicodeInfo& text,
                         const TUIFont& font, double w, TCoreXRichStringList& textLines, TUISize& textExtent,
                         bool vertical, std::vector<double>& maxDescent) = 0;

  // Frees the factory held so far and keeps factory.
  static void AssignFactory(std::unique_ptr<TRenderFactory> factory);
  static void ReleaseFactory();
  // Raises when none is assigned.
  static TRenderFactory& GetFactory();
};

}  // namespace dzv
