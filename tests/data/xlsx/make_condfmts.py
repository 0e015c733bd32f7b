#!/usr/bin/python3
"""Writes condfmts.xlsx into the folder given: a sheet with conditional
formats of every kind the xlsx reading and writing tests compare with
openpyxl (tests/data/xlsx/dump_xlsx_condfmts.py), each with its own
differential format, a sheet autofilter, and an extension list holding rules
that only the x14 form can hold (added to the sheet part with zipfile, as
openpyxl does not write them): a text rule whose operand is a reference, with
its format inline, and an expression on another sheet, whose formulas count
from the top-left cell of the ranges named after the rules. Colour scales,
data bars and icon sets are there in the main form."""

import os
import sys
import zipfile

import openpyxl
from openpyxl.formatting.rule import CellIsRule, ColorScaleRule, DataBarRule, FormulaRule, IconSetRule, Rule
from openpyxl.styles import Border, Font, PatternFill, Side
from openpyxl.styles.differential import DifferentialStyle
from openpyxl.styles.numbers import NumberFormat

X14 = ('<extLst><ext xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" '
       'uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}"><x14:conditionalFormattings>'
       '<x14:conditionalFormatting xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">'
       '<x14:cfRule type="containsText" priority="20" operator="containsText" '
       'id="{00000000-0000-0000-0000-00000000A001}">'
       '<xm:f>NOT(ISERROR(SEARCH($A$1,H2)))</xm:f><xm:f>$A$1</xm:f>'
       '<x14:dxf><font><b/><color rgb="FF00B050"/></font></x14:dxf></x14:cfRule>'
       '<xm:sqref>H2:H9</xm:sqref></x14:conditionalFormatting>'
       '<x14:conditionalFormatting xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">'
       '<x14:cfRule type="expression" priority="21" id="{00000000-0000-0000-0000-00000000A002}">'
       '<xm:f>Lists!$A$1&lt;I3</xm:f>'
       '<x14:dxf><fill><patternFill><bgColor rgb="FFFFC7CE"/></patternFill></fill></x14:dxf></x14:cfRule>'
       '<xm:sqref>I3:I9 K3</xm:sqref></x14:conditionalFormatting>'
       '</x14:conditionalFormattings></ext></extLst>')


def dxf(**parts):
    return DifferentialStyle(**parts)


def main():
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = 'Rules'
    lists = book.create_sheet('Lists')
    lists['A1'] = 4
    ws.append(['ab', 'n', 'text', 'when', 'v', 'w', 'x', 'y', 'z'])
    for i in range(8):
        ws.append([i, i * 3, 'abc'[i % 3] + 'x', 40000 + i, i % 3, i * 1.5, None, 'ab' if i % 2 else 'cd', i])
    red_bold = dxf(font=Font(bold=True, color='FFFF0000'))
    yellow = dxf(fill=PatternFill(bgColor='FFFFFF00', fgColor='FFFFFF00', patternType='solid'))
    boxed = dxf(border=Border(left=Side('thin', color='FF0000FF'), right=Side('thin', color='FF0000FF'),
                              top=Side('dashed'), bottom=Side('double')))
    percent = dxf(numFmt=NumberFormat(numFmtId=170, formatCode='0.0%'), font=Font(italic=True))
    rules = [
        ('B2:B9', CellIsRule(operator='between', formula=['2', '$A$9'], font=Font(bold=True, color='FFFF0000'),
                             fill=PatternFill(bgColor='FFFFFF00'), stopIfTrue=True)),
        ('B2:B9', CellIsRule(operator='greaterThanOrEqual', formula=['20'], border=boxed.border)),
        ('A2:A9 F2:F5', FormulaRule(formula=['MOD(A2,2)=0'], font=percent.font)),
        ('E2:E9', Rule(type='top10', rank=3, percent=True, bottom=True, dxf=yellow)),
        ('E2:E9', Rule(type='uniqueValues', dxf=red_bold)),
        ('F2:F9', Rule(type='duplicateValues', dxf=boxed)),
        ('C2:C9', Rule(type='containsText', operator='containsText', text='ax',
                       formula=['NOT(ISERROR(SEARCH("ax",C2)))'], dxf=red_bold)),
        ('C2:C9', Rule(type='notContainsText', operator='notContains', text='b',
                       formula=['ISERROR(SEARCH("b",C2))'], dxf=yellow)),
        ('C2:C9', Rule(type='beginsWith', operator='beginsWith', text='c', formula=['LEFT(C2,LEN("c"))="c"'],
                       dxf=percent)),
        ('C2:C9', Rule(type='endsWith', operator='endsWith', text='x', formula=['RIGHT(C2,LEN("x"))="x"'],
                       dxf=boxed)),
        ('G2:G9', Rule(type='containsBlanks', formula=['LEN(TRIM(G2))=0'], dxf=yellow)),
        ('G2:G9', Rule(type='notContainsErrors', formula=['NOT(ISERROR(G2))'], dxf=red_bold)),
        ('D2:D9', Rule(type='timePeriod', timePeriod='lastWeek', dxf=percent,
                       formula=['AND(TODAY()-ROUNDDOWN(D2,0)>=(WEEKDAY(TODAY())),'
                                'TODAY()-ROUNDDOWN(D2,0)<(WEEKDAY(TODAY())+7))'])),
        ('F2:F9', Rule(type='aboveAverage', aboveAverage=False, equalAverage=True, stdDev=1, dxf=yellow)),
        ('I2:I9', FormulaRule(formula=['$I2>SUM($B$2:$B$4)'], fill=PatternFill(bgColor='FF00FF00'))),
        ('J2:J9', ColorScaleRule(start_type='min', start_color='FFF8696B', mid_type='percentile', mid_value=50,
                                 mid_color='FFFFEB84', end_type='max', end_color='FF63BE7B')),
        ('F2:F9', DataBarRule(start_type='num', start_value=1, end_type='percent', end_value=90, color='FF638EC6',
                              showValue=False)),
        ('B2:B9', IconSetRule('5Arrows', 'percent', [0, 20, 40, 60, 80], reverse=True)),
        ('A2:A9', IconSetRule('3TrafficLights1', 'formula', [0, '$B$3', 'MAX($A$2:$A$9)/2'], showValue=False)),
    ]
    for ranges, rule in rules:
        ws.conditional_formatting.add(ranges, rule)
    ws.auto_filter.ref = 'A1:I9'
    ws.auto_filter.add_filter_column(2, ['ax', 'bx'])
    path = os.path.join(sys.argv[1], 'condfmts.xlsx')
    book.save(path)

    # The x14 rules go at the end of the sheet part.
    with zipfile.ZipFile(path) as source:
        items = [(info, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as target:
        for info, content in items:
            if info.filename == 'xl/worksheets/sheet1.xml':
                content = content.replace(b'</worksheet>', X14.encode() + b'</worksheet>')
            target.writestr(info, content)


if __name__ == '__main__':
    main()
