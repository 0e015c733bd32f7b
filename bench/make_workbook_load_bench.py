#!/usr/bin/python3
"""The .xls of the workbook load bench, written by xlwt, and xlrd's time on it.

  make_workbook_load_bench.py OUT.xls [ROWS [COLUMNS]]
      65,536 rows x 10 columns (655,360 cells) by default, on one sheet: of
      every ten columns three hold whole numbers, three decimals and four
      texts drawn from 20,000 distinct strings.
  make_workbook_load_bench.py --xlrd FILE
      opens FILE with xlrd and reads every cell of every sheet; prints the
      seconds taken (the interpreter's start-up not counted).
"""

import sys
import time


def build(path, rows, cols):
    import xlwt
    book = xlwt.Workbook()
    sheet = book.add_sheet('Data')
    texts = ['text %05d %s' % (i, 'abcdefghij'[i % 10] * (i % 13)) for i in range(20000)]
    for r in range(rows):
        row = sheet.row(r)
        for c in range(cols):
            kind = c % 10
            if kind < 3:
                row.set_cell_number(c, r * 3 + c)
            elif kind < 6:
                row.set_cell_number(c, r * 0.37 + c / 7.0)
            else:
                row.set_cell_text(c, texts[(r * 4 + c) % 20000])
        if r % 1000 == 999:
            sheet.flush_row_data()
    book.save(path)


def time_xlrd(path):
    import xlrd
    start = time.perf_counter()
    book = xlrd.open_workbook(path)
    count = 0
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for value in sheet.row_values(r):
                count += value is not None
    print('%.6f %d' % (time.perf_counter() - start, count))


if __name__ == '__main__':
    if sys.argv[1] == '--xlrd':
        time_xlrd(sys.argv[2])
    else:
        build(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 65536,
              int(sys.argv[3]) if len(sys.argv) > 3 else 10)
