"""Writes an .xls workbook of many one-cell sheets, honest or with every
sheet's DIMENSIONS record claiming the whole sheet, or with many DIMENSIONS
records a sheet.

Usage:
  make_dimensions_books.py OUT.xls SHEETS [--lying]
      SHEETS sheets made by xlwt, each holding the number 1 in A1; with
      --lying, each DIMENSIONS record is rewritten in place to claim rows
      0..65535 and columns 0..255.
  make_dimensions_books.py OUT.xls SHEETS --dimensions N
      SHEETS sheets written record by record (more than xlwt makes), each
      of a BOF, N honest DIMENSIONS records, the number 1 in A1 and an EOF,
      after globals of a BOF, the BOUNDSHEET records and an EOF; the stream
      goes in xlwt's compound file.

A reader that reserves what DIMENSIONS claims takes half a megabyte of row
index per sheet that the file never fills; one that looks through every
sheet for each DIMENSIONS record takes time that grows with the square of
the sheets.
"""
import struct
import sys

import olefile
import xlwt
from xlwt.CompoundDoc import XlsDoc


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


def record(rid, body):
    return struct.pack("<HH", rid, len(body)) + body


def many_dimensions(out, sheets, dimensions):
    bof = lambda kind: record(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))
    eof = record(0x000A, b"")
    sheet = (bof(0x0010)
             + record(0x0200, struct.pack("<IIHH", 0, 1, 0, 1)) * dimensions
             + record(0x0203, struct.pack("<HHHd", 0, 0, 15, 1.0))
             + eof)
    names = [("S%05d" % s).encode("latin-1") for s in range(sheets)]
    bound_size = lambda name: 4 + 8 + len(name)
    position = len(bof(0x0005)) + sum(bound_size(n) for n in names) + len(eof)
    globals_ = [bof(0x0005)]
    for name in names:
        globals_.append(record(0x0085, struct.pack("<IBBBB", position, 0, 0, len(name), 0) + name))
        position += len(sheet)
    globals_.append(eof)
    XlsDoc().save(out, b"".join(globals_) + sheet * sheets)


def main(argv):
    out, sheets = argv[1], int(argv[2])
    if "--dimensions" in argv[3:]:
        many_dimensions(out, sheets, int(argv[argv.index("--dimensions") + 1]))
        return
    book = xlwt.Workbook()
    for s in range(sheets):
        book.add_sheet(f"S{s}").write(0, 0, 1)
    book.save(out)
    if "--lying" in argv[3:]:
        lie(out)


if __name__ == "__main__":
    main(sys.argv)
