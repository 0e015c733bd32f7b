#!/usr/bin/python3
"""Writes the workbook the xlsx chart series tests read with openpyxl, then
prints what its cells hold as openpyxl reads the file back.

Usage: series_book.py OUT.xlsx

Sheets "Chart" (the chart's, empty) and "Data". Data holds texts a2 to a7
in A2:A7; in B2:B7 a number formatted "0.0", a text, a date formatted
"yyyy-mm-dd", #N/A, nothing, and a number formatted "0.0" in row 7, which
is hidden; 1 and 2 formatted "0.0" in D2:E2.

Printed, one line per cell of Data!A2:A7, B2:B7 and D2:E2: "CELL VALUE
FORMAT", VALUE being "n:" and the number (%.10g; a date as its serial
number), "s:" and the text, "e:" and the error, or "-" for an empty cell;
then "hidden ROW" for each hidden row of Data.
"""
import datetime
import sys

import openpyxl
from openpyxl.utils.datetime import to_excel


def write(path):
    book = openpyxl.Workbook()
    book.active.title = 'Chart'
    data = book.create_sheet('Data')
    for row in range(2, 8):
        data.cell(row, 1, 'a%d' % row)
    cells = [(1.5, '0.0'), ('text', None), (datetime.date(2024, 3, 15), 'yyyy-mm-dd'), ('#N/A', None),
             (None, None), (7.25, '0.0')]
    for row, (value, number_format) in enumerate(cells, start=2):
        cell = data.cell(row, 2, value)
        if number_format:
            cell.number_format = number_format
    data.row_dimensions[7].hidden = True
    for col, value in ((4, 1), (5, 2)):
        data.cell(2, col, value).number_format = '0.0'
    book.save(path)


def shown(cell):
    value = cell.value
    if value is None:
        return '-'
    if cell.data_type == 'e':
        return 'e:' + value
    if isinstance(value, (datetime.date, datetime.datetime)):
        return 'n:%.10g' % to_excel(value)
    if isinstance(value, str):
        return 's:' + value
    return 'n:%.10g' % value


def main():
    path = sys.argv[1]
    write(path)
    data = openpyxl.load_workbook(path)['Data']
    for ref in ['A%d' % r for r in range(2, 8)] + ['B%d' % r for r in range(2, 8)] + ['D2', 'E2']:
        cell = data[ref]
        print(ref, shown(cell), cell.number_format)
    for row, dimension in sorted(data.row_dimensions.items()):
        if dimension.hidden:
            print('hidden', row)


if __name__ == '__main__':
    main()
