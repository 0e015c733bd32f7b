#!/usr/bin/python3
"""Writes the seeds of fuzz_escher_records into seeds/: the drawing groups
and the first sheet drawings of the fixtures (read with escher_walker.py),
each as the fuzz input: a kind byte, the first record's length and the
record stream.

Run by hand after make_fixtures.py:  /usr/bin/python3 make_seeds.py
"""

import os
import struct

import sys

import olefile

sys.dont_write_bytecode = True
import escher_walker  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    out = os.path.join(HERE, 'seeds')
    os.makedirs(out, exist_ok=True)
    for name in ('drawings', 'many_shapes'):
        data = olefile.OleFileIO(os.path.join(HERE, name + '.xls')).openstream('Workbook').read()
        streams = escher_walker.streams(data)
        group = bytes(streams[0][1])
        sheet = bytes(streams[1][1])
        seeds = {
            'group': bytes([0]) + struct.pack('<H', 8224) + group,
            'group_continue': bytes([4]) + struct.pack('<H', 8224) + group,
            'group_split_header': bytes([0]) + struct.pack('<H', 40 + 4) + group,
            'sheet': bytes([1]) + struct.pack('<H', 8224) + sheet[:20000],
            'header_pictures': bytes([2]) + struct.pack('<H', 8224) + bytes(14) + group[:8000],
        }
        for kind, seed in seeds.items():
            with open(os.path.join(out, '%s_%s.bin' % (name, kind)), 'wb') as f:
                f.write(seed)
    # Hostile streams: a 20-byte group whose container and atom claim 2 GB,
    # and containers nested 20,000 deep.
    claim = struct.pack('<HHI', 0xF, 0xF000, 0x7FFFFFF0) + struct.pack('<HHI', 0, 0xF1FF, 0x7FFFFFE0) + bytes(4)
    deep = b''
    for depth in range(20000):
        deep = struct.pack('<HHI', 0xF, 0xF003, 0x7FFFFFF0)[:8] + deep
    hostile = {
        'claim_2gb': bytes([0]) + struct.pack('<H', 20) + claim,
        'nested': bytes([1]) + struct.pack('<H', 8224) + deep,
    }
    for kind, seed in hostile.items():
        with open(os.path.join(out, kind + '.bin'), 'wb') as f:
            f.write(seed)
    # Shape property tables: the gradient rectangle's sheet drawing, and a
    # shape whose table repeats a property, holds an array sized by its
    # header and a picture reference into a group of the same stream.
    data = olefile.OleFileIO(os.path.join(HERE, 'gradient.xls')).openstream('Workbook').read()
    sheet = bytes(escher_walker.streams(data)[1][1])

    def atom(rtype, instance, body, version=0):
        return struct.pack('<HHI', version | (instance << 4), rtype, len(body)) + body

    array = struct.pack('<HHH', 2, 2, 0xFFF0) + bytes(range(8))
    table = (struct.pack('<HI', 0x0181, 1) + struct.pack('<HI', 0x0181, 2) + struct.pack('<HI', 0x8145, 8) +
             struct.pack('<HI', 0x4104, 1) + array)
    picture = atom(0xF007, 6, bytes([6, 6]) + bytes(16) + struct.pack('<HIIIBBBB', 0xFF, 0, 1, 0, 0, 0, 0, 0))
    store = atom(0xF001, 1, picture, 0xF)
    shape = atom(0xF004, 0, atom(0xF00A, 1, struct.pack('<II', 1025, 0xA00), 2) + atom(0xF00B, 4, table, 3), 0xF)
    # The sheet drawing of the shapes fixture: lines with arrowheads and a
    # shape hyperlink.
    shapes = olefile.OleFileIO(os.path.join(HERE, 'shapes.xls')).openstream('Workbook').read()
    shapes_sheet = bytes(escher_walker.streams(shapes)[1][1])
    tables = {
        'gradient_sheet': bytes([1]) + struct.pack('<H', 8224) + sheet,
        'shapes_sheet': bytes([1]) + struct.pack('<H', 8224) + shapes_sheet,
        'opt_repeated': bytes([0]) + struct.pack('<H', 8224) + atom(0xF000, 0, store + shape, 0xF),
    }
    for kind, seed in tables.items():
        with open(os.path.join(out, kind + '.bin'), 'wb') as f:
            f.write(seed)


if __name__ == '__main__':
    main()
