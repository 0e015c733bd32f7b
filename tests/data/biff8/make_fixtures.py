#!/usr/bin/python3
"""Makes the .xls fixtures of the record loader tests.

Run by hand (tests never run LibreOffice or gnumeric):  /usr/bin/python3 make_fixtures.py
(both come from `scripts/install-deps --fixtures`.)

  cjk_strings.xls   LibreOffice: cells holding long CJK texts (up to 12,000
                    characters), mixed Latin and CJK texts and plain ones, so
                    the shared string table runs over many CONTINUE records
                    and switches between 8- and 16-bit pieces.
  gnumeric.xls      gnumeric (ssconvert): the same kind of workbook written
                    by another BIFF8 writer, with two sheets.
  sst_5000.xls      LibreOffice: 5,000 distinct texts (CJK, Latin-1 and
                    mixed) in column A, and numbers beside them (whole, x.25,
                    two decimals, large, negative) that LibreOffice stores as
                    RK, MULRK and NUMBER records.

Give names (libreoffice, gnumeric, shared_strings) to make only some.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from openpyxl import Workbook

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import save_as_xls  # noqa: E402


def cjk(n, start=0x4E00):
    return ''.join(chr(start + (i * 7) % 0x2000) for i in range(n))


def fill(ws, rows):
    for r, values in enumerate(rows, start=1):
        for c, v in enumerate(values, start=1):
            ws.cell(row=r, column=c, value=v)


def rows():
    out = [
        ['plain', 'ascii ' * 50, 12.5],
        [cjk(12000), 'tail', 3],
        ['x' * 8000 + cjk(3000), cjk(10, 0x3041), 'é' * 9000],
        [cjk(4000, 0x3041) + 'latin' * 100, None, -7],
    ]
    out += [['row %d %s' % (i, cjk(i % 50)), i, i * 0.5] for i in range(300)]
    return out


def libreoffice_file():
    wb = Workbook()
    fill(wb.active, rows())
    save_as_xls(wb, os.path.join(HERE, 'cjk_strings.xls'))


def gnumeric_file():
    work = tempfile.mkdtemp()
    try:
        wb = Workbook()
        fill(wb.active, rows())
        second = wb.create_sheet('Second')
        fill(second, [[cjk(9000, 0xAC00)], ['second sheet', 1, 2]])
        source = os.path.join(work, 'source.xlsx')
        wb.save(source)
        subprocess.run(['ssconvert', '--export-type=Gnumeric_Excel:excel_biff8', source,
                        os.path.join(work, 'gnumeric.xls')],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        shutil.copy(os.path.join(work, 'gnumeric.xls'), os.path.join(HERE, 'gnumeric.xls'))
    finally:
        shutil.rmtree(work)


def shared_strings_rows():
    out = []
    for i in range(5000):
        kind = i % 4
        if kind == 0:
            text = 'Latin %d %s' % (i, ''.join(chr(0xC0 + (i * 3 + k) % 0x40) for k in range(i % 40)))
        elif kind == 1:
            text = cjk(1 + i % 60, 0x4E00 + i)
        elif kind == 2:
            text = 'mixed %d %s' % (i, cjk(i % 30, 0x3041 + i % 80))
        else:
            text = '%d \u00e9t\u00e9 \u00fc' % i + 'x' * (i % 300)
        out.append([text, i, i + 0.25, round(i * 1.01, 2), i * 1e9 + 0.5, -i * 3.5])
    return out


def shared_strings_file():
    wb = Workbook()
    fill(wb.active, shared_strings_rows())
    save_as_xls(wb, os.path.join(HERE, 'sst_5000.xls'))


MAKERS = {'libreoffice': libreoffice_file, 'gnumeric': gnumeric_file, 'shared_strings': shared_strings_file}

if __name__ == '__main__':
    for name in sys.argv[1:] or list(MAKERS):
        MAKERS[name]()
