/* The reference of XlsxDrawingWorkbookSaveBench: libxlsxwriter writing the
 * pictures and charts of the drawing workbooks, <sheets> worksheets of
 * <per-sheet> pictures each, one per cell of a grid 20 columns wide; the
 * first <own> pictures show images of their own (picture40.png on in the
 * folder), the others the 40 images picture0.png .. picture39.png in turn.
 * Each sheet also gets <charts> column charts of two series (B2:B4 and
 * C2:C4 of the first sheet) beside the grid. Its peak resident size in
 * kilobytes goes to the file <peak>.
 * Usage: xlsxwriter_drawing_workbook <sheets> <per-sheet> <own> <charts> <folder> <file.xlsx> <peak> */
#include <stdio.h>
#include <stdlib.h>
#include <xlsxwriter.h>

#include "xlsxwriter_peak.h"

enum { kDistinct = 40, kColumns = 20, kChartRows = 16 };

int main(int argc, char** argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: %s <sheets> <per-sheet> <own> <charts> <folder> <file.xlsx> <peak>\n", argv[0]);
    return 2;
  }
  const int sheets = atoi(argv[1]), perSheet = atoi(argv[2]), own = atoi(argv[3]), charts = atoi(argv[4]);
  const char* folder = argv[5];
  lxw_workbook* workbook = workbook_new(argv[6]);
  if (!workbook) return 1;
  char path[4096];
  int n = 0;
  for (int s = 0; s < sheets; ++s) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, NULL);
    for (int i = 0; i < perSheet; ++i, ++n) {
      const int image = n < own ? kDistinct + n : n % kDistinct;
      snprintf(path, sizeof path, "%s/picture%d.png", folder, image);
      if (worksheet_insert_image(sheet, (i / kColumns) * 2, i % kColumns, path) != LXW_NO_ERROR) return 1;
    }
    for (int c = 0; c < charts; ++c) {
      lxw_chart* chart = workbook_add_chart(workbook, LXW_CHART_COLUMN);
      if (!chart) return 1;
      chart_add_series(chart, NULL, "=Sheet1!$B$2:$B$4");
      chart_add_series(chart, NULL, "=Sheet1!$C$2:$C$4");
      if (worksheet_insert_chart(sheet, c * kChartRows, kColumns + 2, chart) != LXW_NO_ERROR) return 1;
    }
  }
  if (workbook_close(workbook) != LXW_NO_ERROR) return 1;
  return write_peak(argv[7]);
}
