/*
 * Works out the format a table's style lays over one cell, merged onto the cell's own format.
 * XlsxTableCellFormat picks the first table on the sheet that holds the cell, finds its style
 * among the workbook's table styles or the built-in ones, and hands it to
 * XlsxTableStyleCellFormat. That function places the cell in the header, data or totals rows and
 * in its row and column stripe bands. It then passes each style element that covers the cell, with
 * the edges of that element's area, to a TTableStyleMerge. The merge copies the own format only
 * when an element first changes something, so an untouched cell yields no format.
 */
#include "engine/xlsx/XlsxTableStyleFormat.h"

#include "engine/biff8/Sheet.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/TableStyles.h"
#include "engine/xlsx/BuiltinTableStyles.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxTable.h"

namespace dzv {

namespace {

// Slots of the table style elements a table uses.
enum TTableStyleSlot : int32_t {
  kWholeTable = 0,
  kHeaderRow = 1,
  kTotalRow = 2,
  kFirstColumn = 3,
  kLastColumn = 4,
  kFirstRowStripe = 5,
  kSecondRowStripe = 6,
  kFirstColumnStripe = 7,
  kSecondColumnStripe = 8,
  kFirstHeaderCell = 9,
  kLastHeaderCell = 10,
  kFirstTotalCell = 11,
  kLastTotalCell = 12,
};

// Which sides of the cell lie on the outer edge of an element's area.
struct TTableEdges {
  // True sides take the element's outer border lines; false sides are inner and take its inner
  // vertical or horizontal line.
  bool Top, Left, Bottom, Right;
};

// Holds references to its four arguments, so it must not outlive them; result_ stays empty until
// some element changes the cell.
class TTableStyleMerge {
 public:
  TTableStyleMerge(const TXlsxTableStyleRecord& style, const TDXFRecordList& dxfs, const TDzvFormat& own,
                   const TDzvFormat& defaultFormat)
      : style_(style), dxfs_(dxfs), own_(own), defaultFormat_(defaultFormat) {}

  // A missing element or a size of zero or less counts as 1, so each stripe period below is at
  // least 2 and the modulo never divides by zero.
  int32_t Size(int32_t slot) const {
    const TXlsxTableStyleElementRecord* element = style_.GetElement(slot);
    return element && element->Size > 0 ? element->Size : 1;
  }

  // Elements without a differential format, or whose DxfId falls outside the list, are skipped.
  // Fill is taken only when the cell's own format has no pattern, borders only when the format has
  // any, and font parts only when it applies some.
  void Apply(int32_t slot, const TTableEdges& edges) {
    const TXlsxTableStyleElementRecord* element = style_.GetElement(slot);
    if (!element || element->DxfId < 0 || element->DxfId >= dxfs_.Count()) return;
    const TDXFRecord& dxf = *dxfs_[element->DxfId];
    if (!dxf.ApplyFill.IsEmpty() && own_.FillPattern.Pattern == TDzvPatternStyle::None)
      dxf.ApplyFillTo(Result().FillPattern);
    if (dxf.Borders.IsNotNull()) ApplyBorders(dxf, edges);
    if (!dxf.ApplyFont.IsEmpty()) ApplyFont(dxf);
  }

  std::optional<TDzvFormat> Take() { return std::move(result_); }

 private:
  // The first write copies the cell's own format, so every change lands on top of it and of
  // earlier elements' changes.
  TDzvFormat& Result() {
    if (!result_) result_ = own_;
    return *result_;
  }

  // A side takes a line only when the cell's own side has none.
  void SetSide(TDzvOneBorder TDzvBorders::*side, const TDzvOneBorder& line) {
    // Tests the own format, not the result, so a later element can replace a line that an earlier
    // element set.
    if (own_.Borders.IsNotNull() && (own_.Borders.*side).Style != TDzvBorderStyle::None) return;
    TDzvFormat& result = Result();
    if (result.Borders.IsNull()) result.Borders = TDzvBorders::Init();
    result.Borders.*side = line;
  }

  // Inner lines go on the sides not on the area's edge, and outer lines on edge sides that the
  // format applies. Example: a cell in the middle of the whole table has no edge side, so it gets
  // only the inner vertical line left and right and the inner horizontal line top and bottom.
  void ApplyBorders(const TDXFRecord& dxf, const TTableEdges& edges) {
    if (const TDzvOutsideBorders* inner = dxf.OutsideBorders.get()) {
      if (inner->HasVertical) {
        if (!edges.Left) SetSide(&TDzvBorders::Left, inner->Vertical);
        if (!edges.Right) SetSide(&TDzvBorders::Right, inner->Vertical);
      }
      if (inner->HasHorizontal) {
        if (!edges.Top) SetSide(&TDzvBorders::Top, inner->Horizontal);
        if (!edges.Bottom) SetSide(&TDzvBorders::Bottom, inner->Horizontal);
      }
    }
    const TDzvApplyBorders& apply = dxf.ApplyBorders;
    if (edges.Left && apply.Left) SetSide(&TDzvBorders::Left, dxf.Borders.Left);
    if (edges.Top && apply.Top) SetSide(&TDzvBorders::Top, dxf.Borders.Top);
    if (edges.Right && apply.Right) SetSide(&TDzvBorders::Right, dxf.Borders.Right);
    if (edges.Bottom && apply.Bottom) SetSide(&TDzvBorders::Bottom, dxf.Borders.Bottom);
  }

  // Bold, italic and strike-out are only added, never cleared. The colour replaces the own one
  // only when that equals the default format's font colour, and the underline only when the own
  // format has none.
  void ApplyFont(const TDXFRecord& dxf) {
    const TDzvApplyFont& apply = dxf.ApplyFont;
    const uint16_t boldItalic = apply.StyleMask & (FsBold | FsItalic);
    if (boldItalic != 0 && (dxf.Font.Style & boldItalic) != 0)
      Result().Font.Style |= static_cast<uint16_t>(dxf.Font.Style & boldItalic);
    if ((apply.StyleMask & FsStrikeOut) != 0 && (dxf.Font.Style & FsStrikeOut) != 0)
      Result().Font.Style |= FsStrikeOut;
    if (apply.Color && own_.Font.Color.Equal(defaultFormat_.Font.Color)) Result().Font.Color = dxf.Font.Color;
    if (apply.Underline && own_.Font.Underline == TDzvUnderline::None) Result().Font.Underline = dxf.Font.Underline;
  }

  const TXlsxTableStyleRecord& style_;
  const TDXFRecordList& dxfs_;
  const TDzvFormat& own_;
  const TDzvFormat& defaultFormat_;
  std::optional<TDzvFormat> result_;
};

// Keeps the remainder in 0..divisor-1 for negative values too: -1 modulo 2 gives 1, not -1.
int32_t TableStripeModulo(int32_t value, int32_t divisor) {
  const int32_t m = value % divisor;
  return m < 0 ? m + divisor : m;
}

}  // namespace

std::optional<TDzvFormat> XlsxTableStyleCellFormat(const TXlsxTable& table, const TXlsxTableStyleRecord& style,
                                                   const TDXFRecordList& dxfs, const TDzvFormat& own,
                                                   const TDzvFormat& defaultFormat, int32_t row, int32_t col) {
  const TXlsCellRange& range = table.Range;
  // A cell outside the range, or a table with no range, gets nothing from the style.
  if (range.IsNull() || !range.HasRowCol(row, col)) return std::nullopt;
  const int32_t r1 = range.Top, r2 = range.Bottom, c1 = range.Left, c2 = range.Right;
  // Negative counts count as zero. Header rows are the first h rows and totals rows the last t
  // rows; a row that is both counts as header. Example: range rows 0..10 with h = 1 and t = 1
  // gives header row 0, data rows 1..9 and totals row 10.
  const int32_t h = std::max(0, table.HeaderRowCount), t = std::max(0, table.ShownTotalsRowCount());
  const bool header = row < r1 + h;
  const bool totals = !header && t > 0 && row > r2 - t;
  const bool data = !header && !totals;
  TTableStyleMerge merge(style, dxfs, own, defaultFormat);
  const int32_t s5 = merge.Size(kFirstRowStripe), s6 = merge.Size(kSecondRowStripe);
  const int32_t s7 = merge.Size(kFirstColumnStripe), s8 = merge.Size(kSecondColumnStripe);
  // k is the cell's position within one column stripe period, and j the row's position within one
  // row stripe period, counted from the first data row. Example: stripe sizes 2 and 1 give a
  // period of 3; col - c1 = 4 gives k = 1 < 2, so the cell is in the first stripe and on that
  // stripe's right edge.
  const int32_t k = TableStripeModulo(col - c1, s7 + s8);
  const int32_t j = TableStripeModulo(row - r1 - h, s5 + s6);

  // Elements are applied from the whole table outwards to the corner cells, each landing on what
  // earlier ones set, so for borders the later ones win.
  merge.Apply(kWholeTable, {row == r1, col == c1, row == r2, col == c2});
  // Stripes cover data rows only. A stripe's top and bottom edges are the first and last data
  // rows, and its left and right edges are the first and last column of its band.
  if (table.ShowColumnStripes && data) {
    if (k < s7)
      merge.Apply(kFirstColumnStripe, {row == r1 + h, k == 0, row == r2 - t, k == s7 - 1});
    else
      merge.Apply(kSecondColumnStripe, {row == r1 + h, k == s7, row == r2 - t, k == s7 + s8 - 1});
  }
  // Row stripe edges mirror the column ones: top and bottom at the band's first and last row, left
  // and right at the table's sides.
  if (table.ShowRowStripes && data) {
    if (j < s5)
      merge.Apply(kFirstRowStripe, {j == 0, col == c1, j == s5 - 1, col == c2});
    else
      merge.Apply(kSecondRowStripe, {j == s5, col == c1, j == s5 + s6 - 1, col == c2});
  }
  // A first or last column is one column wide, so both its left and right sides count as edges.
  if (table.ShowLastColumn && col == c2) merge.Apply(kLastColumn, {row == r1, true, row == r2, true});
  if (table.ShowFirstColumn && col == c1) merge.Apply(kFirstColumn, {row == r1, true, row == r2, true});
  if (header) merge.Apply(kHeaderRow, {row == r1, col == c1, row == r1 + h - 1, col == c2});
  if (totals) merge.Apply(kTotalRow, {row == r2 - t + 1, col == c1, row == r2, col == c2});
  // Corner cells of the header and totals rows apply only where the matching first or last column
  // is shown.
  if (header && col == c1 && table.ShowFirstColumn) merge.Apply(kFirstHeaderCell, {row == r1, true, row == r1 + h - 1, true});
  if (header && col == c2 && table.ShowLastColumn) merge.Apply(kLastHeaderCell, {row == r1, true, row == r1 + h - 1, true});
  if (totals && col == c1 && table.ShowFirstColumn) merge.Apply(kFirstTotalCell, {row == r2 - t + 1, true, row == r2, true});
  if (totals && col == c2 && table.ShowLastColumn) merge.Apply(kLastTotalCell, {row == r2 - t + 1, true, row == r2, true});
  return merge.Take();
}

// Only the first table that holds the cell is used; one without style info yields nothing, even if
// a later table also holds the cell. Workbook styles use the workbook's differential formats and
// built-in ones use the list TryGetStyle gives. Cell format 0 is the default that the font colour
// is compared with.
std::optional<TDzvFormat> XlsxTableCellFormat(const TSheet& sheet, TWorkbookGlobals& globals, const TDzvFormat& own,
                                              int32_t row, int32_t col) {
  for (const TXlsxTable& table : XlsxSheetTables(sheet)) {
    if (table.Range.IsNull() || !table.Range.HasRowCol(row, col)) continue;
    if (!table.HasStyleInfo) return std::nullopt;
    const TXlsxTableStyleRecord* style = globals.TableStyles.TryGetValue(table.StyleName);
    const TDXFRecordList* dxfs = &globals.DXFs;
    if (!style && !BuiltinTableStyles::TryGetStyle(table.StyleName, style, dxfs)) return std::nullopt;
    return XlsxTableStyleCellFormat(table, *style, *dxfs, own, globals.GetCellFormat(0), row, col);
  }
  return std::nullopt;
}

}  // namespace dzv
