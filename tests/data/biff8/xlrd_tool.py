#!/usr/bin/python3
"""What xlrd makes of cell storage records, for the cell storage tests.

  xlrd_tool.py rk IN OUT         IN: one RK value a line (hex); OUT: the bits
                                 of the double xlrd.sheet.unpack_RK decodes (hex)
  xlrd_tool.py sst-xls XLS OUT   the shared strings xlrd reads from an .xls
  xlrd_tool.py sst-stream IN OUT IN: a record stream starting with SST and its
                                 CONTINUE records; the strings that
                                 xlrd.book.unpack_SST_table reads from them
  xlrd_tool.py cells XLS OUT    the number and text cells of the first sheet,
                                 one a line: "ROW COL n BITS" (the double's
                                 bits in hex) or "ROW COL s HEX" (the text)
Strings are written one a line as the hex of their UTF-16LE bytes.
"""

import struct
import sys

import xlrd
import xlrd.book
import xlrd.sheet


def write_strings(strings, path):
    with open(path, 'w') as out:
        for s in strings:
            out.write(s.encode('utf-16-le').hex() + '\n')


def rk(src, dst):
    with open(src) as f, open(dst, 'w') as out:
        for line in f:
            value = xlrd.sheet.unpack_RK(struct.pack('<I', int(line, 16)))
            out.write('%016x\n' % struct.unpack('<Q', struct.pack('<d', value))[0])


def sst_xls(src, dst):
    book = xlrd.open_workbook(src, on_demand=True)
    write_strings(book._sharedstrings, dst)


def sst_stream(src, dst):
    data = open(src, 'rb').read()
    pos = 0
    bodies = []
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x00FC or (rid == 0x003C and bodies):
            bodies.append(body)
        elif bodies:
            break
    nstrings = struct.unpack_from('<i', bodies[0], 4)[0]
    strings, _runs = xlrd.book.unpack_SST_table(bodies, nstrings)
    write_strings(strings, dst)


def cells(src, dst):
    sheet = xlrd.open_workbook(src).sheet_by_index(0)
    with open(dst, 'w') as out:
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_NUMBER:
                    out.write('%d %d n %016x\n' % (r, c, struct.unpack('<Q', struct.pack('<d', cell.value))[0]))
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    out.write('%d %d s %s\n' % (r, c, cell.value.encode('utf-16-le').hex()))


def main():
    {'rk': rk, 'sst-xls': sst_xls, 'sst-stream': sst_stream, 'cells': cells}[sys.argv[1]](sys.argv[2], sys.argv[3])


if __name__ == '__main__':
    main()
