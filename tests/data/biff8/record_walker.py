#!/usr/bin/python3
"""Lists the records of the Workbook stream of an .xls file.

Usage: record_walker.py FILE
       record_walker.py --decode FILE

Reads the stream with olefile and walks its 4-byte record headers on its own:
one line per record, "id size continuations" (id in hexadecimal, size and
count in decimal), where continuations counts the records right after it
whose ids are continuation ids (they are not listed themselves). The walk
ends when fewer than 4 bytes are left.

With --decode, only ROW and DIMENSIONS records are listed, with their fields:
"row ROW FIRSTCOL LASTCOLPLUS1 HEIGHT FLAGS XF THICKTOP THICKBOTTOM PHONETIC"
(height without bits 14-15, XF the low 12 bits of its word) and
"dimensions FIRSTROW LASTROWPLUS1 FIRSTCOL LASTCOLPLUS1", all decimal.
"""

import struct
import sys

import olefile

CONTINUATION_IDS = {0x003C, 0x043C, 0x0812, 0x0875, 0x087F, 0x089F}


def records(data):
    pos = 0
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        if pos + 4 + size > len(data):
            raise ValueError('record at %d runs past the stream' % pos)
        yield rid, size
        pos += 4 + size


def decode(data):
    pos = 0
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0208:
            row, first, last, height, _r1, _r2, flags, _one, xf = struct.unpack('<HHHHHHBBH', body)
            print('row %d %d %d %d %d %d %d %d %d' % (row, first, last, height & 0x3FFF, flags, xf & 0xFFF,
                                                      xf >> 12 & 1, xf >> 13 & 1, xf >> 14 & 1))
        elif rid == 0x0200:
            print('dimensions %d %d %d %d' % struct.unpack('<IIHH', body[:12]))


def main():
    if sys.argv[1] == '--decode':
        decode(olefile.OleFileIO(sys.argv[2]).openstream('Workbook').read())
        return
    ole = olefile.OleFileIO(sys.argv[1])
    data = ole.openstream('Workbook').read()
    listed = []
    for rid, size in records(data):
        if rid in CONTINUATION_IDS and listed:
            listed[-1][2] += 1
        else:
            listed.append([rid, size, 0])
    for rid, size, count in listed:
        print('%x %d %d' % (rid, size, count))


if __name__ == '__main__':
    main()
