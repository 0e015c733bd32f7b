#!/usr/bin/python3
"""Copies a saved workbook with one hidden column of its first sheet shown.

  show_column.py IN OUT COLUMN

COLUMN is 0-based. An .xlsx has the hidden attribute of the <col> element
of that one column taken away; an .xls has the hidden bit of the COLINFO
record of that one column cleared. Exit status 1 when no such column is
hidden.
"""
import re
import shutil
import struct
import sys
import zipfile

import olefile


def show_xlsx(src, out, column):
    shown = 0
    pattern = rb'(<col\b[^>]*\bmin="%d" max="%d"[^>]*?) hidden="(?:1|true)"' % (column + 1, column + 1)
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                data, shown = re.subn(pattern, rb"\1", data)
            zout.writestr(item, data)
    return shown


def show_xls(src, out, column):
    shutil.copy(src, out)
    ole = olefile.OleFileIO(out, write_mode=True)
    stream = bytearray(ole.openstream("Workbook").read())
    shown = 0
    pos = 0
    sheets = 0  # BOF records passed: the first sheet's is the second
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, pos)
        if rid == 0x0809:
            sheets += 1
        if rid == 0x007D and sheets == 2:
            first, last, _, _, options = struct.unpack_from("<HHHHH", stream, pos + 4)
            if first == last == column and options & 1:
                struct.pack_into("<H", stream, pos + 12, options & ~1)
                shown += 1
        pos += 4 + size
    ole.write_stream("Workbook", bytes(stream))
    ole.close()
    return shown


def main(argv):
    src, out, column = argv[1], argv[2], int(argv[3])
    shown = show_xlsx(src, out, column) if src.endswith(".xlsx") else show_xls(src, out, column)
    return 0 if shown == 1 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
