# The SUBTOTAL and AGGREGATE case table. openpyxl writes a workbook whose
# data columns hold numbers, an error, nested SUBTOTAL and AGGREGATE cells
# and hidden rows; LibreOffice (headless, through python3-uno) loads it,
# recalculates and hands back each case formula's result. The cells go to
# subtotal_cells.csv (cell, kind: n number, e error, f formula, h hidden row
# marker; value) and the cases with LibreOffice's results to
# subtotal_cases.csv (kind n a number, e an error).
#
#   /usr/bin/python3 make_subtotal_cases.py    (run in this folder)
import csv, os, sys

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from headless_office import Office  # noqa: E402

CELLS = [
    ('A1', 4), ('A2', 8), ('A3', 15), ('A4', '=SUBTOTAL(9,A1:A3)'), ('A5', 16), ('A6', 23), ('A7', 42),
    ('A8', 8), ('A9', 2.5), ('A10', '=SUBTOTAL(109,A8:A9)'),
    ('B1', 7), ('B2', 3), ('B3', 11), ('B4', '#DIV/0!'), ('B5', 5), ('B6', '=_xlfn.AGGREGATE(9,6,B1:B5)'),
    ('B7', 13), ('B8', 3), ('B9', -2), ('B10', '=SUBTOTAL(9,B1:B3)'),
]
HIDDEN_ROWS = [3, 7]

CASES = ['=SUBTOTAL(%d,A1:A10)' % n for n in list(range(1, 12)) + list(range(101, 112))]
CASES += ['=SUBTOTAL(9,A1:A3,A5:A6)', '=SUBTOTAL(109,A1:A10,B1:B3)', '=SUBTOTAL(12,A1)', '=SUBTOTAL(0,A1:A10)',
          '=SUBTOTAL(9,B1:B10)', '=SUBTOTAL(2,B1:B10)', '=SUBTOTAL(3,B1:B10)']
K = {14: 2, 15: 2, 16: 0.3, 17: 1, 18: 0.4, 19: 3}
for n in range(1, 20):
    for o in range(0, 8):
        CASES.append('=_xlfn.AGGREGATE(%d,%d,B1:B10%s)' % (n, o, ',%s' % K[n] if n in K else ''))
CASES += ['=_xlfn.AGGREGATE(14,0,A1:A5)', '=_xlfn.AGGREGATE(9,8,A1:A5)', '=_xlfn.AGGREGATE(20,0,A1:A5)',
          '=_xlfn.AGGREGATE(9,4,A1:A10)', '=_xlfn.AGGREGATE(14,4,A1:A10,{1,2})']

CASE_COLUMN = 'K'


def kind_of(value):
    if isinstance(value, (int, float)):
        return 'n'
    if value.startswith('='):
        return 'f'
    return 'e'


def main():
    with Office('dzvsubtotal') as office:
        source = os.path.join(office.work, 'subtotal_cases.xlsx')
        book = openpyxl.Workbook()
        sheet = book.active
        for ref, value in CELLS:
            sheet[ref] = value
        for row in HIDDEN_ROWS:
            sheet.row_dimensions[row].hidden = True
        for i, text in enumerate(CASES):
            sheet['%s%d' % (CASE_COLUMN, 1 + i)] = text
        book.save(source)

        doc = office.load(source)
        doc.calculateAll()
        calc = doc.Sheets.getByIndex(0)
        col = ord(CASE_COLUMN) - ord('A')
        rows = []
        for i, text in enumerate(CASES):
            cell = calc.getCellByPosition(col, i)
            if cell.getError() != 0:
                rows.append((text.replace('_xlfn.', ''), 'e', cell.getString()))
            else:
                rows.append((text.replace('_xlfn.', ''), 'n', repr(cell.getValue())))
        doc.close(True)
        with open(os.path.join(HERE, 'subtotal_cases.csv'), 'w', newline='', encoding='utf-8') as f:
            w = csv.writer(f, lineterminator='\n')
            w.writerow(('formula', 'kind', 'libreoffice'))
            w.writerows(rows)
        with open(os.path.join(HERE, 'subtotal_cells.csv'), 'w', newline='', encoding='utf-8') as f:
            w = csv.writer(f, lineterminator='\n')
            w.writerow(('cell', 'kind', 'value'))
            for ref, value in CELLS:
                w.writerow((ref, kind_of(value), str(value).replace('_xlfn.', '')))
            for row in HIDDEN_ROWS:
                w.writerow(('A%d' % row, 'h', ''))


if __name__ == '__main__':
    main()
