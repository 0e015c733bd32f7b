#!/usr/bin/python3
"""The formulas openpyxl reads from an .xlsx: "SHEET ROW COL TEXT" per
formula cell (0-based), the text without its "=". Sheet names of the second
argument, when given, are replaced by question marks of the same length (a
file written in code page 1252 holds Cyrillic names that way)."""

import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
masked = sys.argv[2:]
for index, sheet in enumerate(book.worksheets):
    for row in sheet.iter_rows():
        for cell in row:
            if isinstance(cell.value, str) and cell.value.startswith('='):
                text = cell.value[1:]
                for name in masked:
                    text = text.replace(name, '?' * len(name))
                print(index, cell.row - 1, cell.column - 1, text)
