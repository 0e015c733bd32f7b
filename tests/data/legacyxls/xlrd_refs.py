#!/usr/bin/python3
"""What xlrd reads of a workbook's reference table, for the reference tests.

  xlrd_refs.py XLS OUT   OUT gets one fact a line:
                         "supbook TYPE" per SUPBOOK (xlrd's type number),
                         "ref BOOK FIRST LAST" per EXTERNSHEET reference,
                         "addin NAME" per add-in function name,
                         "cell ROW COL VALUE" per number cell of the first sheet
"""

import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    with open(sys.argv[2], 'w') as out:
        for t in book._supbook_types:
            out.write('supbook %d\n' % t)
        for b, f, l in book._externsheet_info:
            out.write('ref %d %d %d\n' % (b, f, l))
        for n in book.addin_func_names:
            out.write('addin %s\n' % n)
        sheet = book.sheet_by_index(0)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                if sheet.cell_type(r, c) == xlrd.XL_CELL_NUMBER:
                    out.write('cell %d %d %r\n' % (r, c, sheet.cell_value(r, c)))


if __name__ == '__main__':
    main()
