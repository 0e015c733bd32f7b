#!/usr/bin/python3
"""Dumps a compound file as python-olefile reads it, for the tests to compare.

usage: olefile_dump.py FILE OUTDIR

OUTDIR/index.txt holds a first line "header <sector size> <FAT sectors>
<DIFAT sectors>", a line "colours <0 or 1 for each entry olefile reached>" and
one line per stream "<n>\t<path>\t<size>", where the
path joins the names with "/" and writes characters below 0x20 and "\\" as
\\xNN. OUTDIR/<n>.bin holds the stream's bytes. Exits with 1 and the error on
stderr when olefile cannot open or read the file.
"""

import os
import sys

import olefile


def escape(name):
    return ''.join('\\x%02X' % ord(c) if ord(c) < 0x20 or c == '\\' else c for c in name)


def main():
    path, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    lines = ['header %d %d %d' % (ole.sectorsize, ole.num_fat_sectors, ole.num_difat_sectors),
             'colours ' + ''.join(str(d.color) for d in ole.direntries if d is not None)]
    for n, entry in enumerate(sorted(ole.listdir(streams=True, storages=False))):
        data = ole.openstream(entry).read()
        with open(os.path.join(out, '%d.bin' % n), 'wb') as f:
            f.write(data)
        lines.append('%d\t%s\t%d' % (n, '/'.join(escape(e) for e in entry), len(data)))
    with open(os.path.join(out, 'index.txt'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    try:
        main()
    except Exception as e:  # reported to the test
        sys.stderr.write('%s: %s\n' % (type(e).__name__, e))
        sys.exit(1)
