// Merged cells of the active sheet through the workbook object: the area
// holding a cell, merging (absorbing every area the new one touches),
// unmerging, and walking the areas. 1-based here, 0-based in the sheet.

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"

namespace dzv {

TXlsCellRange TDzvSpreadsheet::GetMergedCell(int32_t row, int32_t col) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  CheckCol(col, false);
  return sheet.GetMergedRange(row - 1, col - 1).Inc();
}

void TDzvSpreadsheet::GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) { range = GetMergedCell(row, col); }

void TDzvSpreadsheet::MergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(firstRow, false);
  CheckCol(firstCol, false);
  CheckRow(lastRow, false);
  CheckCol(lastCol, false);
  sheet.MergeCells(firstRow - 1, firstCol - 1, lastRow - 1, lastCol - 1);
}

void TDzvSpreadsheet::UnMergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(firstRow, false);
  CheckCol(firstCol, false);
  CheckRow(lastRow, false);
  CheckCol(lastCol, false);
  sheet.UnmergeCells(firstRow - 1, firstCol - 1, lastRow - 1, lastCol - 1);
}

void TDzvSpreadsheet::UnmergeAllInRange(int32_t firstRow, int32_t firstCol, int32_t searchMode, int32_t lastCol,
                                        int32_t lastRow) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(firstRow, false);
  CheckCol(firstCol, false);
  CheckRow(lastRow, false);
  CheckCol(lastCol, false);
  // Search mode 0 finds the areas that touch the range, any other only
  // those inside it.
  sheet.UnmergeAllInRange(firstRow - 1, firstCol - 1, lastRow - 1, lastCol - 1, searchMode != 0);
}

TXlsCellRange TDzvSpreadsheet::GetMergedRange(int32_t index) {
  TSheet& sheet = ActiveSheetObject();
  CheckParameterRange(index, 1, sheet.GetMergedCount(), DzvParam::CellMergedIndex);
  return sheet.GetMergedByIndex(index - 1).Inc();
}

TXlsCellRange TDzvSpreadsheet::GetNextMergedRange(int32_t& position) {
  TSheet& sheet = ActiveSheetObject();
  if (position < 0 || position >= sheet.GetMergedCount()) return TXlsCellRange::Null();
  return sheet.GetMergedByIndex(position++).Inc();
}

}  // namespace dzv
