#!/usr/bin/python3
"""Prints a workbook as JSON lines from xlrd (.xls) or openpyxl (.xlsx), the
same lines dump_workbook prints through our workbook object:

    /usr/bin/python3 dump_workbook.py FILE

one "workbook" line (sheet count, active sheet, 1-based), then one "sheet"
line per sheet (index, name, visibility, selection).
"""

import json
import sys


def line(**fields):
    print(json.dumps(fields, ensure_ascii=False))


def dump_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=True)
    sheets = [book.sheet_by_index(i) for i in range(book.nsheets)]
    active = next((i + 1 for i, s in enumerate(sheets) if s.sheet_visible), 1)
    line(type='workbook', sheetCount=len(sheets), activeSheet=active)
    names = {0: 'visible', 1: 'hidden', 2: 'veryHidden'}
    for i, s in enumerate(sheets):
        line(type='sheet', index=i + 1, name=s.name, visibility=names.get(s.visibility, 'visible'),
             selected=bool(s.sheet_selected))


def dump_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = book.worksheets + book.chartsheets
    order = book.sheetnames
    line(type='workbook', sheetCount=len(order), activeSheet=book.index(book.active) + 1)
    by_name = {s.title: s for s in sheets}
    for i, name in enumerate(order):
        s = by_name[name]
        view = s.views.sheetView[0] if s.views.sheetView else None
        line(type='sheet', index=i + 1, name=name, visibility=s.sheet_state,
             selected=bool(view.tabSelected) if view is not None else False)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: dump_workbook.py FILE')
    path = sys.argv[1]
    with open(path, 'rb') as f:
        zip_file = f.read(2) == b'PK'
    (dump_xlsx if zip_file else dump_xls)(path)


if __name__ == '__main__':
    main()
