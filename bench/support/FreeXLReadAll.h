#pragma once
// FreeXL opening an .xls and reading every cell of every sheet, the
// reference of the .xls load benches.

#include <freexl.h>

namespace benchsupport {

// The count of cells with data; their numbers summed into sum. False when
// FreeXL cannot open the file.
inline bool FreeXLReadEveryCell(const char* path, long& cells, double& sum) {
  const void* handle = nullptr;
  if (freexl_open(path, &handle) != FREEXL_OK) return false;
  unsigned int sheets = 0;
  freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
  for (unsigned short s = 0; s < sheets; ++s) {
    freexl_select_active_worksheet(handle, s);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(handle, &rows, &cols);
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK || value.type == FREEXL_CELL_NULL) continue;
        ++cells;
        if (value.type == FREEXL_CELL_INT) sum += value.value.int_value;
        if (value.type == FREEXL_CELL_DOUBLE) sum += value.value.double_value;
      }
  }
  freexl_close(handle);
  return true;
}

}  // namespace benchsupport
