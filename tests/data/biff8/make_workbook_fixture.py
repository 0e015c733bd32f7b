#!/usr/bin/python3
"""Makes lo_workbook.xls, the fixture of the workbook load and save tests.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_workbook_fixture.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

  lo_workbook.xls   LibreOffice, three sheets:
                    "Texte": CJK, accented and mixed texts, one CJK text of
                    20,000 characters, dates, currency and percent formats,
                    merged cells, frozen panes, a note, filled-down formulas
                    (stored as one SHRFMLA) and an array formula;
                    "Verborgen": a hidden sheet with numbers and a text;
                    "Zahlen": numbers with column widths and row heights.
"""

import datetime
import os
import sys

from openpyxl import Workbook
from openpyxl.comments import Comment

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import save_as_xls  # noqa: E402


def cjk(n, start=0x4E00):
    return ''.join(chr(start + (i * 11) % 0x5000) for i in range(n))


def main():
    wb = Workbook()
    ws = wb.active
    ws.title = 'Texte'
    ws['A1'] = 'Grüße aus Köln – àéîõü ÆØÅ'
    ws['B1'] = '東京都渋谷区 ソウル 서울'
    ws['C1'] = 'mixed 中文 and ñ'
    ws['A2'] = cjk(20000)
    ws['A3'] = datetime.date(2024, 2, 29)
    ws['A3'].number_format = 'YYYY-MM-DD'
    ws['B3'] = datetime.datetime(1999, 12, 31, 23, 59, 30)
    ws['B3'].number_format = 'DD.MM.YYYY HH:MM:SS'
    ws['A4'] = 1234.5
    ws['A4'].number_format = '#,##0.00 [$€-407];[RED]-#,##0.00 [$€-407]'
    ws['B4'] = -99.99
    ws['B4'].number_format = '"$"#,##0.00_);("$"#,##0.00)'
    ws['C4'] = 0.125
    ws['C4'].number_format = '0.0%'
    ws['A5'] = 'merged'
    ws.merge_cells('A5:C6')
    ws['E1'] = 'note here'
    ws['E1'].comment = Comment('A note on E1', 'Dravix')
    for r in range(8, 28):
        ws.cell(row=r, column=1, value=r * 1.5)
        ws.cell(row=r, column=2, value='=A%d*2+1' % r)
    ws['C8'] = '=A8:A12*3'
    ws.formula_attributes['C8'] = {'t': 'array', 'ref': 'C8:C12'}
    ws.freeze_panes = 'B8'

    hidden = wb.create_sheet('Verborgen')
    hidden['A1'] = 42
    hidden['A2'] = 'versteckt'
    hidden.sheet_state = 'hidden'

    numbers = wb.create_sheet('Zahlen')
    for r in range(1, 41):
        for c in range(1, 6):
            numbers.cell(row=r, column=c, value=r * c + (0.5 if c % 2 else 0))
    numbers.column_dimensions['B'].width = 25
    numbers.row_dimensions[3].height = 30
    save_as_xls(wb, os.path.join(HERE, 'lo_workbook.xls'))


if __name__ == '__main__':
    main()
