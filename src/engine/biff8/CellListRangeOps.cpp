// What the cell table adds to the range operations of the row lists: the
// sheet's formulas, the row records, the outline levels and the column
// information follow the cells; and the copy of one cell between tables.

#include <algorithm>

#include "engine/biff8/CellList.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

// Null when the slot has no record or its record is no formula.
TFormulaRecord* FormulaIn(const TCell& cell) {
  TBaseRowColRecord* r = cell.GetRecord();
  return r && r->IsFormula() ? dynamic_cast<TFormulaRecord*>(r) : nullptr;
}

}  // namespace

void TCellList::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                   TSheetInfo* sheetInfo) {
  // Inserted rows go only to the formula cache here. The base class runs only when columns are
  // inserted, and neither cache step runs without sheet info.
  if (rowCount != 0 && sheetInfo)
    formulaCache_.ArrangeInsertRows(range, rowCount, *sheetInfo, sheetInfo->SourceSheet);
  if (colCount != 0) {
    TBaseRowColList::ArrangeInsertRange(range, rowCount, colCount, sheetInfo);
    if (sheetInfo) formulaCache_.ArrangeInsertColumns(range, colCount, *sheetInfo, sheetInfo->SourceSheet);
    // Column information belongs to whole columns, so it shifts only when the range covers every
    // row.
    if (SpansAllRows(range) && colInfo_) colInfo_->InsertCols(range, colCount);
  }
}

void TCellList::InsertAndCopyRange(const TXlsCellRange& range, TDzvInsertMode insertMode, int32_t destRow,
                                   int32_t destCol, int32_t rowCopies, int32_t colCopies, TRangeCopyMode copyMode,
                                   TSheetInfo* sheetInfo) {
  TBaseRowColList::InsertAndCopyRange(range, insertMode, destRow, destCol, rowCopies, colCopies, copyMode, sheetInfo);
  // Copy mode 2 leaves the column information as it is.
  if (SpansAllRows(range) && colCopies > 0 && copyMode != 2 && colInfo_) {
    TXlsCellRange source = range;
    // Copies inserted at or left of the source push it right by colCopies × its width. For
    // example, columns 5-6 copied twice to column 3 are read from columns 9-10.
    if (destCol <= range.Left) {
      const int32_t shift = colCopies * range.ColCount();
      source.Left += shift;
      source.Right += shift;
    }
    colInfo_->CopyCols(source, destCol, colCopies);
  }
  // Only the first row touched is passed here, while MoveRange passes a bounded row span.
  EnsureRowRecords(destRow);
}

void TCellList::DeleteRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo* sheetInfo, int32_t colCount) {
  TBaseRowColList::DeleteRange(range, rowCount, sheetInfo, colCount);
  // Column-only deletions leave the row records as they are.
  if (rowCount > 0) EnsureRowRecords(range.Top);
}

void TCellList::MoveRange(const TXlsCellRange& range, int32_t newRow, bool adjustAfter, TSheetInfo* sheetInfo,
                          int32_t newCol) {
  TBaseRowColList::MoveRange(range, newRow, adjustAfter, sheetInfo, newCol);
  // A move changes no rows but the ones it fills.
  EnsureRowRecords(newRow, newRow + (range.Bottom - range.Top));
}

void TCellList::OnRowsDeleted(int32_t firstRow, int32_t count) {
  // A deletion from row 0 has no row above, and an empty one changes nothing.
  if (firstRow <= 0 || count <= 0) return;
  TCellAndRowRecordList* above = GetRowList(firstRow - 1);
  if (above == nullptr || !above->RowRecord) return;
  const int32_t level = above->RowRecord->GetOutlineLevel();
  if (level < 1) return;
  // The row above takes the lowest level among itself and rows firstRow..firstRow+count-1, and a
  // row without a ROW record counts as 0. For example, a row above at level 2 with rows at 3 and 1
  // drops to 1.
  int32_t lowest = level;
  for (int32_t r = firstRow; r < firstRow + count; ++r) {
    const TCellAndRowRecordList* list = GetRowList(r);
    lowest = std::min(lowest, list && list->RowRecord ? list->RowRecord->GetOutlineLevel() : 0);
  }
  above->RowRecord->SetOutlineLevel(lowest);
}

void TCellList::AfterMoveRange(const TXlsCellRange& range, int32_t newRow, TSheetInfo* sheetInfo, int32_t newCol) {
  if (sheetInfo) formulaCache_.ArrangeMove(range, newRow, *sheetInfo, newCol, sheetInfo->SourceSheet);
  if (SpansAllRows(range) && colInfo_) colInfo_->MoveCols(range, newCol);
}

void TCellList::ArrangeMovedSlot(const TCell& cell, const TXlsCellRange& range, int32_t newRow, int32_t newCol,
                                 TSheetInfo* sheetInfo) {
  TFormulaRecord* f = FormulaIn(cell);
  // Only formula cells hold references that the move must shift.
  if (f == nullptr || sheetInfo == nullptr) return;
  f->ArrangeMoveRange(range, newRow, sheetInfo->SourceSheet, *sheetInfo, newCol);
}

void TCellList::CopyCell(const TCellList& source, int32_t sourceRow, int32_t sourceCol, int32_t destRow,
                         int32_t destCol, TRangeCopyMode copyMode, TSheetInfo& sheetInfo,
                         const std::function<int32_t(int32_t)>& translateXF) {
  if (copyMode == 2) return;
  CheckRowCol(destRow, destCol);
  // XFs are translated only between workbooks, and only when a translator is given.
  const bool otherBook = sheetInfo.CopiesBetweenWorkbooks() && translateXF;
  const TCell from = source.GetCell(sourceRow, sourceCol);
  const TCell existing = GetCell(destRow, destCol);
  // Mode 5 carries only the source XF, or 0 for an empty source. An existing cell keeps its value
  // with that XF; otherwise a blank with it is added.
  if (copyMode == 5) {
    int32_t xf = from.HasData() ? from.GetXF() : 0;
    if (otherBook) xf = translateXF(xf);
    if (existing.HasData()) {
      TCellAndRowRecordList* list = GetRowList(destRow);
      int32_t index;
      // A cell that reports data must be found in its row; otherwise core error 0 is raised.
      if (!list->Find(destCol, index)) DzvRaiseCoreError(0);
      list->SetXF(index, xf);
    } else {
      EnsureRowRecord(destRow);
      AddCell(TCell::CreateBlank(destCol, xf), destRow);
    }
    return;
  }
  // Modes 1 and 3 copy only formulas and notes, and any other source leaves the destination
  // untouched.
  if ((copyMode == 1 || copyMode == 3) && !from.IsFormulaOrNote()) return;
  // The old cell goes first, so an empty source clears the destination.
  if (existing.HasData()) DeleteCell(destRow, destCol);
  if (from.IsNil()) return;
  const int32_t xf = otherBook ? translateXF(from.GetXF()) : from.GetXF();
  TCell made;
  // A shared-string entry belongs to its own workbook, so its value is read and added to this
  // book's string table.
  if (otherBook && from.GetSSTEntry() != nullptr) {
    if (!globals_) DzvRaiseCoreError(0);
    TCellValue value;
    from.GetValue(source.GetWorkbookApi(), value);
    made = TCell::Create(destCol, xf, globals_->GetSST().AddCellValue(GetWorkbookApi(), value));
  } else {
    made = from.CloneWithColXF(&sheetInfo, destCol, xf);
  }
  // A blank with XF 0 is freed rather than stored; the old cell is already gone.
  if (made.IsBlank() && made.GetXF() == 0) {
    made.Free();
    return;
  }
  // References shift by the copy offsets. For example, copying from (2,3) to (10,5) gives column
  // offset 2 and row offset 8.
  made.ArrangeCopyRange(TXlsCellRange::Null(), destRow, &sheetInfo, destCol - sourceCol, destRow - sourceRow);
  EnsureRowRecord(destRow);
  AddCell(made, destRow);
}

}  // namespace dzv
