#!/usr/bin/python3
"""The cells xlrd reads from an .xls, for the workbook tests to hold against
what our model reads: one line per non-empty cell of every sheet,

  SHEET ROW COL KIND VALUE FORMAT

KIND n (a number, a date or a formula's numeric result; VALUE the double's
bits in hex), s (text; VALUE the hex of its UTF-16LE bytes), b (boolean) or
e (error code); FORMAT the hex of the cell's format string in UTF-16LE.
"""

import struct
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for index, sheet in enumerate(book.sheets()):
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    kind, value = 'n', '%016x' % struct.unpack('<Q', struct.pack('<d', cell.value))[0]
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    kind, value = 's', cell.value.encode('utf-16-le').hex()
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    kind, value = 'b', str(int(cell.value))
                else:
                    kind, value = 'e', str(cell.value)
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                print(index, r, c, kind, value, fmt.encode('utf-16-le').hex())


if __name__ == '__main__':
    main(sys.argv[1])
