/* The reference of XlsxSheetWriterBench: libxlsxwriter writing the same
 * 1,000,000 cells (numbers and shared strings, a format on every tenth
 * cell) into a workbook; with --constant-memory, rows are flushed as they
 * are finished. Usage: xlsxwriter_cells [--constant-memory] <file.xlsx> */
#include <stdio.h>
#include <string.h>
#include <xlsxwriter.h>

enum { kRows = 100000, kCols = 10, kStrings = 977 };

int main(int argc, char** argv) {
  const int constantMemory = argc == 3 && strcmp(argv[1], "--constant-memory") == 0;
  if (argc != 2 && !constantMemory) {
    fprintf(stderr, "usage: %s [--constant-memory] <file.xlsx>\n", argv[0]);
    return 2;
  }
  static char strings[kStrings][16];
  for (int i = 0; i < kStrings; ++i) snprintf(strings[i], sizeof strings[i], "text %d", i);
  lxw_workbook_options options = {.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE};
  lxw_workbook* workbook = workbook_new_opt(argv[argc - 1], &options);
  if (!workbook) return 1;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, NULL);
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      lxw_format* format = col == 0 ? bold : NULL;
      if (col % 2 == 1)
        worksheet_write_string(sheet, row, col, strings[row % kStrings], format);
      else
        worksheet_write_number(sheet, row, col, row * 31 + col + 0.25, format);
    }
  }
  return workbook_close(workbook) == LXW_NO_ERROR ? 0 : 1;
}
