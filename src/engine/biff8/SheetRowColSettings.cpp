// Row and column settings of a sheet as the workbook API and the file
// readers see them: heights, widths, hidden state, formats, outline
// collapsing and the merged cells. Rows and columns are 0-based.

#include <algorithm>
#include <utility>

#include "engine/biff8/CellRecordList.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"

namespace dzv {

namespace {

void OrderRange(int32_t& firstRow, int32_t& firstCol, int32_t& lastRow, int32_t& lastCol) {
  if (firstRow > lastRow) std::swap(firstRow, lastRow);
  if (firstCol > lastCol) std::swap(firstCol, lastCol);
}

}  // namespace

int32_t TSheet::GetRowHeight(int32_t row, bool hiddenAsZero) const {
  return SheetSizes::RowHeight(*this, row, hiddenAsZero);
}

void TSheet::SetRowHeight(int32_t row, int32_t height) { Cells->SetRowHeight(row, height); }

// Sums the heights of rows first to last - 1, hidden rows counting 0, then scales by 255; with
// first after last the bounds swap and the result is negative, so rows 2..5 and 5..2 give the same
// magnitude of rows 2, 3 and 4.
int64_t TSheet::SumRowHeights(int32_t first, int32_t last) const {
  int64_t sign = 1;
  if (first > last) {
    std::swap(first, last);
    sign = -1;
  }
  int64_t sum = 0;
  for (int32_t row = first; row < last; ++row) sum += GetRowHeight(row, true);
  return sign * sum * 255;
}

int32_t TSheet::GetDefaultRowHeightEx(bool fontAdjust) const {
  return SheetSizes::DefaultRowHeightEx(*this, fontAdjust);
}

int32_t TSheet::GetDefaultRowHeight() const {
  // Without a default row height record the engine's constant is reported.
  return SheetGlobals.DefaultRowHeight ? SheetGlobals.DefaultRowHeight->GetHeight() : kDefaultRowHeight;
}

namespace {

// Creates the default row height record on first use and hands it to the cell table every time, so
// the setters below both create it and keep the cell table pointing at it.
TDefaultRowHeightRecord& EnsureDefaultRowHeight(TSheet& sheet) {
  if (!sheet.SheetGlobals.DefaultRowHeight)
    sheet.SheetGlobals.DefaultRowHeight = std::make_unique<TDefaultRowHeightRecord>();
  // New rows of the cell table take their height from it.
  if (sheet.Cells) sheet.Cells->SetDefaultRowHeightRecord(sheet.SheetGlobals.DefaultRowHeight.get());
  return *sheet.SheetGlobals.DefaultRowHeight;
}

}  // namespace

void TSheet::SetDefaultRowHeight(int32_t height) { EnsureDefaultRowHeight(*this).SetHeight(height); }

int32_t TSheet::GetDefaultRowFlags() const {
  // Flags read 0 while no default row height record exists; only the setters create it.
  return SheetGlobals.DefaultRowHeight ? SheetGlobals.DefaultRowHeight->GetOptions() : 0;
}

void TSheet::SetDefaultRowFlags(int32_t flags) { EnsureDefaultRowHeight(*this).SetOptions(flags); }

int32_t TSheet::GetRowOptions(int32_t row) const { return Cells->GetRowOptions(row); }

void TSheet::SetRowOptions(int32_t row, int32_t options) { Cells->SetRowOptions(row, options); }

bool TSheet::GetRowHidden(int32_t row) const { return SheetSizes::RowHidden(*this, row); }

// Hiding a row creates its row record when it has none.
void TSheet::SetRowHidden(int32_t row, bool hidden) { Cells->EnsureRowRecord(row).SetHidden(hidden); }

// -1 means the row has no record or its record carries no format.
int32_t TSheet::GetRowFormat(int32_t row) const {
  if (!Cells->HasRowRecord(row)) return -1;
  const TRowRecord& record = *Cells->GetRowList(row)->RowRecord;
  return record.HasFormat() ? record.XF : -1;
}

// A negative format only resets a row that already has a record, to format 0; it never creates
// one.
void TSheet::SetRowFormat(int32_t row, int32_t xf, bool reset) {
  if (xf < 0) {
    if (!Cells->HasRowRecord(row)) return;
    xf = 0;
  }
  Cells->EnsureRowRecord(row).SetXF(xf);
  if (!reset) return;
  TCellAndRowRecordList* cells = Cells->GetRowList(row);
  // Walks the row's cells from last to first so that deleting a cell does not shift the indexes
  // still to visit.
  for (int32_t i = cells->Count() - 1; i >= 0; --i) {
    const TCell cell = cells->GetItem(i);
    const int32_t col = cell.GetCol();
    // A blank cell whose column already has the new format is removed, since it would show the
    // same as no cell; every other cell takes the format.
    if (cell.IsBlank() && ColInfo.GetColXF(col) == xf)
      Cells->DeleteCell(row, col);
    else
      Cells->SetCellXF(row, col, xf);
  }
}

void TSheet::CollapseRowOutline(int32_t row, int32_t level, bool collapse, int32_t mode) {
  Cells->SetRowOutlineCollapse(row, level, mode, collapse);
}

int32_t TSheet::GetColWidth(int32_t col, bool hiddenAsZero) const {
  return SheetSizes::ColWidth(*this, col, hiddenAsZero);
}

void TSheet::SetColWidth(int32_t col, int32_t width) {
  const TColInfo* info = ColInfo.FindCol(col);
  // Nothing is written when the width is unchanged: for a column with its own record compare with
  // that width, otherwise with the default, so setting the default width creates no record.
  if (info ? info->Width == width : width == ColInfo.GetDefaultColWidth()) return;
  ColInfo.SetColWidth(col, col, width);
}

// Unlike SetColWidth, the range setter writes even when nothing changes.
void TSheet::SetColWidthRange(int32_t first, int32_t last, int32_t width) { ColInfo.SetColWidth(first, last, width); }

void TSheet::SetColHiddenRange(int32_t first, int32_t last, bool hidden) {
  ColInfo.SetColHidden(first, last, hidden);
}

namespace {

// Every existing cell of the columns takes the format.
void FormatColumnCells(TCellList& cells, int32_t first, int32_t last, int32_t xf) {
  // Scans every row of the cell table and formats only cells whose column lies in first..last;
  // rows without a cell list are skipped.
  for (int32_t row = 0; row < cells.Count(); ++row) {
    TCellAndRowRecordList* list = cells.GetRowList(row);
    if (!list) continue;
    for (int32_t i = 0; i < list->Count(); ++i) {
      const int32_t col = list->GetItem(i).GetCol();
      if (col >= first && col <= last) list->SetXF(i, xf);
    }
  }
}

}  // namespace

void TSheet::SetColFormatRange(int32_t first, int32_t last, int32_t xf, bool reset) {
  ColInfo.SetColFormat(first, last, xf);
  // Existing cells take the format clamped at 0, so a column format of -1 gives the cells format
  // 0.
  if (reset) FormatColumnCells(*Cells, first, last, std::max(xf, 0));
}

int32_t TSheet::GetColFormat(int32_t col) const {
  const TColInfo* info = ColInfo.FindCol(col);
  // -1 when the column has no record of its own.
  return info ? info->XF : -1;
}

void TSheet::SetColFormat(int32_t col, int32_t xf, bool reset) { SetColFormatRange(col, col, xf, reset); }

void TSheet::CollapseColOutline(int32_t col, int32_t level, bool collapse, int32_t mode) {
  const int32_t colLevel = GetColOutlineLevel(col);
  // A column outside any outline (level 0) is left as it is.
  if (colLevel == 0) return;
  const int32_t options = ColInfo.GetColOptions(col);
  int32_t changed = options;
  // A column above the level being collapsed is shown and loses Collapsed; when collapsing, the
  // column exactly one level above takes the Collapsed flag.
  if (colLevel < level) {
    changed &= ~(ColOptions::Hidden | ColOptions::Collapsed);
    if (collapse && colLevel == level - 1) changed |= ColOptions::Collapsed;
  } else {
    changed |= ColOptions::Hidden;
    if (collapse && mode == 1) changed |= ColOptions::Collapsed;
    if (collapse && mode == 2) changed &= ~ColOptions::Collapsed;
  }
  // Column options are written only when a bit actually changed.
  if (changed != options) ColInfo.SetColOptions(col, changed);
}

TXlsCellRange TSheet::GetMergedRange(int32_t row, int32_t col) { return MergedCells.CellMergedBounds(row, col); }

TXlsCellRange TSheet::GetMergedByIndex(int32_t index) const { return MergedCells.Items(index).ToCellRange(false); }

// The merge is created with the corners ordered; the final true is passed to the merged cell list
// as it stands.
void TSheet::MergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) {
  OrderRange(firstRow, firstCol, lastRow, lastCol);
  MergedCells.MergeCells(firstRow, firstCol, lastRow, lastCol, true);
}

void TSheet::UnmergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) {
  OrderRange(firstRow, firstCol, lastRow, lastCol);
  MergedCells.UnmergeCells(firstRow, firstCol, lastRow, lastCol);
}

void TSheet::UnmergeAllInRange(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol,
                               bool onlyContained) {
  OrderRange(firstRow, firstCol, lastRow, lastCol);
  MergedCells.UnmergeAllInRange(firstRow, firstCol, lastRow, lastCol, onlyContained);
}

}  // namespace dzv
