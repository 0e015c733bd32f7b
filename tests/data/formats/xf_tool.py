#!/usr/bin/python3
"""Independent helpers of the XF record tests, written from the file format.

  xf_tool.py xfext INDEX [bad]   prints the body of an XFEXT record (hex) for XF
                                 file INDEX with one property of each kind; with
                                 "bad" its gradient has a stop at 1.5
  xf_tool.py crc FILE            reads a stream of BIFF8 records and prints the CRC
                                 of its XF bodies and the CRC its XFCRC record holds
"""

import struct
import sys


def full_color(kind, value, tint):
    # xclrType, tint as a signed 16-bit fraction of 32767, value, 8 zero bytes
    return struct.pack('<HhI', kind, tint, value) + bytes(8)


def prop(kind, data):
    return struct.pack('<HH', kind, len(data) + 4) + data


def rgb(r, g, b):
    return r | g << 8 | b << 16 | 0xFF << 24


def xfext(index, bad):
    stops = [(2, rgb(0x10, 0x20, 0x30), 0.0, 0.0), (3, 4, 1.5 if bad else 1.0, -0.25)]
    gradient = struct.pack('<I5dI', 0, 45.0, 0, 0, 0, 0, len(stops))
    for kind, value, position, tint in stops:
        gradient += struct.pack('<HIdd', kind, value, position, tint)
    props = [
        prop(4, full_color(2, rgb(0x12, 0x34, 0x56), 0)),
        prop(5, full_color(3, 5, -16384)),
        prop(6, gradient),
        prop(7, full_color(2, rgb(0xAA, 0xBB, 0xCC), 8000)),
        prop(8, full_color(3, 1, 0)),
        prop(9, full_color(2, rgb(1, 2, 3), 0)),
        prop(10, full_color(3, 9, 32767)),
        prop(11, full_color(2, rgb(9, 8, 7), -32767)),
        prop(13, full_color(3, 1, 0)),
        prop(14, bytes([1])),
        prop(15, struct.pack('<H', 20)),
    ]
    body = struct.pack('<H12xHHH', 0x087D, index, 0, len(props)) + b''.join(props)
    return body.hex()


def crc_table():
    table = []
    for i in range(256):
        v = i << 24
        for _ in range(8):
            v = ((v << 1) ^ 0xAF) if v & 0x80000000 else v << 1
            v &= 0xFFFFFFFF
        table.append(v & 0xFFFF)
    return table


def crc(path):
    data = open(path, 'rb').read()
    table = crc_table()
    value, stored, pos = 0, None, 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        if rid == 0x00E0:
            for b in body:
                value = (table[((value >> 24) ^ b) & 0xFF] ^ (value << 8)) & 0xFFFFFFFF
        elif rid == 0x087C:
            stored = struct.unpack_from('<I', body, 16)[0]
        pos += 4 + size
    return '%d %d' % (value, -1 if stored is None else stored)


def main():
    if sys.argv[1] == 'xfext':
        print(xfext(int(sys.argv[2]), len(sys.argv) > 3 and sys.argv[3] == 'bad'))
    else:
        print(crc(sys.argv[2]))


if __name__ == '__main__':
    main()
