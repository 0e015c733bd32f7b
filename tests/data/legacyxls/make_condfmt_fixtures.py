#!/usr/bin/python3
"""Makes lo_condfmt.xls, a LibreOffice .xls for the older engine's tests.

Run by hand (tests never run this):  /usr/bin/python3 make_condfmt_fixtures.py

openpyxl writes the workbook and LibreOffice converts it to .xls:
  sheet "My Data": numbers 1-10 in A1:A10, 2-20 in B, 10-1 in C, with a
                   colour scale on A1:A10, a data bar on B1:B10 and an icon
                   set on C1:C10 (LibreOffice writes each as a CONDFMT
                   followed by a bodiless record of id 0xFFFF), a cell rule
                   (greater than 5) on A1:A10, and a name "Local" local to
                   the sheet for A1:A3, used there in D1 (=SUM(Local));
  sheet "Summary": B14 =SUM('My Data'!Local), B15 =SUM(Total) with the
                   workbook name "Total" for 'My Data'!B1:B10.
"""

import os
import sys

from openpyxl import Workbook
from openpyxl.formatting.rule import CellIsRule, ColorScaleRule, DataBarRule, IconSetRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import save_as_xls  # noqa: E402


def main():
    wb = Workbook()
    data = wb.active
    data.title = 'My Data'
    for r in range(1, 11):
        data.cell(r, 1, r)
        data.cell(r, 2, r * 2)
        data.cell(r, 3, 11 - r)
    data.conditional_formatting.add('A1:A10', ColorScaleRule(start_type='min', start_color='FF0000',
                                                             end_type='max', end_color='00FF00'))
    data.conditional_formatting.add('B1:B10', DataBarRule(start_type='min', end_type='max', color='638EC6'))
    data.conditional_formatting.add('C1:C10', IconSetRule('3Arrows', 'percent', [0, 33, 67]))
    data.conditional_formatting.add('A1:A10', CellIsRule(operator='greaterThan', formula=['5'],
                                                         fill=PatternFill('solid', bgColor='FFFF00')))
    summary = wb.create_sheet('Summary')
    wb.defined_names.append(DefinedName('Local', localSheetId=0, attr_text="'My Data'!$A$1:$A$3"))
    wb.defined_names.append(DefinedName('Total', attr_text="'My Data'!$B$1:$B$10"))
    data['D1'] = '=SUM(Local)'
    summary['B14'] = "=SUM('My Data'!Local)"
    summary['B15'] = '=SUM(Total)'
    save_as_xls(wb, os.path.join(HERE, 'lo_condfmt.xls'))


if __name__ == '__main__':
    main()
