#!/usr/bin/python3
"""Makes fonts_formats.xls, the fixture of the FONT and FORMAT record tests.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_fixture.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

openpyxl writes a workbook whose cells use fonts in every style (bold, italic,
strike-out, outline-free), every underline kind, superscript and subscript,
several colours, sizes and names, and a set of custom number formats;
LibreOffice converts it to BIFF8. The tests read the FONT and FORMAT records of
its Workbook stream and compare them with xlrd's view of the same file.
"""

import os

from openpyxl import Workbook
from openpyxl.styles import Font

from lo_convert import save_as_xls

HERE = os.path.dirname(os.path.abspath(__file__))

FONTS = [
    dict(name='Arial', size=10),
    dict(name='Arial', size=12, bold=True),
    dict(name='Times New Roman', size=14, italic=True),
    dict(name='Courier New', size=9, strike=True),
    dict(name='Arial', size=11, underline='single'),
    dict(name='Arial', size=11, underline='double'),
    dict(name='Arial', size=11, underline='singleAccounting'),
    dict(name='Arial', size=11, underline='doubleAccounting'),
    dict(name='Arial', size=10, vertAlign='superscript'),
    dict(name='Arial', size=10, vertAlign='subscript'),
    dict(name='Verdana', size=16, bold=True, italic=True, color='FFFF0000'),
    dict(name='Georgia', size=8, color='FF0000FF'),
    dict(name='Tahoma', size=20, color='FF00FF00', underline='single', bold=True),
    dict(name='Liberation Sans', size=10.5, color='FF808000'),
    dict(name='Arial', size=10, bold=True, italic=True, strike=True, underline='double',
         vertAlign='superscript', color='FF800080'),
]

FORMATS = [
    '0.000', '#,##0.0000', '0.0%', '"Total: "0', 'yyyy-mm-dd', 'dd/mm/yyyy hh:mm:ss',
    '[Red]0.00;[Blue]-0.00', '#,##0 "kg"', '0.00E+000', '# ???/???', '[h]:mm', '@" units"',
    '_-* #,##0.00_-;-* #,##0.00_-;_-* "-"??_-;_-@_-', '\u20ac #,##0.00',
]


def main():
    wb = Workbook()
    ws = wb.active
    for row, spec in enumerate(FONTS, start=1):
        cell = ws.cell(row=row, column=1, value='font %d' % row)
        cell.font = Font(**spec)
    for row, fmt in enumerate(FORMATS, start=1):
        cell = ws.cell(row=row, column=2, value=1234.5678 * row)
        cell.number_format = fmt
    save_as_xls(wb, os.path.join(HERE, 'fonts_formats.xls'))


if __name__ == '__main__':
    main()
