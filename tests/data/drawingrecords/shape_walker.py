#!/usr/bin/python3
"""Lists the shapes of the sheet drawings of an .xls file, read on its own
from the Workbook stream (olefile and the stream joining of
escher_walker.py).

Usage: shape_walker.py FILE

One line per shape container (record type 0xF004), in file order:
  "SHEET SPID TYPE FLAGS ANCHOR OPTIONS"
SHEET is the drawing's line of escher_walker.py ("sheet N" without the
word), SPID and TYPE the shape id and shape type of the shape atom (FSP),
FLAGS its flags in hexadecimal, ANCHOR the client anchor as
"COL1,ROW1,COL2,ROW2" (offsets left out) or "-" without one, OPTIONS the
properties of the shape's property table (FOPT) as "ID=VALUE" joined by
",": the property id in hexadecimal without its blip and complex bits,
the value in hexadecimal; a complex property shows "c" and the length of
its data instead of the value.
"""

import os
import struct
import sys

import olefile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import escher_walker  # noqa: E402


def options(body, count):
    out = []
    for i in range(min(count, len(body) // 6)):
        pid, value = struct.unpack_from('<HI', body, 6 * i)
        if pid & 0x8000:
            out.append('%x=c%d' % (pid & 0x3FFF, value))
        else:
            out.append('%x=%x' % (pid & 0x3FFF, value))
    return ','.join(out)


def shape_line(sheet, data, pos, end):
    spid, stype, flags, anchor, opts = 0, 0, 0, '-', ''
    while pos + 8 <= end:
        pre, rtype, size = struct.unpack_from('<HHI', data, pos)
        body = data[pos + 8:min(pos + 8 + size, end)]
        if rtype == 0xF00A and len(body) >= 8:
            stype = pre >> 4
            spid, flags = struct.unpack_from('<II', body)
        elif rtype == 0xF00B:
            opts = options(body, pre >> 4)
        elif rtype == 0xF010 and len(body) >= 18:
            v = struct.unpack_from('<9H', body)
            anchor = '%d,%d,%d,%d' % (v[1], v[3], v[5], v[7])
        pos += 8 + size
    return '%s %d %d %x %s %s' % (sheet, spid, stype, flags, anchor, opts or '-')


def walk(sheet, data, pos, end, lines):
    while pos + 8 <= end:
        pre, rtype, size = struct.unpack_from('<HHI', data, pos)
        body_end = min(pos + 8 + size, end)
        if rtype == 0xF004:
            lines.append(shape_line(sheet, data, pos + 8, body_end))
        elif pre & 0xF == 0xF:
            walk(sheet, data, pos + 8, body_end, lines)
        pos += 8 + size


def main():
    data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
    for name, stream in escher_walker.streams(data):
        if not name.startswith('sheet '):
            continue
        lines = []
        walk(name[6:], bytes(stream), 0, len(stream), lines)
        for line in lines:
            print(line)


if __name__ == '__main__':
    main()
