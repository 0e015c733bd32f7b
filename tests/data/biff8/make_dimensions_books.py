"""Writes an .xls workbook of many one-cell sheets, honest or with every
sheet's DIMENSIONS record claiming the whole sheet.

Usage:
  make_dimensions_books.py OUT.xls SHEETS [--lying]
      SHEETS sheets made by xlwt, each holding the number 1 in A1; with
      --lying, each DIMENSIONS record is rewritten in place to claim rows
      0..65535 and columns 0..255.

A reader that reserves what DIMENSIONS claims takes half a megabyte of row
index per sheet that the file never fills.
"""
import struct
import sys

import olefile
import xlwt


def lie(out):
    ole = olefile.OleFileIO(out, write_mode=True)
    stream = bytearray(ole.openstream("Workbook").read())
    pos = 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, pos)
        if rid == 0x0200 and size >= 14:
            struct.pack_into("<IIHH", stream, pos + 4, 0, 65536, 0, 256)
        pos += 4 + size
    ole.write_stream("Workbook", bytes(stream))
    ole.close()


def main(argv):
    out, sheets = argv[1], int(argv[2])
    book = xlwt.Workbook()
    for s in range(sheets):
        book.add_sheet(f"S{s}").write(0, 0, 1)
    book.save(out)
    if "--lying" in argv[3:]:
        lie(out)


if __name__ == "__main__":
    main(sys.argv)
