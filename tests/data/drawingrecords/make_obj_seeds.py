#!/usr/bin/python3
"""Writes the seeds of fuzz_obj_records into obj_seeds/: one OBJ record body
of each kind of object found in the fixtures (controls.xls, drawings.xls,
../biff8/lo_features.xls, ../ole2/embedded.xls), and a few damaged ones.

Run by hand after the fixtures:  /usr/bin/python3 make_obj_seeds.py
"""

import os
import struct

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = ('controls.xls', 'drawings.xls', '../biff8/lo_features.xls', '../ole2/embedded.xls')


def bodies(path):
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos = 0
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        if rid == 0x005D:
            yield data[pos + 4:pos + 4 + size]
        pos += 4 + size


def main():
    out = os.path.join(HERE, 'obj_seeds')
    os.makedirs(out, exist_ok=True)
    seen = set()
    for fixture in FIXTURES:
        for body in bodies(os.path.join(HERE, fixture)):
            ot = struct.unpack_from('<H', body, 4)[0]
            if ot in seen:
                continue
            seen.add(ot)
            with open(os.path.join(out, 'ot%02d.bin' % ot), 'wb') as f:
                f.write(body)
    cmo = bytes.fromhex('150012000800010011600000000000000000000000000000')
    damaged = {
        'cb_past_end.bin': cmo + bytes.fromhex('07000900ffff'),
        'key_past_end.bin': cmo + bytes.fromhex('080002001000 09000400 0000 ffffff7f'),
        'formula_cut.bin': cmo + bytes.fromhex('04000a00 0300 00000000'),
    }
    for name, body in damaged.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(body)


if __name__ == '__main__':
    main()
