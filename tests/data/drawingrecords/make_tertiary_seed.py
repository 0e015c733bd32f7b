#!/usr/bin/python3
"""Writes seeds of fuzz_escher_records, each a sheet drawing whose shape has
a property table followed by a tertiary table (0xF122) with a tooltip and a
metroBlob: seeds/tertiary_sheet.bin with the package metro_blob.py zips from
an xlsxwriter text box, seeds/tertiary_chart.bin and
seeds/tertiary_webext.bin with shape_packages.py's chart anchor and web
extension packages.

Run by hand:  /usr/bin/python3 make_tertiary_seed.py
"""

import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def atom(rtype, instance, body, version=0):
    return struct.pack('<HHI', version | (instance << 4), rtype, len(body)) + body


def write_seed(name, blob):
    tip = 'Open the page\0'.encode('utf-16-le')
    table = struct.pack('<HI', 0xC38D, len(tip)) + struct.pack('<HI', 0xC3A9, len(blob)) + tip + blob
    shape = atom(0xF004, 0, atom(0xF00A, 1, struct.pack('<II', 1025, 0xA00), 2) + atom(0xF00B, 0, b'', 3) +
                 atom(0xF122, 2, table, 3), 0xF)
    stream = atom(0xF002, 0, atom(0xF003, 0, shape, 0xF), 0xF)
    with open(os.path.join(HERE, 'seeds', name), 'wb') as f:
        f.write(bytes([1]) + struct.pack('<H', 8224) + stream)


def main():
    with tempfile.TemporaryDirectory() as folder:
        for script in ('metro_blob.py', 'shape_packages.py'):
            subprocess.run(['/usr/bin/python3', os.path.join(HERE, script), folder], check=True,
                           stdout=subprocess.DEVNULL)
        for seed, package in (('tertiary_sheet.bin', 'blob.zip'), ('tertiary_chart.bin', 'chart_one.zip'),
                              ('tertiary_webext.bin', 'webext.zip')):
            with open(os.path.join(folder, package), 'rb') as f:
                write_seed(seed, f.read())


if __name__ == '__main__':
    main()
