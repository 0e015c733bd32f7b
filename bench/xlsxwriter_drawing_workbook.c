/* The reference of XlsxDrawingWorkbookSaveBench: libxlsxwriter writing the
 * pictures of the drawing workbooks, <sheets> worksheets of <per-sheet>
 * pictures each, one per cell of a grid 20 columns wide; the first <own>
 * pictures show images of their own (picture40.png on in the folder), the
 * others the 40 images picture0.png .. picture39.png in turn. Its peak
 * resident size in kilobytes goes to the file <peak>.
 * Usage: xlsxwriter_drawing_workbook <sheets> <per-sheet> <own> <folder> <file.xlsx> <peak> */
#include <stdio.h>
#include <stdlib.h>
#include <xlsxwriter.h>

#include "xlsxwriter_peak.h"

enum { kDistinct = 40, kColumns = 20 };

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: %s <sheets> <per-sheet> <own> <folder> <file.xlsx> <peak>\n", argv[0]);
    return 2;
  }
  const int sheets = atoi(argv[1]), perSheet = atoi(argv[2]), own = atoi(argv[3]);
  lxw_workbook* workbook = workbook_new(argv[5]);
  if (!workbook) return 1;
  char path[4096];
  int n = 0;
  for (int s = 0; s < sheets; ++s) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, NULL);
    for (int i = 0; i < perSheet; ++i, ++n) {
      const int image = n < own ? kDistinct + n : n % kDistinct;
      snprintf(path, sizeof path, "%s/picture%d.png", argv[4], image);
      if (worksheet_insert_image(sheet, (i / kColumns) * 2, i % kColumns, path) != LXW_NO_ERROR) return 1;
    }
  }
  if (workbook_close(workbook) != LXW_NO_ERROR) return 1;
  return write_peak(argv[6]);
}
