#!/usr/bin/python3
"""Writes into the folder given the packages of the conditional formats and
validations that only the Office 2009 (x14) form of a sheet can hold:

- bar.xlsx (xlsxwriter): a 2010 data bar over Sheet1!A1:A10 (values -5 to
  4) with a red negative colour and the axis in the middle, in both forms
  under one id (its x14 thresholds are autoMin and autoMax); a list
  validation on B1:B3 whose source is Sheet2!$A$1:$A$5.
- rules.xlsx (openpyxl, then zipfile): on Sheet1, in the main form, a
  "5Quarters" icon set over E2:E9 and a cellIs rule (equal 7) over F2:F9
  whose differential format holds a fill, an alignment (horizontal center)
  and a protection (locked 0); in the x14 form a "3Stars" icon set over
  C2:C9 and a cellIs rule over D2:D9 whose operand is =Sheet2!$A$1 (7),
  with an inline fill. D5 and F5 hold 7.
- badcfvo.xlsx: a colour scale with a threshold of an unknown type.

Copies of bar.xlsx and rules.xlsx are committed as extension_bar.xlsx and
extension_rules.xlsx, seeds of the xlsx_workbook fuzz target."""

import os
import sys
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.formatting.rule import IconSetRule, Rule
from openpyxl.styles import Alignment, PatternFill, Protection
from openpyxl.styles.differential import DifferentialStyle

X14 = 'http://schemas.microsoft.com/office/spreadsheetml/2009/9/main'
XM = 'http://schemas.microsoft.com/office/excel/2006/main'

EXT_LIST = (
    '<extLst>'
    '<ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}" xmlns:x14="' + X14 + '"><x14:conditionalFormattings>'
    '<x14:conditionalFormatting xmlns:xm="' + XM + '">'
    '<x14:cfRule type="iconSet" priority="3" id="{6B3F2D1A-0C4E-4A55-9E21-7D0C5B1A0011}">'
    '<x14:iconSet iconSet="3Stars"><x14:cfvo type="percent"><xm:f>0</xm:f></x14:cfvo>'
    '<x14:cfvo type="percent"><xm:f>33</xm:f></x14:cfvo><x14:cfvo type="percent"><xm:f>67</xm:f></x14:cfvo>'
    '</x14:iconSet></x14:cfRule><xm:sqref>C2:C9</xm:sqref></x14:conditionalFormatting>'
    '<x14:conditionalFormatting xmlns:xm="' + XM + '">'
    '<x14:cfRule type="cellIs" priority="4" operator="equal" id="{6B3F2D1A-0C4E-4A55-9E21-7D0C5B1A0012}">'
    '<xm:f>Sheet2!$A$1</xm:f><x14:dxf><fill><patternFill><bgColor rgb="FF00B050"/></patternFill></fill>'
    '</x14:dxf></x14:cfRule><xm:sqref>D2:D9</xm:sqref></x14:conditionalFormatting>'
    '</x14:conditionalFormattings></ext></extLst>')

BAD_CF = ('<conditionalFormatting sqref="A1:A3"><cfRule type="colorScale" priority="1"><colorScale>'
          '<cfvo type="min"/><cfvo type="bogus"/><color rgb="FFF8696B"/><color rgb="FF63BE7B"/>'
          '</colorScale></cfRule></conditionalFormatting>')


def patch(path, sheet_edit):
    with zipfile.ZipFile(path) as source:
        items = [(info, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as target:
        for info, content in items:
            if info.filename == 'xl/worksheets/sheet1.xml':
                content = sheet_edit(content.decode()).encode()
            target.writestr(info, content)


def bar(folder):
    book = xlsxwriter.Workbook(os.path.join(folder, 'bar.xlsx'))
    sheet = book.add_worksheet()
    for i in range(10):
        sheet.write(i, 0, i - 5)
    sheet.conditional_format('A1:A10', {'type': 'data_bar', 'data_bar_2010': True,
                                        'bar_negative_color': '#FF0000', 'bar_axis_position': 'middle'})
    sheet.data_validation('B1:B3', {'validate': 'list', 'source': '=Sheet2!$A$1:$A$5'})
    items = book.add_worksheet()
    for i in range(5):
        items.write(i, 0, 'item%d' % i)
    book.close()


def rules(folder):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Sheet1'
    for r in range(2, 10):
        for c in range(2, 7):
            sheet.cell(r, c, r + c - 2)
    sheet['D5'] = 7
    sheet['F5'] = 7
    sheet['F6'] = 3
    book.create_sheet('Sheet2')['A1'] = 7
    sheet.conditional_formatting.add('E2:E9', IconSetRule('5Quarters', 'percent', [0, 20, 40, 60, 80]))
    style = DifferentialStyle(fill=PatternFill(bgColor='FFFFC7CE', fill_type='solid'),
                              alignment=Alignment(horizontal='center'), protection=Protection(locked=False))
    sheet.conditional_formatting.add('F2:F9', Rule(type='cellIs', operator='equal', formula=['7'], dxf=style))
    path = os.path.join(folder, 'rules.xlsx')
    book.save(path)
    patch(path, lambda text: text.replace('</worksheet>', EXT_LIST + '</worksheet>'))


def bad_cfvo(folder):
    book = openpyxl.Workbook()
    book.active['A1'] = 1
    path = os.path.join(folder, 'badcfvo.xlsx')
    book.save(path)
    patch(path, lambda text: text.replace('<pageMargins', BAD_CF + '<pageMargins', 1))


def main():
    folder = sys.argv[1]
    bar(folder)
    rules(folder)
    bad_cfvo(folder)


if __name__ == '__main__':
    main()
