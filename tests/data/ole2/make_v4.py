#!/usr/bin/python3
"""Writes v4.cfb: a compound file of major version 4 (4096-byte sectors),
laid out by hand after [MS-CFB], which no installed program writes.

  /Small          100 bytes (mini stream)
  /Sub/Inner       70 bytes (mini stream)
  /Workbook      9000 bytes (three sectors)

usage: make_v4.py [OUTPUT]   (default: v4.cfb beside this script)
"""

import os
import struct
import sys

SECTOR = 4096
FREESECT, ENDOFCHAIN, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def pattern(size, seed):
    return bytes((i * 7 + seed) & 0xFF for i in range(size))


def entry(name, kind, left=NOSTREAM, right=NOSTREAM, child=NOSTREAM, start=0, size=0):
    raw = name.encode('utf-16-le') + b'\0\0'
    return (raw.ljust(64, b'\0') + struct.pack('<HBB3I', len(raw), kind, 1, left, right, child)
            + b'\0' * 36 + struct.pack('<IQ', start, size))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'v4.cfb')
    small, inner, workbook = pattern(100, 1), pattern(70, 2), pattern(9000, 3)
    # Sectors: 0 FAT, 1 directory, 2 mini FAT, 3 mini stream, 4-6 Workbook.
    fat = [FATSECT, ENDOFCHAIN, ENDOFCHAIN, ENDOFCHAIN, 5, 6, ENDOFCHAIN]
    minifat = [1, ENDOFCHAIN, 3, ENDOFCHAIN]
    ministream = small.ljust(128, b'\0') + inner.ljust(128, b'\0')
    directory = b''.join([
        entry('Root Entry', 5, child=1, start=3, size=len(ministream)),
        entry('Small', 2, left=2, right=3, start=0, size=len(small)),
        entry('Sub', 1, child=4),
        entry('Workbook', 2, start=4, size=len(workbook)),
        entry('Inner', 2, start=2, size=len(inner)),
    ])
    empty = b'\0' * 68 + struct.pack('<3I', NOSTREAM, NOSTREAM, NOSTREAM) + b'\0' * 48

    header = (bytes.fromhex('D0CF11E0A1B11AE1') + b'\0' * 16
              + struct.pack('<HHHHH', 0x3E, 4, 0xFFFE, 12, 6) + b'\0' * 6
              + struct.pack('<IIIIIIIII', 1, 1, 1, 0, 4096, 2, 1, ENDOFCHAIN, 0)
              + struct.pack('<I', 0) + struct.pack('<I', FREESECT) * 108)

    def sector(data, fill=b'\0'):
        assert len(data) <= SECTOR
        return data + fill * (SECTOR - len(data))

    with open(out, 'wb') as f:
        f.write(sector(header))
        f.write(sector(b''.join(struct.pack('<I', v) for v in fat), b'\xff'))
        f.write(directory + empty * (SECTOR // 128 - 5))
        f.write(sector(b''.join(struct.pack('<I', v) for v in minifat), b'\xff'))
        f.write(sector(ministream))
        f.write(workbook + b'\0' * (3 * SECTOR - len(workbook)))


if __name__ == '__main__':
    main()
