#!/usr/bin/python3
"""Writes the workbooks the xlsx reading tests open, with openpyxl and
xlsxwriter, into the folder given:

    /usr/bin/python3 make_reading_workbooks.py FOLDER

cells.xlsx (openpyxl): numbers that need every digit, texts with leading
spaces, a carriage return and a surrogate pair, booleans, every error, a date,
formulas (plain, 2 x 2 array) and cell formats of every kind (theme colour
with tint, pattern fill, borders, custom number format, wrap, rotation,
locked and hidden).
results1904.xlsx (xlsxwriter, 1904 date system): formulas with cached text,
number, boolean and error results, an array formula with its values, dates.
inline.xlsx (xlsxwriter in constant memory mode): inline strings.
sheetrefs.xlsx (xlsxwriter): formulas on other sheets (one cell, a range, a
quoted sheet name, a 3-D range, a shared formula) with cached results, and a
defined name on another sheet.
names.xlsx (xlsxwriter): defined names used by cell formulas and by other
names (one defined before the name it uses), names of the same text local to
two sheets, names that no definition gives, a future function and an unknown
add-in function, with cached results.
dxfs.xlsx (openpyxl): differential formats of conditional formats (font,
fill, border, number format, alignment, protection) and a sheet autofilter
with a filtered column and a sort state.
settings.xlsx (openpyxl): workbook protection with a password, two workbook
views with every attribute set, and calculation properties that differ from
their defaults.
names.xlsx, dxfs.xlsx and settings.xlsx are also committed beside this script
as seeds of the xlsx workbook fuzz target.
"""

import datetime
import os
import sys
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.styles import Alignment, Border, Font, PatternFill, Protection, Side
from openpyxl.styles.colors import Color

ERRORS = ['#DIV/0!', '#N/A', '#NAME?', '#NULL!', '#NUM!', '#REF!', '#VALUE!']


def make_cells(path):
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = 'Values'
    ws['A1'] = 0.1
    ws['A2'] = 1e20
    ws['A3'] = 0.1 + 0.2
    ws['A4'] = 3
    ws['A5'] = -2.5e-10
    ws['A6'] = '   leading spaces'
    ws['A7'] = 'carriage\rreturn'
    ws['A8'] = 'smile \U0001F600 here'
    ws['A9'] = True
    ws['A10'] = False
    for i, error in enumerate(ERRORS):
        ws.cell(row=i + 1, column=2, value=error)
    ws['C1'] = datetime.datetime(2024, 2, 29, 13, 30)
    ws['C1'].number_format = 'yyyy-mm-dd hh:mm'
    ws['C2'] = datetime.date(1999, 12, 31)
    ws['C2'].number_format = 'dd/mm/yyyy'
    ws['D1'] = '=SUM(A1:A4)'
    ws['D2'] = '=A6&"x"'
    ws['D3'] = '=IF(A9,1,2)'
    ws['E1'] = '=A1:A2*2'
    ws.formula_attributes['E1'] = {'t': 'array', 'ref': 'E1:F2'}

    styled = book.create_sheet('Formats')
    styled['A1'] = 'theme tint'
    styled['A1'].font = Font(name='Arial', size=14, bold=True, italic=True, underline='double',
                             strike=True, color=Color(theme=4, tint=0.3999755851924192))
    styled['A2'] = 'pattern'
    styled['A2'].fill = PatternFill('darkGrid', fgColor='FFFF0000', bgColor='FF00FF00')
    styled['A3'] = 'solid'
    styled['A3'].fill = PatternFill('solid', fgColor=Color(theme=5, tint=-0.25))
    styled['A4'] = 'borders'
    styled['A4'].border = Border(left=Side('thin'), right=Side('double', color='FF0000FF'),
                                 top=Side('dashDot', color=Color(theme=1)), bottom=Side('thick'))
    styled['A5'] = 1234.5678
    styled['A5'].number_format = '0.000%;[Red]-0.0'
    styled['A6'] = 'wrapped text that is long'
    styled['A6'].alignment = Alignment(wrap_text=True, horizontal='center', vertical='top')
    styled['A7'] = 'rotated'
    styled['A7'].alignment = Alignment(text_rotation=45, horizontal='right', indent=2)
    styled['A8'] = 'unlocked hidden'
    styled['A8'].protection = Protection(locked=False, hidden=True)
    styled['A9'] = 'hidden locked'
    styled['A9'].protection = Protection(locked=True, hidden=True)
    styled['B1'] = 42
    styled['B1'].font = Font(name='Courier New', size=9, color='FF336699')
    book.save(path)


def make_results_1904(path):
    book = xlsxwriter.Workbook(path, {'date_1904': True})
    ws = book.add_worksheet('Results')
    date_format = book.add_format({'num_format': 'yyyy-mm-dd'})
    ws.write_number('A1', 5)
    ws.write_number('A2', 7)
    ws.write_string('A3', 'text')
    ws.write_formula('B1', '=A1&"-"&A3', None, '5-text')
    ws.write_formula('B2', '=A1+A2', None, 12)
    ws.write_formula('B3', '=A1>A2', None, False)
    ws.write_formula('B4', '=1/0', None, '#DIV/0!')
    ws.write_array_formula('C1:D2', '{=A1:B2*2}', None, 10)
    ws.write_datetime('E1', datetime.datetime(2020, 1, 15), date_format)
    ws.write_datetime('E2', datetime.datetime(1904, 1, 2), date_format)
    ws.write_boolean('F1', True)
    book.close()


def make_inline(path):
    book = xlsxwriter.Workbook(path, {'constant_memory': True})
    ws = book.add_worksheet('Inline')
    ws.write_string(0, 0, 'first inline')
    ws.write_string(0, 1, '  spaced  ')
    ws.write_number(1, 0, 3.25)
    ws.write_string(1, 1, 'first inline')
    book.close()


def make_sheet_references(path):
    book = xlsxwriter.Workbook(path)
    first = book.add_worksheet('Sums')
    second = book.add_worksheet('Sheet2')
    third = book.add_worksheet('My Sheet')
    for ws, base in ((second, 1), (third, 100)):
        for row in range(3):
            for col in range(2):
                ws.write_number(row, col, base + row * 2 + col)
    first.write_formula('A1', '=Sheet2!A1', None, 1)
    first.write_formula('A2', '=SUM(Sheet2!A1:B3)', None, 36)
    first.write_formula('A3', "='My Sheet'!B2+Sheet2!$B$3", None, 109)
    first.write_formula('A4', "=SUM('Sheet2:My Sheet'!A1)", None, 101)
    first.write_formula('B1', '=Sheet2!A1*10', None, 10)
    first.write_formula('B2', '=Sheet2!A2*10', None, 30)
    book.define_name('Total', '=SUM(Sheet2!$A$1:$B$3)')
    book.close()


def make_names(path):
    book = xlsxwriter.Workbook(path)
    data = book.add_worksheet('Data')
    calc = book.add_worksheet('Calc')
    for row, value in enumerate((4, 5, 6)):
        data.write_number(row, 0, value)
    data.write_number(0, 1, 0.5)
    calc.write_number(0, 1, 100)
    # Twice comes before the Total it uses.
    book.define_name('Twice', '=Total*2')
    book.define_name('Total', '=SUM(Data!$A$1:$A$3)')
    book.define_name('Rate', '=Data!$B$1')
    book.define_name('Data!Local', '=Data!$A$2')
    book.define_name('Calc!Local', '=Calc!$B$1')
    book.define_name('Missing', '=Nowhere+1')
    calc.write_formula('A1', '=Rate*10', None, 5)
    calc.write_formula('A2', '=Twice', None, 30)
    calc.write_formula('A3', '=Local+1', None, 101)
    calc.write_formula('A4', '=total+RATE', None, 15.5)
    calc.write_formula('A5', '=Undefined+1', None, '#NAME?')
    data.write_formula('C1', '=Local*3', None, 15)
    data.write_formula('C2', '=SUM(Data!A1:A3)-Total', None, 0)
    # A function newer than the table of the file formats, and one no list knows.
    functions = book.add_worksheet('Functions')
    for row, value in enumerate((1, 2, 4)):
        functions.write_number(row, 0, value)
    functions.write_formula('B1', '=_xlfn.STDEV.S(A1:A3)', None, 1.5275252316519468)
    functions.write_formula('B2', '=MYADDIN(A1)', None, '#NAME?')
    book.close()
    # xlsxwriter sorts the names: Twice is moved in front of Total.
    with zipfile.ZipFile(path) as source:
        parts = [(info, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as target:
        for info, content in parts:
            if info.filename == 'xl/workbook.xml':
                twice = b'<definedName name="Twice">Total*2</definedName>'
                assert twice in content
                content = content.replace(twice, b'').replace(b'<definedNames>', b'<definedNames>' + twice)
            target.writestr(info, content)


def make_dxfs(path):
    from openpyxl.formatting.rule import CellIsRule, Rule
    from openpyxl.styles.differential import DifferentialStyle
    from openpyxl.styles.numbers import NumberFormat
    from openpyxl.worksheet.filters import SortCondition
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = 'Filtered'
    ws.append(['name', 'amount', 'kind'])
    for i in range(8):
        ws.append(['n%d' % i, i * 3, 'ab'[i % 2]])
    ws.conditional_formatting.add('B2:B9', CellIsRule(
        operator='greaterThan', formula=['5'], font=Font(bold=True, color='FFFF0000'),
        fill=PatternFill(bgColor='FFFFFF00'), border=Border(left=Side('thin', color='FF0000FF'),
                                                            bottom=Side('double'))))
    style = DifferentialStyle(font=Font(italic=True, color=Color(theme=4, tint=-0.25)),
                              numFmt=NumberFormat(numFmtId=180, formatCode='0.00%'),
                              fill=PatternFill('darkGrid', fgColor='FF00FF00', bgColor='FF0000FF'),
                              alignment=Alignment(horizontal='center', wrap_text=True),
                              protection=Protection(locked=False, hidden=True))
    ws.conditional_formatting.add('C2:C9', Rule(type='expression', dxf=style, formula=['C2="a"']))
    ws.auto_filter.ref = 'A1:C9'
    ws.auto_filter.add_filter_column(2, ['a'])
    ws.auto_filter.add_sort_condition('B2:B9', descending=True)
    other = book.create_sheet('Plain')
    other['A1'] = 1
    book.save(path)


def make_settings(path):
    from openpyxl.workbook.properties import CalcProperties
    from openpyxl.workbook.protection import WorkbookProtection
    from openpyxl.workbook.views import BookView
    book = openpyxl.Workbook()
    book.active['A1'] = 1
    book.create_sheet('Second')['A1'] = 2
    book.create_sheet('Third')['A1'] = 3
    book.security = WorkbookProtection(workbookPassword='secret', lockStructure=True, lockWindows=True)
    book.views = [BookView(xWindow=-120, yWindow=240, windowWidth=20000, windowHeight=9000, tabRatio=750,
                           activeTab=2, firstSheet=1, minimized=True, showHorizontalScroll=False,
                           showSheetTabs=False, autoFilterDateGrouping=False),
                  BookView(xWindow=10, yWindow=20, windowWidth=300, windowHeight=400, visibility='hidden')]
    book.calculation = CalcProperties(calcId=191029, calcMode='manual', refMode='R1C1', iterate=True,
                                      iterateCount=50, iterateDelta=0.01, fullPrecision=False, calcOnSave=False,
                                      concurrentCalc=False, forceFullCalc=True, fullCalcOnLoad=False)
    book.active = 2
    book.save(path)


def main():
    folder = sys.argv[1]
    make_cells(os.path.join(folder, 'cells.xlsx'))
    make_results_1904(os.path.join(folder, 'results1904.xlsx'))
    make_inline(os.path.join(folder, 'inline.xlsx'))
    make_sheet_references(os.path.join(folder, 'sheetrefs.xlsx'))
    make_names(os.path.join(folder, 'names.xlsx'))
    make_dxfs(os.path.join(folder, 'dxfs.xlsx'))
    make_settings(os.path.join(folder, 'settings.xlsx'))


if __name__ == '__main__':
    main()
