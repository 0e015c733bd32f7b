#!/usr/bin/python3
"""Prints the data validation rules of an .xlsx sheet as openpyxl reads them,
one line per rule, rules sorted by their cells:

  cells|type|operator (- where it means nothing)|formula1|formula2|allow blank|drop-down shown|
  input shown|input title|input text|error shown|error style|error title|error text

Usage: validation_dump.py file.xlsx [sheet index]
"""

import sys

from openpyxl import load_workbook
from openpyxl.utils.cell import range_boundaries, get_column_letter

TYPES = {None: 'any', 'whole': 'whole', 'decimal': 'decimal', 'list': 'list', 'date': 'date', 'time': 'time',
         'textLength': 'textLength', 'custom': 'custom'}


def cells(sqref):
    """Every cell of the ranges, row by row: files may cut one area in pieces."""
    out = set()
    for r in str(sqref).split():
        c1, r1, c2, r2 = range_boundaries(r)
        out.update((row, col) for row in range(r1, r2 + 1) for col in range(c1, c2 + 1))
    return ' '.join('%s%d' % (get_column_letter(col), row) for row, col in sorted(out))


# Kinds whose operator and second formula mean something.
COMPARED = ('whole', 'decimal', 'date', 'time', 'textLength')


def flag(value):
    return '1' if value else '0'


def main():
    wb = load_workbook(sys.argv[1])
    ws = wb.worksheets[int(sys.argv[2]) if len(sys.argv) > 2 else 0]
    lines = []
    for dv in ws.data_validations.dataValidation:
        operator = dv.operator or 'between' if dv.type in COMPARED else '-'
        formula2 = dv.formula2 or '' if operator in ('between', 'notBetween') else ''
        lines.append('|'.join([
            cells(dv.sqref), TYPES[dv.type], operator, dv.formula1 or '', formula2,
            flag(dv.allow_blank), flag(not dv.showDropDown), flag(dv.showInputMessage), dv.promptTitle or '',
            dv.prompt or '', flag(dv.showErrorMessage), dv.errorStyle or 'stop', dv.errorTitle or '', dv.error or '']))
    for line in sorted(lines):
        print(line)


if __name__ == '__main__':
    main()
