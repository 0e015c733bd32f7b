#!/usr/bin/python3
"""Prints the formulas of every sheet of an .xls file as xlrd reads them.

Usage: xlrd_formulas.py FILE

xlrd opens the workbook (sheet names, external sheets and names), olefile
gives the Workbook stream, and each FORMULA record of a sheet substream is
decompiled by xlrd against that workbook: one line per formula,
"SHEET ROW COL TEXT" (sheet, row and column 0-based). Shared formulas are
printed as xlrd decompiles their pointer.
"""

import struct
import sys

import olefile
import xlrd
from xlrd import formula


def main():
    path = sys.argv[1]
    book = xlrd.open_workbook(path)
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos = 0
    substream = -1
    depth = 0
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        if rid == 0 and size == 0:
            break
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0809:
            if depth == 0:
                substream += 1
            depth += 1
        elif rid == 0x000A and depth > 0:
            depth -= 1
        elif rid == 0x0006 and depth == 1 and substream > 0:
            row, col = struct.unpack_from('<HH', body)
            cce, = struct.unpack_from('<H', body, 20)
            text = formula.decompile_formula(book, body[22:], cce, formula.FMLA_TYPE_CELL, row, col)
            print('%d %d %d %s' % (substream - 1, row, col, text))


if __name__ == '__main__':
    main()
