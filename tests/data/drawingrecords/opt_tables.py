#!/usr/bin/python3
"""Lists the shape property tables (FOPT, type 0xF00B) of an .xls file, read
on its own (olefile and the drawing walker of this folder).

Usage: opt_tables.py FILE...

One line per table: "PRE DATA SORTED", hexadecimal: the header's version and
instance word, the table as stored, and the same properties written in
ascending id order with their complex data in that order (equal to DATA
when the file's table is sorted already). Array properties are sized by
their array header as the file format says.
"""

import os
import struct
import sys

import olefile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import escher_walker  # noqa: E402

ARRAYS = {0x0145, 0x0146, 0x0151, 0x0152, 0x0155, 0x0157, 0x0197, 0x01CF, 0x0383, 0x03A0,
          0x0504, 0x0508, 0x054F, 0x058F, 0x05CF, 0x060F}


def sorted_table(pre, body):
    n = pre >> 4
    pos = 6 * n
    entries = []
    for i in range(n):
        w, op = struct.unpack_from('<HI', body, 6 * i)
        extra = b''
        if w & 0x8000:
            size = op
            if op and (w & 0x3FFF) in ARRAYS:
                n_elems, _, cb = struct.unpack_from('<HHH', body, pos)
                size = n_elems * (cb if cb < 0x8000 else (0x10000 - cb) // 4) + 6
            extra = body[pos:pos + size]
            pos += size
        entries.append((w & 0x3FFF, w, op, extra))
    entries.sort(key=lambda e: e[0])
    table = b''.join(struct.pack('<HI', w, op) for _, w, op, _ in entries)
    return table + b''.join(e[3] for e in entries)


def tables(data, pos, end, out):
    while pos + 8 <= end:
        pre, rtype, size = struct.unpack_from('<HHI', data, pos)
        body = data[pos + 8:pos + 8 + size]
        if pre & 0xF == 0xF:
            tables(data, pos + 8, min(pos + 8 + size, end), out)
        elif rtype == 0xF00B:
            out.append((pre, body))
        pos += 8 + size


def main():
    for path in sys.argv[1:]:
        data = olefile.OleFileIO(path).openstream('Workbook').read()
        for name, stream in escher_walker.streams(data):
            if name == 'group':
                continue
            found = []
            tables(bytes(stream), 0, len(stream), found)
            for pre, body in found:
                print('%04x %s %s' % (pre, body.hex() or '-', sorted_table(pre, body).hex() or '-'))


if __name__ == '__main__':
    main()
