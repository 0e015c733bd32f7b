#!/usr/bin/python3
"""Counts the objects and pictures of each sheet drawing of an .xls file, read
on its own (olefile and the drawing walker of this folder).

Usage: picture_counts.py FILE

One line per sheet drawing: "sheet N objects=X images=Y". Objects are the
shapes and groups directly under the drawing's top group, the group's own
shape left out; pictures are the shapes whose property table refers to a
picture of the blip store (a blip property with a position above 0).
"""

import os
import struct
import sys

import olefile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import escher_walker  # noqa: E402


def children(data, pos, end):
    while pos + 8 <= end:
        pre, rtype, size = struct.unpack_from('<HHI', data, pos)
        body_end = min(pos + 8 + size, end)
        yield pre, rtype, pos + 8, body_end
        pos = pos + 8 + size


def refers_to_blip(pre, data, start, end):
    for i in range(pre >> 4):
        if start + 6 * i + 6 > end:
            break
        w, op = struct.unpack_from('<HI', data, start + 6 * i)
        if w & 0x8000 == 0 and w & 0x4000 and op > 0 and op < 0x80000000:
            return True
    return False


def count_pictures(data, start, end):
    n = 0
    for pre, rtype, s, e in children(data, start, end):
        if pre & 0xF == 0xF:
            n += count_pictures(data, s, e)
        elif rtype == 0xF00B and refers_to_blip(pre, data, s, e):
            n += 1
    return n


def main():
    data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
    for name, stream in escher_walker.streams(data):
        if name == 'group':
            continue
        stream = bytes(stream)
        objects = 0
        for _, rtype, s, e in children(stream, 0, len(stream)):
            if rtype != 0xF002:
                continue
            for _, t, s2, e2 in children(stream, s, e):
                if t == 0xF003:
                    objects += len(list(children(stream, s2, e2))) - 1
        print('%s objects=%d images=%d' % (name, objects, count_pictures(stream, 0, len(stream))))


if __name__ == '__main__':
    main()
