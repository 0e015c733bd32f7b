#!/usr/bin/python3
"""Makes lo_sheetcopy.xls, the source of the whole-sheet copy tests: a sheet
"Source" with numbers, texts and formulas, two merged blocks (A1:B1 and
C3:D4), a list validation on E2:E5, a conditional format on A5:A8 and
custom default sizes (rows 20 points, columns 14 characters); a second
sheet "Other" that the formulas refer to. openpyxl writes it, LibreOffice
turns it into BIFF8.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_fixtures.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)
"""

import os
import sys

from openpyxl import Workbook
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Font, PatternFill
from openpyxl.worksheet.datavalidation import DataValidation

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import save_as_xls  # noqa: E402


def main():
    wb = Workbook()
    ws = wb.active
    ws.title = 'Source'
    ws['A1'] = 'Merged title'
    ws['A1'].font = Font(bold=True, name='Times New Roman')
    ws.merge_cells('A1:B1')
    ws['C3'] = 'block'
    ws.merge_cells('C3:D4')
    for r in range(5, 9):
        ws.cell(row=r, column=1, value=r)
        ws.cell(row=r, column=2, value='=A%d*2+Other!A1' % r)
    ws['E1'] = 'choice'
    dv = DataValidation(type='list', formula1='"red,green,blue"', allow_blank=True)
    dv.add('E2:E5')
    ws.add_data_validation(dv)
    ws.conditional_formatting.add(
        'A5:A8', CellIsRule(operator='greaterThan', formula=['6'], fill=PatternFill('solid', start_color='FFFF00')))
    ws.sheet_format.defaultRowHeight = 20
    ws.sheet_format.customHeight = True
    ws.sheet_format.defaultColWidth = 14
    other = wb.create_sheet('Other')
    other['A1'] = 100
    save_as_xls(wb, os.path.join(HERE, 'lo_sheetcopy.xls'))


if __name__ == '__main__':
    main()
