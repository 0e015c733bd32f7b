#!/usr/bin/python3
"""Writes condfmts.xlsx into the folder given: a sheet with conditional
formats of every kind the xlsx reading and writing tests compare with
openpyxl (tests/data/xlsx/dump_xlsx_condfmts.py), each with its own
differential format, a sheet autofilter, and an extension list holding rules
that only the x14 form can hold (added to the sheet part with zipfile, as
openpyxl does not write them): a text rule whose operand is a reference, with
its format inline, and an expression on another sheet, whose formulas count
from the top-left cell of the ranges named after the rules. Colour scales,
data bars and icon sets are there in the main form.

condfmt_edges.xlsx (the sheet part written here): a block whose only rule has
an unknown type, a block with an unknown and a known rule, a main data bar
without attributes whose x14 twin (same id) sets its direction and lengths,
an x14 colour scale of its own, an x14 list validation whose source lies on
another sheet, and a rule on a 3-D reference read with the x14 ranges.
condfmt_badformula.xlsx: an expression rule whose formula does not parse."""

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
    make_edges(sys.argv[1])


EDGE_SHEET = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
    'xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" '
    'xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">'
    '<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row></sheetData>'
    '<conditionalFormatting sqref="A1:A5"><cfRule type="bogus" priority="1"><formula>1</formula></cfRule>'
    '</conditionalFormatting>'
    '<conditionalFormatting sqref="B1:B5"><cfRule type="bogus" priority="2"/>'
    '<cfRule type="expression" priority="3"><formula>B1&gt;1</formula></cfRule></conditionalFormatting>'
    '<conditionalFormatting sqref="C1:C5"><cfRule type="dataBar" priority="4"><dataBar>'
    '<cfvo type="min"/><cfvo type="max"/><color rgb="FF638EC6"/></dataBar>'
    '<extLst><ext uri="{B025F937-C7B1-47D3-B67F-A62EFF666E3E}"><x14:id>{0000000B-0000-0000-0000-000000000001}'
    '</x14:id></ext></extLst></cfRule></conditionalFormatting>'
    '<extLst>'
    '<ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}"><x14:conditionalFormattings>'
    '<x14:conditionalFormatting><x14:cfRule type="dataBar" id="{0000000B-0000-0000-0000-000000000001}">'
    '<x14:dataBar minLength="0" maxLength="100" direction="rightToLeft" axisPosition="middle">'
    '<x14:cfvo type="autoMin"/><x14:cfvo type="autoMax"/><x14:axisColor rgb="FF000000"/></x14:dataBar>'
    '</x14:cfRule><xm:sqref>C1:C5</xm:sqref></x14:conditionalFormatting>'
    '<x14:conditionalFormatting><x14:cfRule type="colorScale" priority="5" id="{0000000B-0000-0000-0000-000000000002}">'
    '<x14:colorScale><x14:cfvo type="num"><xm:f>E1</xm:f></x14:cfvo><x14:cfvo type="max"/>'
    '<x14:color rgb="FFFF0000"/><x14:color rgb="FF00FF00"/></x14:colorScale></x14:cfRule>'
    '<xm:sqref>D2:D6</xm:sqref></x14:conditionalFormatting>'
    '</x14:conditionalFormattings></ext>'
    '<ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}"><x14:dataValidations count="1">'
    '<x14:dataValidation type="list" allowBlank="1" showErrorMessage="1">'
    '<x14:formula1><xm:f>Lists!$A$1:$A$3</xm:f></x14:formula1><xm:sqref>F1:F4 H2</xm:sqref>'
    '</x14:dataValidation></x14:dataValidations></ext>'
    '</extLst></worksheet>')


def make_edges(folder):
    """The edge-case sheet and the one with a formula that does not parse,
    each put in place of the first sheet of a two-sheet openpyxl book."""
    book = openpyxl.Workbook()
    book.active.title = 'Edges'
    book.create_sheet('Lists')
    base = os.path.join(folder, 'base.xlsx')
    book.save(base)
    bad = EDGE_SHEET.replace('<formula>B1&gt;1</formula>', '<formula>SUM(B1</formula>')
    for name, sheet in (('condfmt_edges.xlsx', EDGE_SHEET), ('condfmt_badformula.xlsx', bad)):
        with zipfile.ZipFile(base) as source:
            items = [(info, source.read(info.filename)) for info in source.infolist()]
        with zipfile.ZipFile(os.path.join(folder, name), 'w', zipfile.ZIP_DEFLATED) as target:
            for info, content in items:
                if info.filename == 'xl/worksheets/sheet1.xml':
                    content = sheet.encode()
                target.writestr(info, content)
    os.remove(base)


if __name__ == '__main__':
    main()
