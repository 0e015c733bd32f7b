// A sheet's range operations: each part that holds cell positions follows
// the inserted, deleted, moved or cleared cells, in a fixed order.

#include "engine/biff8/CellList.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetTables.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

void TSheet::InsertAndCopyRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t rowCount,
                                int32_t colCount, int32_t insertMode, int32_t copyMode, TSheetInfo& sheetInfo) {
  // Only one direction can shift at a time: a call with both rowCount and colCount positive raises
  // the engine's internal error before anything changes.
  if (rowCount > 0 && colCount > 0) DzvRaiseXlsError(XlsMsg::InternalError);
  // Tables inside the block are copied before the cells, so that formulas
  // copied with them name the copies; the tables there before follow the
  // insert.
  ISheetTables* tables = GetSheetTables();
  // Copying tables returns how many were copied; the count is passed to ArrangeInsertRange below,
  // and is 0 when the sheet has no tables.
  const size_t tableCount =
      tables ? tables->CopyRangeTables(*this, range, destRow, destCol, rowCount, colCount, copyMode, sheetInfo) : 0;
  // The cell table, when present, copies cells and makes its formulas follow first; the merged
  // cells, links, validations and conditional formats after it then see the same shift.
  if (Cells) Cells->InsertAndCopyRange(range, insertMode, destRow, destCol, rowCount, colCount, copyMode, &sheetInfo);
  MergedCells.InsertAndCopyRange(range, destRow, sheetInfo, insertMode, copyMode, colCount, rowCount, destCol);
  HLinks.InsertAndCopyRange(range, destRow, sheetInfo, insertMode, copyMode, colCount, rowCount, destCol);
  DataValidation.InsertAndCopyRange(range, destRow, sheetInfo, insertMode, copyMode, colCount, rowCount, destCol);
  EditConditionalFormats([&](TConditionalFormatDXFList& list) {
    list.InsertAndCopyRange(range, destRow, sheetInfo, insertMode, copyMode, colCount, rowCount, destCol);
  });
  // The parts below that arrange themselves around the new block use this range, which is the
  // source range placed at the destination by the insert mode, not the source range itself.
  const TXlsCellRange inserted = range.OffsetForInsertMode(destRow, destCol, insertMode);
  // Tables and pivot tables are arranged around the inserted block only for insert modes other
  // than 0 and 1.
  if (insertMode != 0 && insertMode != 1 && tables)
    tables->ArrangeInsertRange(*this, inserted, rowCount, colCount, tableCount);
  if (insertMode != 0 && insertMode != 1 && PivotTables)
    PivotTables.Interface()->ArrangeInsertRange(inserted, rowCount, plat::UString(), colCount);
  // The drawing before the notes: the notes put their comment boxes back
  // beside their cells once everything has moved.
  Drawing->InsertAndCopyRange(copyMode == 4, range, sheetInfo, copyMode, colCount, rowCount, destCol, destRow,
                              insertMode);
  Notes.InsertRange(range, insertMode, destRow, destCol, rowCount, colCount, copyMode, &sheetInfo, *Drawing,
                    *this);
  // The pane keeps its split and scroll position in step with the inserted rows or columns, and is
  // told whether the window is frozen.
  if (Window.Pane)
    Window.Pane->ArrangeInsert(inserted, rowCount, colCount, Window.Window2 && Window.Window2->GetIsFrozen());
  // Horizontal page breaks move only when the rows are inserted across every column; the shift is
  // rowCount times the range height, e.g. a two-row range inserted three times moves the breaks
  // from inserted.Top by six rows.
  if (rowCount > 0 && SpansAllColumns(range))
    SheetGlobals.HPageBreaks.ArrangeInsert(inserted.Top, rowCount * range.RowCount());
  // Vertical page breaks move only for column inserts over whole columns, by colCount times the
  // range width.
  if (colCount > 0 && SpansAllRows(range))
    SheetGlobals.VPageBreaks.ArrangeInsert(inserted.Left, colCount * range.ColCount());
}

// The same parts as an insert, but the cells go first and the drawing right after them, and the
// pivot tables and pane are given negated counts.
void TSheet::DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, TSheetInfo& sheetInfo) {
  if (Cells) Cells->DeleteRange(range, rowCount, &sheetInfo, colCount);
  Drawing->DeleteRange(range, rowCount, sheetInfo, colCount);
  MergedCells.DeleteRange(range, rowCount, sheetInfo, colCount);
  HLinks.DeleteRange(range, rowCount, sheetInfo, colCount);
  DataValidation.DeleteRange(range, rowCount, sheetInfo, colCount);
  EditConditionalFormats(
      [&](TConditionalFormatDXFList& list) { list.DeleteRange(range, rowCount, sheetInfo, colCount); });
  if (ISheetTables* tables = GetSheetTables()) tables->ArrangeDeleteRange(*this, range, rowCount, colCount);
  if (PivotTables) PivotTables.Interface()->ArrangeInsertRange(range, -rowCount, plat::UString(), -colCount);
  Notes.DeleteNotes(range, rowCount, colCount, &sheetInfo, *Drawing, *this);
  if (Window.Pane)
    Window.Pane->ArrangeInsert(range, -rowCount, -colCount, Window.Window2 && Window.Window2->GetIsFrozen());
  if (rowCount > 0 && SpansAllColumns(range))
    SheetGlobals.HPageBreaks.ArrangeDelete(range.Top, rowCount * range.RowCount());
  if (colCount > 0 && SpansAllRows(range))
    SheetGlobals.VPageBreaks.ArrangeDelete(range.Left, colCount * range.ColCount());
}

// Only the cells, drawing, merged cells, links, validations, conditional formats, pivot tables and
// notes follow a move; page breaks, the pane and tables are left as they are, and adjustAfter
// reaches the cell table only.
void TSheet::MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, TSheetInfo& sheetInfo,
                       bool adjustAfter) {
  if (Cells) Cells->MoveRange(range, newRow, adjustAfter, &sheetInfo, newCol);
  Drawing->MoveRange(range, newRow, sheetInfo, newCol);
  MergedCells.MoveRange(range, newRow, sheetInfo, newCol);
  HLinks.MoveRange(range, newRow, sheetInfo, newCol);
  DataValidation.MoveRange(range, newRow, sheetInfo, newCol);
  EditConditionalFormats([&](TConditionalFormatDXFList& list) { list.MoveRange(range, newRow, sheetInfo, newCol); });
  if (PivotTables) PivotTables.Interface()->ArrangeMoveRange(range, newRow, plat::UString(), newCol);
  Notes.MoveNotes(range, newRow, newCol, &sheetInfo, *Drawing, *this);
}

void TSheet::CopyRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, int32_t copyMode,
                       TSheetInfo& sheetInfo) {
  // Nothing is done without a cell table or when the destination is the range's own top-left cell.
  if (!Cells || (newRow == range.Top && newCol == range.Left)) return;
  // The notes first: a comment shape that cannot be copied stops the copy
  // before anything changed. The notes the copy lands on go with their
  // cells.
  if (copyMode != 2) Notes.CopyNotes(range, newRow, newCol, copyMode, &sheetInfo, *Drawing, *this);
  // Where the block overlaps its copy, each cell is read before the copy
  // writes over it: from the far side of the move.
  const int32_t rowOffset = newRow - range.Top, colOffset = newCol - range.Left;
  const int32_t height = range.RowCount(), width = range.ColCount();
  for (int32_t i = 0; i < height; ++i) {
    // For a block moved down, rows are walked from Bottom up: with rows 2..4 copied to start at
    // row 3, row 4 goes to 5 first, then 3 to 4, then 2 to 3, so each source row is read before it
    // is overwritten.
    const int32_t row = rowOffset > 0 ? range.Bottom - i : range.Top + i;
    // Rows past the table on both sides hold nothing to copy or overwrite.
    if (row >= Cells->Count() && row + rowOffset >= Cells->Count()) continue;
    for (int32_t j = 0; j < width; ++j) {
      // Columns follow the same rule: a move to the right walks from Right to Left.
      const int32_t col = colOffset > 0 ? range.Right - j : range.Left + j;
      Cells->CopyCell(*Cells, row, col, row + rowOffset, col + colOffset, copyMode, sheetInfo, {});
    }
  }
  // Copy mode 2 copies cell contents only: notes were skipped above and merged cells, links,
  // validations and conditional formats stay where they are.
  if (copyMode == 2) return;
  MergedCells.CopyBlock(range, newRow, newCol);
  HLinks.CopyBlock(range, newRow, newCol, sheetInfo);
  DataValidation.CopyBlock(range, newRow, newCol);
  EditConditionalFormats([&](TConditionalFormatDXFList& list) { list.CopyBlock(range, newRow, newCol, sheetInfo); });
}

// Clears cells, drawing objects, links and notes in the range; merged cells, validations and
// conditional formats are left.
void TSheet::ClearRange(const TXlsCellRange& range) {
  if (Cells) Cells->ClearRange(range);
  Drawing->ClearRange(range);
  HLinks.ClearRange(range);
  Notes.ClearNotes(range, *Drawing);
}

// Only the cell table is touched; without one this does nothing.
void TSheet::ClearRangeValues(const TXlsCellRange& range) {
  if (Cells) Cells->ClearRangeValues(range);
}

void TSheet::ClearRangeFormats(const TXlsCellRange& range) {
  if (Cells) Cells->ClearRangeFormats(range);
}

// Runs on a sheet other than the one the rows or columns changed on, so that its validation
// formulas, drawing, chart and cell formulas that refer to that sheet follow the change.
void TSheet::ArrangeRangeFromOtherSheet(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                        TSheetInfo& sheetInfo) {
  DataValidation.ArrangeFormulasFromOtherSheet(range, rowCount, colCount, sheetInfo);
  Drawing->ArrangeInsertRange(range, rowCount, sheetInfo, colCount);
  if (ChartDef) ChartDef->ArrangeInsertRange(range, rowCount, colCount, sheetInfo);
  if (!Cells) return;
  // A zero count skips that direction in the formula cache; the context's SourceSheet tells the
  // cache which sheet's references are shifted.
  if (rowCount != 0) Cells->FormulaCache().ArrangeInsertRows(range, rowCount, sheetInfo, sheetInfo.SourceSheet);
  if (colCount != 0) Cells->FormulaCache().ArrangeInsertColumns(range, colCount, sheetInfo, sheetInfo.SourceSheet);
}

void TSheet::ArrangeMoveFromOtherSheet(const TXlsCellRange& range, int32_t newRow, int32_t newCol,
                                       TSheetInfo& sheetInfo) {
  DataValidation.MoveFormulasFromOtherSheet(range, newRow, newCol, sheetInfo);
  Drawing->ArrangeMoveRange(range, newRow, sheetInfo, newCol);
  if (ChartDef) ChartDef->ArrangeMoveRange(range, newRow, newCol, sheetInfo);
  // As above, the formula cache is reached only through the cell table, so a sheet without cells
  // updates its validations, drawing and chart only.
  if (Cells) Cells->FormulaCache().ArrangeMove(range, newRow, sheetInfo, newCol, sheetInfo.SourceSheet);
}

void TSheet::CopyObjectsFromOtherSheet(const TSheet& source, const TXlsCellRange& range, int32_t rowOffset,
                                       int32_t colOffset, TSheetInfo& sheetInfo, bool forced) {
  // Copying a sheet's objects onto itself is rejected with the internal error.
  if (&source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  Drawing->CopyObjectsFromOtherSheet(forced, rowOffset, sheetInfo, range, *source.Drawing, colOffset);
}

// A renamed table is renamed in cell formulas, drawing objects and the chart definition, each only
// where the sheet has one.
void TSheet::RenameTableInFormulas(const plat::UString& oldName, const plat::UString& newName) {
  if (Cells) Cells->FormulaCache().RenameTable(oldName, newName);
  Drawing->ArrangeRenameTable(oldName, newName);
  if (ChartDef) ChartDef->ArrangeRenameTable(oldName, newName);
}

void TSheet::RestoreObjectCoords() { Drawing->RestoreObjectCoords(*this); }

}  // namespace dzv
