/* The reference of XlsxDrawingSaveBench: libxlsxwriter inserting n pictures
 * (the 40 PNG files of a folder, picture.png0 .. picture.png39, in turn)
 * on 10 worksheets, each anchored at its own cell, into a workbook.
 * With a fourth argument, its peak resident size in kilobytes is written
 * to that file. Usage: xlsxwriter_pictures <n> <folder> <file.xlsx> [peak] */
#include <stdio.h>
#include <stdlib.h>
#include <xlsxwriter.h>

#include "xlsxwriter_peak.h"

enum { kSheets = 10, kDistinct = 40 };

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: %s <n> <folder> <file.xlsx> [peak]\n", argv[0]);
    return 2;
  }
  const int n = atoi(argv[1]);
  lxw_workbook* workbook = workbook_new(argv[3]);
  if (!workbook) return 1;
  lxw_worksheet* sheets[kSheets];
  for (int i = 0; i < kSheets; ++i) sheets[i] = workbook_add_worksheet(workbook, NULL);
  char path[4096];
  for (int i = 0; i < n; ++i) {
    const int perSheet = i / kSheets;
    snprintf(path, sizeof path, "%s/picture%d.png", argv[2], i % kDistinct);
    if (worksheet_insert_image(sheets[i % kSheets], (perSheet / 10) * 3, (perSheet % 10) * 2, path) != LXW_NO_ERROR)
      return 1;
  }
  if (workbook_close(workbook) != LXW_NO_ERROR) return 1;
  return argc == 5 ? write_peak(argv[4]) : 0;
}
