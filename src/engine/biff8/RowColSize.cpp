/*
 * Maps sheet rows and columns to their heights and widths, and to the runs of neighbours that
 * share one size. SheetSizes works on 0-based positions and reads the sheet's Cells and ColInfo.
 * RowColSize serves IRowColSize with 1-based positions: it subtracts one before each SheetSizes
 * call and adds one back to any run it returns. It keeps only a reference to the sheet, so the
 * sheet must outlive it. Its font-width, default-width and show-formulas setters write straight
 * into the sheet's globals, ColInfo and window.
 */
#include "engine/biff8/RowColSize.h"

#include <algorithm>

#include "engine/biff8/Sheet.h"
#include "engine/core/DzvConsts.h"

namespace dzv {

namespace SheetSizes {

int32_t DefaultRowHeightEx(const TSheet& sheet, bool fontAdjust) {
  return sheet.SheetGlobals.GetDefaultRowHeight(*sheet.Globals, fontAdjust);
}

int32_t RowHeight(const TSheet& sheet, int32_t row, bool hiddenIsZero) {
  // A sheet without Cells, or a negative height from Cells, gives the default height without font
  // adjustment.
  const int32_t height = sheet.Cells ? sheet.Cells->GetRowHeight(row, hiddenIsZero) : -1;
  return height < 0 ? DefaultRowHeightEx(sheet, false) : height;
}

void DefaultRowRun(const TSheet& sheet, int32_t row, int32_t& first, int32_t& last) {
  first = last = row;
  // A negative row, a sheet without Cells, or a row that has its own record yields a run of that
  // row alone.
  if (row < 0 || !sheet.Cells || sheet.Cells->HasRowRecord(row)) return;
  int32_t before = -1;
  int32_t after = 0;
  sheet.Cells->RowRecordsAround(row, before, after);
  // The run lies strictly between the two neighbouring records. For example, before 4 and after 9
  // give rows 5 to 8.
  first = before + 1;
  // Rows past the stored ones have no record.
  last = after >= sheet.Cells->Count() ? kRowsToEnd : after - 1;
}

bool RowHidden(const TSheet& sheet, int32_t row) {
  return sheet.Cells && sheet.Cells->HasRowRecord(row) && sheet.Cells->GetRowList(row)->RowRecord->IsHidden();
}

int32_t ColWidth(const TSheet& sheet, int32_t col, bool hiddenIsZero) {
  const TColInfo* info = sheet.ColInfo.FindCol(col);
  if (!info) return sheet.ColInfo.GetDefaultColWidth();
  const bool hidden = (info->Options & ColOptions::Hidden) != 0;
  // hiddenIsZero is checked before the default fallback, so a hidden column reports 0 even when it
  // stores no width.
  if (hidden && hiddenIsZero) return 0;
  if (info->IsDefault() || (hidden && info->Width == 0)) return sheet.ColInfo.GetDefaultColWidth();
  return info->Width;
}

void ColRun(const TSheet& sheet, int32_t col, int32_t& first, int32_t& last) {
  first = last = col;
  const int32_t maxCol = DzvConsts::MaxColumn();
  if (col < 0 || col > maxCol) return;
  const TColInfoList& infos = sheet.ColInfo;
  int32_t index = -1;
  // When col has no run, index is left at the run before it, or -1 when there is none.
  if (const TColInfo* info = infos.ColInfos.Find(col, index)) {
    first = info->First;
    last = info->Last;
    return;
  }
  // Between two COLINFO runs every column has the default width.
  first = index >= 0 ? infos.Items(index).Last + 1 : 0;
  // With runs 2..4 and 10..12, column 6 gets index 0, so its run is 5 to 9; past the last run it
  // reaches maxCol.
  last = index + 1 < infos.Count() ? infos.Items(index + 1).First - 1 : maxCol;
}

bool ColHidden(const TSheet& sheet, int32_t col) {
  const TColInfo* info = sheet.ColInfo.FindCol(col);
  return info && (info->Options & ColOptions::Hidden) != 0;
}

}  // namespace SheetSizes

std::shared_ptr<RowColSize> RowColSize::Create(int32_t rowColSizePercent, TSheet& sheet, double rowColSizeFactor1,
                                               double rowColSizeFactor2) {
  return std::make_shared<RowColSize>(rowColSizePercent, sheet, rowColSizeFactor1, rowColSizeFactor2);
}

RowColSize::RowColSize(int32_t rowColSizePercent, TSheet& sheet, double rowColSizeFactor1, double rowColSizeFactor2)
    : sheet_(sheet), factor2_(rowColSizeFactor2), factor1_(rowColSizeFactor1), percent_(rowColSizePercent) {}

int32_t RowColSize::GetDefaultRowHeight(bool fontAdjust) const {
  return SheetSizes::DefaultRowHeightEx(sheet_, fontAdjust);
}

// Row is 1-based and the record lookup is 0-based; a sheet without Cells counts every row as
// missing.
bool RowColSize::IsRowMissing(int32_t row) const { return !sheet_.Cells || !sheet_.Cells->HasRowRecord(row - 1); }

void RowColSize::DefaultRowRun(int32_t row, int32_t& first, int32_t& last) const {
  SheetSizes::DefaultRowRun(sheet_, row - 1, first, last);
  first += 1;
  // kRowsToEnd is left as is, so adding one cannot overflow it; a 0-based run 4..7 becomes 5..8.
  if (last != SheetSizes::kRowsToEnd) last += 1;
}

int32_t RowColSize::GetRowHeight(int32_t row, bool hiddenIsZero) const {
  return SheetSizes::RowHeight(sheet_, row - 1, hiddenIsZero);
}

void RowColSize::ColRun(int32_t col, int32_t& first, int32_t& last) const {
  SheetSizes::ColRun(sheet_, col - 1, first, last);
  first += 1;
  // Both ends are always shifted, because a column outside the sheet comes back as col - 1 and
  // must return as col.
  last += 1;
}

const TColumnWidthSums* RowColSize::GetColumnWidthSums() const { return &sheet_.ColInfo.WidthSums(); }

bool RowColSize::RowHeightSumsReady() const {
  return sheet_.Cells && sheet_.Cells->RowHeightSumsReady(DzvConsts::MaxRow());
}

const TRowHeightSums* RowColSize::GetRowHeightSums() const {
  // Null when the sheet has no Cells, which matches RowHeightSumsReady reporting false.
  return sheet_.Cells ? &sheet_.Cells->RowHeightSums(DzvConsts::MaxRow()) : nullptr;
}

int32_t RowColSize::GetColWidth(int32_t col, bool hiddenIsZero) const {
  return SheetSizes::ColWidth(sheet_, col - 1, hiddenIsZero);
}

TCachedFontWidth RowColSize::GetCachedFontWidth() const { return sheet_.Globals->CachedFontWidth; }

void RowColSize::SetCachedFontWidth(const TCachedFontWidth& value) { sheet_.Globals->CachedFontWidth = value; }

int32_t RowColSize::GetDefaultColWidth() const { return sheet_.ColInfo.GetDefaultColWidth(); }

void RowColSize::SetDefaultColWidth(int32_t width) { sheet_.ColInfo.SetDefaultColWidth(width); }

bool RowColSize::GetShowFormulas() const {
  const TWindow2Record* window2 = sheet_.Window.Window2.get();
  return window2 && window2->GetShowFormulas();
}

void RowColSize::SetShowFormulas(bool value) {
  // Window2 is created first, because GetShowFormulas treats a missing Window2 as false and the
  // setter needs one to write into.
  sheet_.Window.EnsureWindow2(sheet_.GetSheetKind());
  sheet_.Window.Window2->SetShowFormulas(value);
}

TDzvFont RowColSize::GetDefaultFont() const { return sheet_.Globals->GetDefaultFont(); }

}  // namespace dzv
