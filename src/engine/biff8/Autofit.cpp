/*
 * Measures the text that cells show and turns it into row heights and column widths. A
 * TRowHeightCalc or TColWidthCalc is built once per run and takes the font of every cell XF up
 * front. It lays text out on the render factory's canvas and converts points to twentieths of a
 * point or 1/256 character through the row and column factors. AutofitRows and AutofitColumns walk
 * the cell table, keep the largest size measured per row or column, and store it through
 * ApplyRowAutofit or ApplyColAutofit, which apply factor, fixed addition, limits and cut. Cells
 * spanning a merged range are only collected, and DistributeMergedRows or DistributeMergedCols
 * gives their missing size once every row or column is fitted.
 */
#include "engine/biff8/Autofit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/biff8/CellList.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/RenderFactory.h"
#include "engine/biff8/RowRecords.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/FormatGlobals.h"
#include "engine/core/FontRecord.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/RichString.h"
#include "engine/core/RowColSize.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XFRecordList.h"

namespace dzv {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Layout bound in points for text that nothing limits.
constexpr double kUnlimitedWidth = 1000000;
// Cut for row heights, in twentieths of a point.
constexpr int32_t kMaxRowHeight = 8192;
// Cut for column widths, in 1/256 character.
constexpr int32_t kMaxColWidth = 65535;
// Arial 10, the default font, when the workbook gives no sizes.
constexpr double kDefaultCharWidth = 7;
// Used only when there is no size provider, the column is not hidden and the workbook reports a
// width of 0 or less.
constexpr int32_t kDefaultColWidth = 2340;

// The ceiling as an Int32, with the run-time's overflow error past it.
int32_t CeilInt(double value) {
  // The negated range test also rejects NaN, since every comparison with NaN is false. Example:
  // 2.1 gives 3 and -2.5 gives -2.
  const double c = std::ceil(value);
  if (!(c >= std::numeric_limits<int32_t>::min() && c <= std::numeric_limits<int32_t>::max()))
    throw plat::EOverflow("Integer overflow");
  return static_cast<int32_t>(c);
}

int32_t RowHeightOf(IWorkbookApi& workbook, int32_t row) {
  if (IRowColSize* sizes = workbook.GetRowColSize()) return sizes->GetRowHeight(row, true);
  // Without a size provider, a hidden row counts 0 and any other row counts the default height.
  return workbook.GetRowHidden(row) ? 0 : kDefaultRowHeight;
}

int32_t ColWidthOf(IWorkbookApi& workbook, int32_t col) {
  if (IRowColSize* sizes = workbook.GetRowColSize()) return sizes->GetColWidth(col, true);
  if (workbook.GetColHidden(col)) return 0;
  const int32_t width = workbook.GetColWidth(col);
  return width > 0 ? width : kDefaultColWidth;
}

// Falls back to the Arial 10 width of 7 points when the workbook has no size provider.
double DefaultCharWidth(IWorkbookApi& workbook) {
  IRowColSize* sizes = workbook.GetRowColSize();
  return sizes ? ExcelMetrics::DefaultCharWidth(*sizes, false) : kDefaultCharWidth;
}

// Points to twentieths of a point, and to 1/256 character.
double RowFactor(IWorkbookApi& workbook) {
  IRowColSize* sizes = workbook.GetRowColSize();
  // Fallback example: 14.83 * 100 / 72 is about 20.6 twentieths per point.
  return (sizes ? ExcelMetrics::RowMultDisplay(*sizes) : 14.83) * 100 / 72;
}

double ColFactor(IWorkbookApi& workbook) {
  IRowColSize* sizes = workbook.GetRowColSize();
  // Fallback example: 33.358 * 7 / 7 * 100 / 72 is about 46.33 units of 1/256 character per point.
  return (sizes ? ExcelMetrics::ColMultPoints(*sizes) : 33.358 * 7 / kDefaultCharWidth) * 100 / 72;
}

// The 1-based row or column of a merged range that gets the missing size.
int32_t ChosenIndex(int32_t mode, int32_t first, int32_t last) {
  // Modes 2 to 5 count back from the last position and modes 7 to 10 count on from the first, each
  // clamped to the range. Example for 3..6: mode 3 gives max(3, 4) = 4, mode 5 gives max(3, 2) =
  // 3, and mode 8 gives min(5, 6) = 5.
  if (mode == 1) return last;
  if (mode >= 2 && mode <= 5) return std::max(first, last - (mode - 1));
  if (mode == 6) return first;
  return std::min(first + (mode - 6), last);
}

// Gives each position of first..last (1-based) its share of missing through
// apply(position, share): one position for modes 1 to 10, all for 11.
template <typename Apply>
void Distribute(int32_t mode, int32_t first, int32_t last, int32_t missing, Apply apply) {
  // The drivers return early on mode 0, so only modes above 11 or negative modes reach this error.
  if (mode < 1 || mode > 11) DzvRaiseCoreError(0);
  if (mode != 11) {
    apply(ChosenIndex(mode, first, last), missing);
    return;
  }
  // Equal integer shares, with the remainder going to the last position. Example: 10 over 3
  // positions gives 3, 3 and 4.
  const int32_t count = last - first + 1;
  const int32_t share = missing / count;
  for (int32_t p = first; p < last; ++p) apply(p, share);
  apply(last, missing - share * (count - 1));
}

// The autofit parameters a row record carries for itself; a zero field means the field is unset.
struct TRowSettings {
  double Factor = 0;
  int32_t FixedAddition = 0, Min = 0, Max = 0;
};

TRowSettings RowSettings(const TCellList& cells, int32_t row) {
  TRowSettings s;
  const TCellAndRowRecordList* list = cells.GetRowList(row);
  // A row without a record gives all zeros, which TakeSettings leaves unused.
  if (list == nullptr || !list->RowRecord) return s;
  const int32_t* p = list->RowRecord->AutofitParams;
  // The factor is stored as a double split over two Int32 slots, low half first; memcpy rebuilds
  // it bit for bit.
  const uint64_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint64_t>(static_cast<uint32_t>(p[1])) << 32);
  std::memcpy(&s.Factor, &bits, sizeof s.Factor);
  s.FixedAddition = p[2];
  s.Min = p[3];
  s.Max = p[4];
  return s;
}

// The steps both appliers share.
int32_t FitSize(int32_t size, TAutofitLimits limits, int32_t current, int32_t cut) {
  // A negative limit takes the current size, so that limit keeps the size from moving past it.
  if (limits.Min < 0) limits.Min = current;
  if (limits.Max < 0) limits.Max = current;
  // Factor 1 and negative factors leave the size alone, while a factor of 0 makes it 0. Then the
  // steps run in order. Example: 300 * 1.5 = 450, plus 20 gives 470, a maximum of 400 gives 400,
  // and the cut leaves 400.
  if (limits.Factor != 1 && limits.Factor >= 0) size = static_cast<int32_t>(MathRound(limits.Factor * size));
  size = CheckedAdd(size, limits.FixedAddition);
  if (limits.Max > 0 && size > limits.Max) size = limits.Max;
  // The minimum is tested after the maximum, so it wins when it is the larger; only the cut
  // overrides it.
  if (size < limits.Min) size = limits.Min;
  return std::min(size, cut);
}

// A settings value replaces the limit when it is set.
void TakeSettings(TAutofitLimits& limits, double factor, int32_t fixedAddition, int32_t min, int32_t max) {
  // Zero, and for the factor any value not above 0, mean unset. A negative min or max from the
  // settings does replace the limit and then means the current size.
  if (factor > 0) limits.Factor = factor;
  if (fixedAddition != 0) limits.FixedAddition = fixedAddition;
  if (min != 0) limits.Min = min;
  if (max != 0) limits.Max = max;
}

}  // namespace

const TMultipleCellAutofit& TMultipleCellAutofitList::Items(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return items_[static_cast<size_t>(index)];
}

// Calculators.

TAutofitCalc::TAutofitCalc(IFormatGlobals& globals)
    : globals_(globals), canvas_(TRenderFactory::GetFactory().CreateGraphicCanvas()) {
  const TXFRecordList& xfs = globals.CellXFs();
  const TFontRecordList& fonts = globals.Fonts();
  fonts_.reserve(static_cast<size_t>(xfs.Count()));
  // fonts_ is indexed by cell XF, so XFCount is the number of cell XFs when the calculator was
  // made.
  for (int32_t i = 0; i < xfs.Count(); ++i) fonts_.push_back(fonts.GetFont(xfs[i]->FontIndex));
}

TAutofitCalc::~TAutofitCalc() = default;

const TXFRecord& TAutofitCalc::XF(int32_t index) const { return *globals_.CellXFs()[index]; }

double TAutofitCalc::Angle(const TXFRecord& xf, IWorkbookApi& workbook, bool& vertical) const {
  vertical = false;
  // The angle depends on the sheet's right-to-left direction as well as on the XF's rotation.
  return TRenderFactory::GetFactory().CalcAngle(xf.Rotation, vertical, workbook.GetSheetRightToLeft());
}

TAutofitCalc::TLayout TAutofitCalc::Layout(const TRichString& text, int32_t readingOrder, const TDzvFont& font,
                                           double maxWidth, bool vertical) const {
  TRenderFactory& factory = TRenderFactory::GetFactory();
  // A scale of 1.0 keeps the extents in the units the maxWidth bound uses.
  const std::unique_ptr<TUIFont> uiFont = canvas_->GetFont(font, 1.0);
  const std::unique_ptr<TCoreXRichStringList> lines = factory.CreateTXRichStringList();
  TUISize extent;
  std::vector<double> maxDescent;
  factory.SplitText(*canvas_, 1.0, TTextAndUnicodeInfo{text, readingOrder}, *uiFont, maxWidth, *lines, extent,
                    vertical, maxDescent);
  TLayout out;
  // No lines means nothing to measure; callers then return 0 or the font height.
  out.HasLines = lines->GetCount() > 0;
  for (int32_t i = 0; i < lines->GetCount(); ++i) {
    // Height is the sum of the line heights; width is that of the widest line.
    out.Height += lines->YExtent(i);
    out.Width = std::max(out.Width, lines->XExtent(i));
  }
  return out;
}

// Example: a margin setting of 50 gives 36 points.
double TAutofitCalc::Margin(IWorkbookApi& workbook) { return workbook.GetAutofitMargin() * 72 / 100; }

double TAutofitCalc::Indent(const TXFRecord& xf, IWorkbookApi& workbook) {
  // Example: indent 2 with a character width of 7 gives 2 * 3 * 7 * 0.743 = 31.206 points.
  return xf.Indent == 0 ? 0 : xf.Indent * 3 * DefaultCharWidth(workbook) * 0.743;
}

int32_t TColWidthCalc::CalcCellWidth(int32_t row, int32_t col, TMultipleCellAutofitList* mergedList,
                                     double colFactor, double rowFactor, IWorkbookApi& workbook, int32_t xf,
                                     const TRichString& text) {
  // Tested before the XF check, so empty text never raises, even with a bad XF.
  if (text.GetValue().empty()) return 0;
  if (xf < 0 || xf >= XFCount()) RaiseIndexOutOfBounds();
  const TXFRecord& format = XF(xf);
  bool vertical;
  const double angle = Angle(format, workbook, vertical);
  const bool wraps = format.TextWraps();
  TRichString shown = text;
  // Text that does not wrap has its line breaks replaced by NUL so it lays out on one line. The
  // length stays the same, so the runs still fit.
  if (!wraps && text.GetValue().find(u'\n') != plat::UString::npos) {
    plat::UString flat = text.GetValue();
    std::replace(flat.begin(), flat.end(), u'\n', u'\0');
    shown = text.GetRunCount() > 0 ? TRichString::CreateWithRuns(std::move(flat), text.GetRuns())
                                   : TRichString::Create(std::move(flat));
  }
  const double margin = Margin(workbook);
  TXlsCellRange merged;
  workbook.GetMergedCell(row, col, merged);
  double maxWidth = kUnlimitedWidth;
  // Wrapped text at plus or minus 90 degrees is bounded by the height of the merged rows. Example:
  // two rows of 255 with a rowFactor of 20 give 25.5 points less two margins.
  if ((angle == 90 || angle == -90) && wraps) {
    double rows = 0;
    for (int32_t r = merged.Top; r <= merged.Bottom; ++r) rows += RowHeightOf(workbook, r);
    maxWidth = rows / rowFactor - 2 * margin;
  }
  const TLayout layout = Layout(shown, format.ReadingOrder, fonts_[static_cast<size_t>(xf)], maxWidth, vertical);
  if (!layout.HasLines) return 0;
  double width = layout.Width;
  if (angle != 0) {
    const double a = angle * kPi / 180;
    // Width of the rotated box. At 90 degrees the cosine is 0 and the width is the height of the
    // lines; at 45 degrees it is 0.707 times their sum.
    width = width * std::cos(a) + std::fabs(std::sin(a)) * layout.Height;
  }
  // Example: a margin of 3.6 and a width of 50 with no indent and a colFactor of 46.33 give (14.4
  // + 50) * 46.33, which is 2983.7, rounded up to 2984.
  int32_t result = CeilInt((4 * margin + width + Indent(format, workbook)) * colFactor);
  // A cell merged over two or more columns records its full width for the whole range and gives 0,
  // so its own column is not widened alone. A merge over rows only counts as usual.
  if (merged.Right > merged.Left) {
    if (mergedList) mergedList->Add(merged, result);
    result = 0;
  }
  // A negative result, which angles past 90 degrees can give, is returned as 0.
  return std::max(result, 0);
}

TRowHeightCalc::TRowHeightCalc(IFormatGlobals& globals) : TAutofitCalc(globals) {
  // One row height per XF, parallel to fonts_.
  fontHeights_.reserve(fonts_.size());
  for (const TDzvFont& font : fonts_) fontHeights_.push_back(ExcelMetrics::FontRowHeight(font));
}

int32_t TRowHeightCalc::CalcCellHeight(int32_t row, int32_t col, TMultipleCellAutofitList* mergedList,
                                       double colFactor, double rowFactor, IWorkbookApi& workbook, int32_t xf,
                                       const TRichString& text) {
  // Unlike the width calculator, a bad XF does not raise; it is tested before fontHeights_ is
  // indexed.
  if (xf < 0 || xf >= XFCount()) return 255;
  const int32_t fontHeight = fontHeights_[static_cast<size_t>(xf)];
  if (text.GetValue().empty()) return fontHeight;
  const TXFRecord& format = XF(xf);
  bool vertical;
  const double angle = Angle(format, workbook, vertical);
  // Horizontal text that does not wrap is one line, so the font's height is enough.
  if (!format.TextWraps() && !vertical && angle == 0) return fontHeight;
  const double margin = Margin(workbook);
  TXlsCellRange merged;
  workbook.GetMergedCell(row, col, merged);
  double maxWidth = kUnlimitedWidth;
  // Horizontal text wraps within the merged columns' width in points, less margins and indent.
  // Rotated text gets no bound.
  if (angle == 0) {
    double cols = 0;
    for (int32_t c = merged.Left; c <= merged.Right; ++c) cols += ColWidthOf(workbook, c);
    maxWidth = cols / colFactor - 2 * margin - Indent(format, workbook);
  }
  const TLayout layout = Layout(text, format.ReadingOrder, fonts_[static_cast<size_t>(xf)], maxWidth, vertical);
  if (!layout.HasLines) return fontHeight;
  double height = layout.Height;
  if (angle != 0) {
    const double a = angle * kPi / 180;
    // Height of the rotated box; at 90 degrees it is the width of the longest line.
    height = height * std::cos(a) + std::fabs(std::sin(a)) * layout.Width;
  }
  int32_t result = CeilInt((2 * margin + height) * rowFactor);
  if (merged.Bottom > merged.Top) {
    if (mergedList) mergedList->Add(merged, result);
    // The cell still gives its own row one line of its font, while the full height waits in
    // mergedList.
    result = fontHeight;
  }
  return std::max(result, 0);
}

void TRowHeightCalc::FitAnchorToText(IWorkbookApi& workbook, const TRichString& text, TClientAnchor& resultAnchor,
                                     const TClientAnchor& sourceAnchor, double fixedAdd, double multiplier,
                                     bool keepMinimum, double aspectRatio) {
  IRowColSize* sizes = workbook.GetRowColSize();
  // Both the size provider and the font of XF 0 are needed below.
  if (sizes == nullptr || fonts_.empty()) DzvRaiseCoreError(0);
  // The starting size that keepMinimum keeps the anchor from shrinking below.
  const TUISize start = sourceAnchor.CalcImageSize(*sizes);
  const double margin = Margin(workbook);
  TClientAnchor anchor = sourceAnchor;
  // Rebuilds the anchor with the same top-left cell and offsets and a new height and width.
  const auto rebuild = [&](double height, double width) {
    anchor = TClientAnchor::CreateFromSize(anchor.AnchorFlags, anchor.Row1, anchor.GetDy1Points(*sizes), anchor.Col1,
                                           anchor.GetDx1Points(*sizes), height, width, sizes);
  };
  for (int32_t round = 0; round < 5; ++round) {
    const double width = anchor.CalcImageSize(*sizes).Width;
    // The anchor width is converted from pixels to points (72/96), less the margins on both sides.
    const TLayout layout = Layout(text, 0, fonts_[0], width * 72 / 96 - 2 * margin, false);
    // Example: 30 points of text is 40 pixels, which times 1.2 gives 48 when the multiplier is 1
    // and fixedAdd is 0.
    double newHeight = CeilInt(layout.Height / 72 * 96 * 1.2 * multiplier + fixedAdd);
    if (keepMinimum && newHeight < start.Height) newHeight = CeilInt(start.Height);
    rebuild(newHeight, std::trunc(width));
    // With no aspect ratio, a single round fits the height only.
    if (aspectRatio == 0) break;
    const TUISize size = anchor.CalcImageSize(*sizes);
    if (size.Width <= 0 || size.Height <= 0) break;
    // Widening by e and dividing the height by e keeps the area and makes width over height equal
    // the ratio. Example: ratio 2, width 100 and height 200 give e = 2, so 200 by 100.
    const double e = std::sqrt(aspectRatio * size.Height / size.Width);
    // Catches a NaN or 0 from a negative ratio.
    if (!(e > 0)) break;
    double newWidth = e * size.Width;
    // A width change under 30 is close enough and ends the rounds.
    if (std::fabs(newWidth - size.Width) < 30) break;
    if (keepMinimum && newWidth < start.Width) newWidth = start.Width;
    rebuild(std::trunc(size.Height / e), std::trunc(newWidth));
  }
  resultAnchor = anchor;
}

// Drivers.

void ApplyRowAutofit(TCellList& cells, int32_t settingsRow, int32_t targetRow, int32_t height,
                     const TAutofitLimits& limits, bool keepAutomatic, bool useRowSettings) {
  TAutofitLimits use = limits;
  if (useRowSettings) {
    const TRowSettings s = RowSettings(cells, settingsRow);
    TakeSettings(use, s.Factor, s.FixedAddition, s.Min, s.Max);
  }
  // A negative stored height is treated as the default height for the limits that take the current
  // size.
  const int32_t current = cells.GetRowHeight(targetRow, false);
  const bool wasAutomatic = cells.IsRowAutoHeight(targetRow);
  cells.SetRowHeight(targetRow, FitSize(height, use, current < 0 ? kDefaultRowHeight : current, kMaxRowHeight));
  // The automatic flag read before the height was set is written back.
  if (keepAutomatic) cells.SetRowAutoHeight(targetRow, wasAutomatic);
}

void ApplyColAutofit(TColInfoList& colInfo, IWorkbookApi& workbook, int32_t settingsCol, int32_t targetCol,
                     int32_t width, const TAutofitLimits& limits, bool useColSettings) {
  TAutofitLimits use = limits;
  if (useColSettings) {
    double factor;
    int32_t max, min, fixedAdd;
    colInfo.GetColAutofitParams(settingsCol, factor, max, min, fixedAdd);
    TakeSettings(use, factor, fixedAdd, min, max);
  }
  // targetCol is 0-based; the workbook takes 1-based columns.
  const int32_t fitted = FitSize(width, use, workbook.GetColWidth(targetCol + 1), kMaxColWidth);
  // A fitted width of 0 or less leaves the column as it was.
  if (fitted > 0) workbook.SetColWidthInternal(targetCol + 1, fitted);
}

void DistributeMergedRows(TCellList& cells, IWorkbookApi& workbook, const TMultipleCellAutofitList& merged,
                          const TAutofitLimits& limits, bool keepAutomatic, bool useRowSettings) {
  // Returning here keeps mode 0 away from Distribute's error.
  if (limits.MergedMode == 0) return;
  for (int32_t i = 0; i < merged.Count(); ++i) {
    const TMultipleCellAutofit& item = merged.Items(i);
    const TXlsCellRange& r = item.Range;
    int32_t sum = 0;
    // Hidden rows count only when they belong to an outline. The range is 1-based and the cell
    // list 0-based.
    for (int32_t row = r.Top; row <= r.Bottom; ++row)
      if (!workbook.GetRowHidden(row) || workbook.GetRowOutlineLevel(row) > 0)
        sum = CheckedAdd(sum, std::max(0, cells.GetRowHeight(row - 1, false)));
    // Nothing is added when the rows already give the merged cell enough height.
    if (sum >= item.Value) continue;
    // Each chosen row gets its current height plus its share, then passes through ApplyRowAutofit
    // with the top row's settings, so the limits can cut it again. Example: needing 900 over rows
    // of 300 and 300 in mode 11 gives each row 450.
    Distribute(limits.MergedMode, r.Top, r.Bottom, item.Value - sum, [&](int32_t row, int32_t share) {
      const int32_t height = std::max(0, cells.GetRowHeight(row - 1, false)) + share;
      ApplyRowAutofit(cells, r.Top - 1, row - 1, std::max(height, 0), limits, keepAutomatic, useRowSettings);
    });
  }
}

void DistributeMergedCols(TColInfoList& colInfo, IWorkbookApi& workbook, const TMultipleCellAutofitList& merged,
                          const TAutofitLimits& limits, bool useColSettings) {
  if (limits.MergedMode == 0) return;
  for (int32_t i = 0; i < merged.Count(); ++i) {
    const TMultipleCellAutofit& item = merged.Items(i);
    const TXlsCellRange& r = item.Range;
    int32_t sum = 0;
    for (int32_t col = r.Left; col <= r.Right; ++col)
      if (!workbook.GetColHidden(col) || workbook.GetColOutlineLevel(col) > 0)
        sum = CheckedAdd(sum, std::max(0, workbook.GetColWidth(col)));
    if (sum >= item.Value) continue;
    // Every chosen column gets its current width plus its share, through ApplyColAutofit with the
    // first column's settings.
    Distribute(limits.MergedMode, r.Left, r.Right, item.Value - sum, [&](int32_t col, int32_t share) {
      const int32_t width = std::max(0, workbook.GetColWidth(col)) + share;
      ApplyColAutofit(colInfo, workbook, r.Left - 1, col - 1, std::max(width, 0), limits, useColSettings);
    });
  }
}

void AutofitRows(TCellList& cells, IWorkbookApi& workbook, IFormatGlobals& globals, int32_t firstRow,
                 int32_t lastRow, int32_t firstCol, int32_t lastCol, const TAutofitLimits& limits,
                 bool useRowSettings, bool keepAutomatic, bool includeCustomRows) {
  TRowHeightCalc calc(globals);
  TMultipleCellAutofitList merged;
  // The factors are read once per call, so every row uses the same conversion.
  const double rowFactor = RowFactor(workbook), colFactor = ColFactor(workbook);
  // Rows past the end of the cell table are never visited.
  const int32_t last = std::min(lastRow, cells.Count() - 1);
  for (int32_t row = std::max(0, firstRow); row <= last; ++row) {
    const TCellAndRowRecordList* list = cells.GetRowList(row);
    if (list == nullptr || !list->RowRecord) continue;
    // Rows of custom height are refitted only with includeCustomRows, and with row settings only
    // rows whose autofit option is on.
    if (!list->RowRecord->IsAutoHeight() && !includeCustomRows) continue;
    if (useRowSettings && !cells.GetRowAutofitOption(row)) continue;
    // Starts from the font height of the row's own format, so a row of empty cells keeps one line
    // of it.
    int32_t height = calc.CalcCellHeight(row + 1, -1, &merged, colFactor, rowFactor, workbook,
                                         list->RowRecord->GetXF(), TRichString());
    for (const TCell& cell : list->Items()) {
      const int32_t col = cell.GetCol();
      if (col < firstCol) continue;
      // The break relies on the row's cells being in column order.
      if (lastCol >= 0 && col > lastCol) break;
      TRichString text;
      workbook.GetRichStringFromCell(row + 1, col + 1, text);
      if (text.GetValue().empty()) continue;
      height = std::max(height, calc.CalcCellHeight(row + 1, col + 1, &merged, colFactor, rowFactor, workbook,
                                                    cell.GetXF(), text));
    }
    ApplyRowAutofit(cells, row, row, height, limits, keepAutomatic, useRowSettings);
  }
  // Runs after every row is fitted, so the sums see the new heights.
  DistributeMergedRows(cells, workbook, merged, limits, keepAutomatic, useRowSettings);
}

void AutofitColumns(TCellList& cells, TColInfoList& colInfo, IWorkbookApi& workbook, IFormatGlobals& globals,
                    int32_t firstCol, int32_t lastCol, int32_t firstRow, int32_t lastRow,
                    const TAutofitLimits& limits, bool useColSettings, bool ignoreStrings) {
  TColWidthCalc calc(globals);
  TMultipleCellAutofitList merged;
  const double rowFactor = RowFactor(workbook), colFactor = ColFactor(workbook);
  // A lastRow of 0 or less, or one past the table, means down to the table's last row.
  const int32_t bottom = lastRow <= 0 || lastRow >= cells.Count() ? cells.Count() - 1 : lastRow;
  for (int32_t col = std::max(0, firstCol); col <= lastCol; ++col) {
    if (useColSettings && !colInfo.IsColMarkedForAutofit(col)) continue;
    int32_t width = 0;
    for (int32_t row = bottom; row >= std::max(0, firstRow); --row) {
      const TCell cell = cells.GetCell(row, col);
      if (cell.IsNil()) continue;
      // With ignoreStrings, cells holding a shared string entry are not measured.
      if (ignoreStrings && cell.GetSSTEntry() != nullptr) continue;
      TRichString text;
      workbook.GetRichStringFromCell(row + 1, col + 1, text);
      if (text.GetValue().empty()) continue;
      // Uses the XF the workbook reports as visible for the cell rather than the cell's own
      // record.
      const int32_t xf = workbook.GetCellVisibleXF(row + 1, col + 1);
      width = std::max(width, calc.CalcCellWidth(row + 1, col + 1, &merged, colFactor, rowFactor, workbook, xf, text));
    }
    // A column with nothing measured still goes through FitSize, so a minimum or fixed addition
    // can set its width.
    ApplyColAutofit(colInfo, workbook, col, col, width, limits, useColSettings);
  }
  // Runs after every column is fitted, so the sums see the new widths.
  DistributeMergedCols(colInfo, workbook, merged, limits, useColSettings);
}

}  // namespace dzv
