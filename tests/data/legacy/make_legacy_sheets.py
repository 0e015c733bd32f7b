#!/usr/bin/python3
"""Writes the BIFF2, BIFF3 and BIFF4 worksheet fixtures from the published
record layouts, and keeps each only when xlrd reads it and LibreOffice and
gnumeric convert it to the same CSV (their outputs kept beside it as NAME.lo.csv
and NAME.gnumeric.csv; numbers compared to 10 digits, TRUE as 1).

  make_legacy_sheets.py [OUTDIR]     (default: the folder of this script)

Each sheet holds labels (one with a Windows-1252 letter), numbers, an integer
or RK number, a boolean, an error, a formula =B2+B3 with its cached result,
fonts (bold, italic, coloured), number formats (one custom "0.000"), cell XFs,
a column width, a Print_Area name and a user name, and a note.
"""

import csv
import os
import struct
import subprocess
import sys
import tempfile

import xlrd


def rec(rid, body):
    return struct.pack('<HH', rid, len(body)) + body


def s8(text, lenlen=1):
    raw = text.encode('cp1252')
    return struct.pack('<B' if lenlen == 1 else '<H', len(raw)) + raw


def ref(row, col):
    # A relative reference (value class) in the pre-BIFF8 form.
    return struct.pack('<BHB', 0x44, row | 0xC000, col)


def area_abs(r1, r2, c1, c2):
    return struct.pack('<BHHBB', 0x25, r1, r2, c1, c2)


FORMULA = ref(1, 1) + ref(2, 1) + b'\x03'           # =B2+B3
PRINT_AREA = area_abs(0, 4, 0, 2)                     # $A$1:$C$5
TOTAL = struct.pack('<BHB', 0x24, 1, 1)               # $B$2 (reference class)
NOTE_TEXT = 'Checked by hand'


def biff2():
    out = [rec(0x0009, struct.pack('<HH', 0x0002, 0x0010))]
    out.append(rec(0x0042, struct.pack('<H', 1252)))
    out.append(rec(0x0000, struct.pack('<HHHH', 0, 5, 0, 3)))
    # Fonts 0 (Arial 10), 1 (bold), 2 (italic red).
    out.append(rec(0x0031, struct.pack('<HH', 200, 0) + s8('Arial')))
    out.append(rec(0x0031, struct.pack('<HH', 200, 1) + s8('Arial')))
    out.append(rec(0x0031, struct.pack('<HH', 240, 2) + s8('Times New Roman')))
    out.append(rec(0x0045, struct.pack('<H', 10)))
    for f in ('General', '0', '0.00', '0.000'):
        out.append(rec(0x001E, s8(f)))
    # XFs: 0 plain, 1 bold, 2 format "0.000" italic, 3 format "0.00" right aligned.
    out.append(rec(0x0043, bytes([0, 0, 0x40, 0])))
    out.append(rec(0x0043, bytes([1, 0, 0x40, 0])))
    out.append(rec(0x0043, bytes([2, 0, 0x40 | 3, 0])))
    out.append(rec(0x0043, bytes([0, 0, 0x40 | 2, 3])))
    out.append(rec(0x0024, struct.pack('<BBH', 0, 0, 4000)))
    out.append(rec(0x0018, struct.pack('<BBBBB', 0, 0, 0, 10, len(PRINT_AREA)) + b'Print_Area' + PRINT_AREA +
                   bytes([len(PRINT_AREA)])))
    out.append(rec(0x0018, struct.pack('<BBBBB', 0, 0, 0, 5, len(TOTAL)) + b'Total' + TOTAL + bytes([len(TOTAL)])))

    def attr(xf):
        return bytes([xf, 0, 0])
    out.append(rec(0x0004, struct.pack('<HH', 0, 0) + attr(1) + s8('Name')))
    out.append(rec(0x0004, struct.pack('<HH', 0, 1) + attr(1) + s8('Value')))
    out.append(rec(0x0004, struct.pack('<HH', 1, 0) + attr(0) + s8('Alpha')))
    out.append(rec(0x0003, struct.pack('<HH', 1, 1) + attr(3) + struct.pack('<d', 1.5)))
    out.append(rec(0x0006, struct.pack('<HH', 1, 2) + attr(0) + struct.pack('<dBB', 43.5, 0, len(FORMULA)) +
                   FORMULA))
    out.append(rec(0x0004, struct.pack('<HH', 2, 0) + attr(0) + s8('Beta')))
    out.append(rec(0x0002, struct.pack('<HH', 2, 1) + attr(0) + struct.pack('<H', 42)))
    out.append(rec(0x0004, struct.pack('<HH', 3, 0) + attr(0) + s8('Gamma \u00e9')))
    out.append(rec(0x0003, struct.pack('<HH', 3, 1) + attr(2) + struct.pack('<d', 3.14159)))
    out.append(rec(0x0005, struct.pack('<HH', 4, 0) + attr(0) + bytes([1, 0])))
    out.append(rec(0x0005, struct.pack('<HH', 4, 1) + attr(0) + bytes([7, 1])))
    out.append(rec(0x001C, struct.pack('<HHH', 1, 0, len(NOTE_TEXT)) + NOTE_TEXT.encode('cp1252')))
    out.append(rec(0x000A, b''))
    return b''.join(out)


def biff34(version):
    bof_id = 0x0209 if version == 3 else 0x0409
    out = [rec(bof_id, struct.pack('<HHH', 0, 0x0010, 0))]
    out.append(rec(0x0042, struct.pack('<H', 1252)))
    out.append(rec(0x0225, struct.pack('<HH', 0, 255)))
    out.append(rec(0x0055, struct.pack('<H', 8)))
    out.append(rec(0x0200, struct.pack('<HHHHH', 0, 5, 0, 3, 0)))
    out.append(rec(0x0231, struct.pack('<HHH', 200, 0, 0x7FFF) + s8('Arial')))
    out.append(rec(0x0231, struct.pack('<HHH', 200, 1, 0x7FFF) + s8('Arial')))
    out.append(rec(0x0231, struct.pack('<HHH', 240, 2, 10) + s8('Times New Roman')))
    formats = ('General', '0', '0.00', '0.000')
    for i, f in enumerate(formats):
        if version == 3:
            out.append(rec(0x001E, s8(f)))
        else:
            out.append(rec(0x041E, struct.pack('<H', i) + s8(f)))

    def xf(font, fmt, halign, style=False):
        prot = 0x01 | (0x04 if style else 0)
        parent = 0xFFF if style else 0
        if version == 3:
            return rec(0x0243, struct.pack('<BBBBHHI', font, fmt, prot, 0xF8 if not style else 0,
                                           halign | (parent << 4), 0x0001 | (8 << 6) | (9 << 11), 0))
        return rec(0x0443, struct.pack('<BBHBBHI', font, fmt, prot | (parent << 4), halign | (2 << 4),
                                       0xF8 if not style else 0, 0x0001 | (8 << 6) | (9 << 11), 0))
    # Style XF 0, then cell XFs 1 plain, 2 bold, 3 "0.000" italic, 4 "0.00" right.
    out.append(xf(0, 0, 0, style=True))
    out.append(xf(0, 0, 0))
    out.append(xf(1, 0, 0))
    out.append(xf(2, 3, 0))
    out.append(xf(0, 2, 3))
    out.append(rec(0x0293, struct.pack('<HBB', 0x8000, 0, 0xFF)))
    out.append(rec(0x007D, struct.pack('<HHHHHH', 0, 0, 4000, 1, 0, 0)))
    out.append(rec(0x0218, struct.pack('<BBBBH', 0x20, 0, 0, 1, len(PRINT_AREA)) + b'\x06' + PRINT_AREA))
    out.append(rec(0x0218, struct.pack('<BBBBH', 0, 0, 0, 5, len(TOTAL)) + b'Total' + TOTAL))

    def head(r, c, x):
        return struct.pack('<HHH', r, c, x)
    out.append(rec(0x0204, head(0, 0, 2) + s8('Name', 2)))
    out.append(rec(0x0204, head(0, 1, 2) + s8('Value', 2)))
    out.append(rec(0x0204, head(1, 0, 1) + s8('Alpha', 2)))
    out.append(rec(0x0203, head(1, 1, 4) + struct.pack('<d', 1.5)))
    fid = 0x0206 if version == 3 else 0x0406
    out.append(rec(fid, head(1, 2, 1) + struct.pack('<dHH', 43.5, 0, len(FORMULA)) + FORMULA))
    out.append(rec(0x0204, head(2, 0, 1) + s8('Beta', 2)))
    out.append(rec(0x027E, head(2, 1, 1) + struct.pack('<I', (42 << 2) | 2)))
    out.append(rec(0x0204, head(3, 0, 1) + s8('Gamma \u00e9', 2)))
    out.append(rec(0x0203, head(3, 1, 3) + struct.pack('<d', 3.14159)))
    out.append(rec(0x0205, head(4, 0, 1) + bytes([1, 0])))
    out.append(rec(0x0205, head(4, 1, 1) + bytes([7, 1])))
    out.append(rec(0x001C, struct.pack('<HHH', 1, 0, len(NOTE_TEXT)) + NOTE_TEXT.encode('cp1252')))
    out.append(rec(0x023E, struct.pack('<HHHI', 0x00B6, 0, 0, 0)))
    out.append(rec(0x000A, b''))
    return b''.join(out)


def csv_of(tool, path, folder):
    target = os.path.join(folder, tool + '.csv')
    if tool == 'libreoffice':
        subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(folder, 'profile'), '--headless', '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false',
                        '--outdir', folder, path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        produced = os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + '.csv')
        os.replace(produced, target)
    else:
        subprocess.run(['ssconvert', path, target], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    with open(target, encoding='utf-8', errors='replace') as f:
        return [line.rstrip('\r\n') for line in f]


def normalised(lines):
    # The two tools differ in how they spell a value, not in the value:
    # numbers to 10 significant digits, TRUE and FALSE as 1 and 0.
    out = []
    for row in csv.reader(lines):
        cells = []
        for field in row:
            field = {'TRUE': '1', 'FALSE': '0'}.get(field, field)
            try:
                field = '%.10g' % float(field)
            except ValueError:
                pass
            cells.append(field)
        out.append(cells)
    return out


def main(outdir):
    for name, data, versions in (('biff2', biff2(), (20, 21)), ('biff3', biff34(3), (30,)),
                                 ('biff4', biff34(4), (40,))):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, name + '.xls')
            with open(path, 'wb') as f:
                f.write(data)
            book = xlrd.open_workbook(path, formatting_info=True)
            if book.biff_version not in versions:
                sys.exit('%s: xlrd reads BIFF %d' % (name, book.biff_version))
            lo = csv_of('libreoffice', path, folder)
            gn = csv_of('gnumeric', path, folder)
            if normalised(lo) != normalised(gn):
                sys.exit('%s: LibreOffice and gnumeric differ:\n%s\n---\n%s' % (name, lo, gn))
            with open(os.path.join(outdir, name + '.xls'), 'wb') as f:
                f.write(data)
            for tool, lines in (('lo', lo), ('gnumeric', gn)):
                with open(os.path.join(outdir, '%s.%s.csv' % (name, tool)), 'w', encoding='utf-8') as f:
                    f.write('\n'.join(lines) + '\n')
            print(name, 'BIFF', book.biff_version, 'kept')


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
