#!/usr/bin/python3
"""Makes the .xls fixtures of the merged-area and hyperlink tests.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_fixtures.py

  lo_ranges.xls     LibreOffice: 700 merged areas (two MERGECELLS records)
                    and links of every kind (web address with a tooltip, a
                    file, a place in the workbook) on the first sheet, a
                    second sheet with one merged area.
  xlwt_merged.xls   xlwt: merged areas of several shapes and a few cells.
"""

import os
import sys

import xlwt
from openpyxl import Workbook
from openpyxl.worksheet.hyperlink import Hyperlink

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import save_as_xls  # noqa: E402


def libreoffice():
    wb = Workbook()
    ws = wb.active
    ws.title = 'Links'
    for i in range(700):
        row = 20 + 2 * i
        ws.cell(row=row, column=1, value='area %d' % i)
        ws.merge_cells(start_row=row, start_column=1, end_row=row, end_column=2 + i % 3)
    ws['A1'] = 'web'
    ws['A1'].hyperlink = Hyperlink(ref='A1', target='https://example.com/dravix', tooltip='Opens the page')
    ws['A3'] = 'file'
    ws['A3'].hyperlink = '../data/book.xls'
    ws['B5'] = 'place'
    ws['B5'].hyperlink = Hyperlink(ref='B5', location="'Other'!A1", display='to Other')
    ws['C7'] = 'mail'
    ws['C7'].hyperlink = 'mailto:someone@example.com'
    other = wb.create_sheet('Other')
    other['A1'] = 'merged'
    other.merge_cells('A1:C2')
    save_as_xls(wb, os.path.join(HERE, 'lo_ranges.xls'))


def xlwt_book():
    wb = xlwt.Workbook()
    ws = wb.add_sheet('Merged')
    ws.write_merge(0, 1, 0, 2, 'block')
    ws.write_merge(3, 3, 0, 5, 'row')
    ws.write_merge(5, 9, 1, 1, 'column')
    ws.write_merge(12, 14, 3, 4, 'square')
    ws.write(20, 0, 'after')
    wb.save(os.path.join(HERE, 'xlwt_merged.xls'))


if __name__ == '__main__':
    libreoffice()
    xlwt_book()
