#!/usr/bin/python3
"""Makes cell_formats.xls, the fixture of the XF record tests.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_xf_fixture.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

openpyxl writes cells with borders of every line style and several colours,
pattern fills, alignments (horizontal, vertical, wrap, shrink, indent,
rotation), protection flags, number formats and a few named styles;
LibreOffice converts the workbook to BIFF8.
"""

import os

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, NamedStyle, PatternFill, Protection, Side

from lo_convert import save_as_xls

HERE = os.path.dirname(os.path.abspath(__file__))

LINES = ['thin', 'medium', 'dashed', 'dotted', 'thick', 'double', 'hair', 'mediumDashed',
         'dashDot', 'mediumDashDot', 'dashDotDot', 'mediumDashDotDot', 'slantDashDot']
COLOURS = ['FF000000', 'FFFF0000', 'FF00FF00', 'FF0000FF', 'FF808080', 'FF800080']
PATTERNS = ['solid', 'darkGray', 'mediumGray', 'lightGray', 'gray125', 'gray0625', 'darkHorizontal',
            'darkVertical', 'darkDown', 'darkUp', 'darkGrid', 'darkTrellis', 'lightHorizontal',
            'lightVertical', 'lightDown', 'lightUp', 'lightGrid', 'lightTrellis']


def main():
    wb = Workbook()
    ws = wb.active
    row = 1
    for i, line in enumerate(LINES):
        side = Side(style=line, color=COLOURS[i % len(COLOURS)])
        ws.cell(row=row, column=1, value=line).border = Border(left=side, right=side, top=side, bottom=side)
        row += 1
    for i, pattern in enumerate(PATTERNS):
        cell = ws.cell(row=row, column=1, value=pattern)
        cell.fill = PatternFill(patternType=pattern, fgColor=COLOURS[i % len(COLOURS)],
                                bgColor=COLOURS[(i + 1) % len(COLOURS)])
        row += 1
    alignments = [
        Alignment(horizontal='left', vertical='top'), Alignment(horizontal='center', vertical='center'),
        Alignment(horizontal='right', vertical='bottom', wrap_text=True),
        Alignment(horizontal='justify', vertical='justify'), Alignment(horizontal='fill'),
        Alignment(horizontal='centerContinuous'), Alignment(horizontal='distributed', vertical='distributed'),
        Alignment(shrink_to_fit=True), Alignment(horizontal='left', indent=3),
        Alignment(text_rotation=45), Alignment(text_rotation=135), Alignment(text_rotation=255),
    ]
    for a in alignments:
        ws.cell(row=row, column=1, value='aligned').alignment = a
        row += 1
    for locked in (True, False):
        for hidden in (True, False):
            ws.cell(row=row, column=1, value='p').protection = Protection(locked=locked, hidden=hidden)
            row += 1
    for fmt in ['0.000', '#,##0.00', 'yyyy-mm-dd']:
        ws.cell(row=row, column=1, value=1.5).number_format = fmt
        row += 1
    for name, colour in [('Own style', 'FF0000FF'), ('Other style', 'FF00FF00')]:
        style = NamedStyle(name=name)
        style.font = Font(bold=True, color=colour)
        style.fill = PatternFill(patternType='solid', fgColor='FFFFFF00')
        wb.add_named_style(style)
        ws.cell(row=row, column=1, value=name).style = name
        row += 1
    ws.cell(row=row, column=1, value='diag').border = Border(
        diagonal=Side(style='thin', color='FFFF0000'), diagonalUp=True, diagonalDown=True)
    save_as_xls(wb, os.path.join(HERE, 'cell_formats.xls'))


if __name__ == '__main__':
    main()
