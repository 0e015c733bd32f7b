#!/usr/bin/python3
"""Prints what openpyxl reads of the embedded charts of a sheet of an .xlsx
file, one block per chart in drawing order, in the form the chart API tests
print the same charts read from .xls:

  chart KIND stacking N horizontal 0|1 gap G overlap O hole H angle A
  series VALUES CATEGORIES CELL CELL ...

KIND is bar, line, pie, doughnut, scatter or bubble; a field that does not
belong to the kind is "-"; stacking is 0 standard, 1 clustered, 2 stacked,
3 stacked to 100 %; VALUES and CATEGORIES are the formulas without quotes
(the y and x values of scatter and bubble charts), "-" when absent; the
cells are those of VALUES.

Usage: chart_api_source.py FILE SHEET
"""
import sys

import openpyxl

GROUPING = {'standard': 0, 'clustered': 1, 'stacked': 2, 'percentStacked': 3}


def formula(ref):
    if ref is None:
        return '-'
    source = ref.numRef or ref.strRef
    return source.f.replace("'", '') if source is not None else '-'


def cells(book, text):
    if text == '-':
        return []
    sheet, area = text.split('!')
    found = book[sheet][area.replace('$', '')]
    rows = found if isinstance(found, tuple) else ((found,),)
    out = []
    for row in rows:
        for cell in (row if isinstance(row, tuple) else (row,)):
            out.append('%g' % cell.value if isinstance(cell.value, (int, float)) else str(cell.value))
    return out


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    for chart in book[sys.argv[2]]._charts:
        kind = chart.tagname.replace('Chart', '')
        fields = {'stacking': '-', 'horizontal': '-', 'gap': '-', 'overlap': '-', 'hole': '-', 'angle': '-'}
        if kind in ('bar', 'line'):
            fields['stacking'] = GROUPING[chart.grouping or 'standard']
        if kind == 'bar':
            fields['horizontal'] = 1 if chart.barDir == 'bar' else 0
            fields['gap'] = chart.gapWidth if chart.gapWidth is not None else 150
            fields['overlap'] = chart.overlap or 0
        if kind in ('pie', 'doughnut'):
            fields['angle'] = chart.firstSliceAng or 0
            fields['hole'] = chart.holeSize if kind == 'doughnut' else 0
        shown = ['%s %s' % (k, v if v == '-' else '%g' % v) for k, v in fields.items()]
        print('chart %s %s' % (kind, ' '.join(shown)))
        for s in chart.series:
            if kind in ('scatter', 'bubble'):
                values, categories = formula(s.yVal), formula(s.xVal)
            else:
                values, categories = formula(s.val), formula(s.cat)
            print(' '.join(['series', values, categories] + cells(book, values)))


if __name__ == '__main__':
    main()
