#!/usr/bin/python3
"""Makes shared_formulas.xls, the fixture of the formula record tests.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_formula_fixture.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

  shared_formulas.xls   LibreOffice: A1:A3 hold 1, 2, 3; B1:B3 the filled-down
                        =A1+1, =A2+1, =A3+1, which LibreOffice stores as one
                        SHRFMLA; C1:C3 the array formula {=A1:A3*2} (ARRAY
                        after the FORMULA of C1); D1 ="abc"&A1, whose text
                        result follows in a STRING record.
"""

import os
import sys

from openpyxl import Workbook

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import save_as_xls  # noqa: E402


def main():
    wb = Workbook()
    ws = wb.active
    for r in range(1, 4):
        ws.cell(row=r, column=1, value=r)
        ws.cell(row=r, column=2, value='=A%d+1' % r)
    ws['C1'] = '=A1:A3*2'
    ws.formula_attributes['C1'] = {'t': 'array', 'ref': 'C1:C3'}
    ws['D1'] = '="abc"&A1'
    save_as_xls(wb, os.path.join(HERE, 'shared_formulas.xls'))


if __name__ == '__main__':
    main()
