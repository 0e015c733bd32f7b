#!/usr/bin/python3
"""Writes the seeds of fuzz_txo_records into txo_seeds/: every TXO record of
the fixtures (drawings.xls, controls.xls) with its CONTINUE records, and a
few damaged ones. A seed is pieces of a 2-byte length and that many bytes:
the TXO body first, then its CONTINUE records.

Run by hand after the fixtures:  /usr/bin/python3 make_txo_seeds.py
"""

import os
import struct

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = ('drawings.xls', 'controls.xls')


def pieces(*bodies):
    return b''.join(struct.pack('<H', len(b)) + b for b in bodies)


def txo_runs(path):
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos = 0
    run = None
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        if rid == 0x01B6:
            if run:
                yield run
            run = [body]
        elif rid == 0x003C and run is not None:
            run.append(body)
        elif run is not None:
            yield run
            run = None
        pos += 4 + size
    if run:
        yield run


def main():
    out = os.path.join(HERE, 'txo_seeds')
    os.makedirs(out, exist_ok=True)
    n = 0
    for fixture in FIXTURES:
        for run in txo_runs(os.path.join(HERE, fixture)):
            with open(os.path.join(out, 'fixture%02d.bin' % n), 'wb') as f:
                f.write(pieces(*run))
            n += 1
    head = bytes.fromhex('1202 0000 000000000000')
    damaged = {
        # 1,000 characters claimed, three there.
        'text_short.bin': pieces(head + struct.pack('<HHHH', 1000, 16, 0, 0), b'\x00abc', bytes(16)),
        # Runs claimed far beyond what follows; a wide text cut in a character.
        'runs_long.bin': pieces(head + struct.pack('<HHHH', 2, 0xFFF8, 0, 0), b'\x01a\x00b', bytes(12)),
        # A link formula whose length runs past the record.
        'formula_cut.bin': pieces(head + struct.pack('<HHHHH', 0, 0, 0, 40, 5) + b'\x24\x01'),
        # Shorter than the fixed fields.
        'short.bin': pieces(b'\x12\x02\x00'),
        # Text, runs and Escher data left over.
        'trailing.bin': pieces(head + struct.pack('<HHHH', 2, 16, 0, 0), b'\x00ab', bytes(8) + b'\x02' + bytes(7),
                               bytes.fromhex('0f0004f000000000')),
    }
    for name, content in damaged.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(content)


if __name__ == '__main__':
    main()
