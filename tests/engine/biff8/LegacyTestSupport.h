#pragma once
// Helpers of the older-format loader tests: cells of the first sheet.

#include "engine/biff8/Sections.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellValue.h"

namespace dzv::biff8test {

inline TCellValue FirstSheetValue(TWorkbook& book, int32_t row, int32_t col) {
  TCellValue value;
  int32_t xf = 0;
  book.Sheet(0).Cells->GetValueAndXF(row, col, -1, value, xf);
  return value;
}

inline int32_t FirstSheetXF(TWorkbook& book, int32_t row, int32_t col) {
  return book.Sheet(0).Cells->GetCell(row, col).GetXF();
}

}  // namespace dzv::biff8test
