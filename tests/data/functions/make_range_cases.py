# The range-aggregation case tables. openpyxl writes a workbook of data
# cells and formulas, LibreOffice (headless, through python3-uno) loads it,
# recalculates everything and hands back each formula's result; the cells go
# to range_cells.csv (row, column 1-based, kind, value) and the formulas with
# LibreOffice's results to range_cases.csv (kind n: a number - LibreOffice
# keeps Booleans as numbers -, s a text, e an error). range_random.csv holds 10,000
# generated numbers and integers with what Python's math.fsum and statistics
# make of them; array_cases.csv holds each element of a few array formulas.
#
#   /usr/bin/python3 make_range_cases.py    (run in this folder)
import csv, math, os, random, statistics, sys

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from headless_office import Office  # noqa: E402

# (cell, value): numbers, texts, Booleans, errors, and formulas of data.
CELLS = [
    ('A1', True), ('A2', 'x'), ('A3', 5),
    ('B1', 1), ('B2', '=""'),
    ('C1', 1), ('C2', 2), ('C3', 3), ('C4', 4), ('C5', 'abc'),
    ('D1', 3), ('D2', 4), ('D3', '#N/A'),
    ('E1', True), ('E2', False), ('E3', True),
    ('F1', 'a'), ('F2', 'b'), ('F3', 'c'),
    ('G1', True), ('G2', True),
    ('H1', 1), ('H2', 1),
    ('I1', 2.5), ('I2', -1.5), ('I3', '7'), ('I4', 0.1), ('I5', 0.2),
]

CASES = [
    '=SUM("3",TRUE)', '=SUM(1,)', '=AVERAGE(1,)', '=COUNT(1,)', '=SUM(1E308,1E308)',
    '=MINA(A1:A3)', '=MAXA(A1:A3)', '=AVERAGEA(A1:A3)', '=MIN(A1:A3)', '=MAX(A1:A3)',
    '=AVERAGE(A1:A3)', '=COUNT(A1:A3)', '=COUNTA(A1:A3)', '=COUNTBLANK(B1:B10)',
    '=COUNTA(#N/A,"")', '=COUNT(#N/A)', '=SUM(C1:C5)', '=SUM("abc")', '=PRODUCT(C1:C4)',
    '=SUMSQ(D1:D2)', '=SUMSQ(H1:H2)', '=SUMSQ(C1:C4,2)', '=SUM(D1:D3)', '=COUNT(D1:D3)',
    '=COUNTA(D1:D3)', '=AVERAGE(C1:C4)', '=AVERAGE(F1:F3)', '=MIN(F1:F3)', '=PRODUCT(F1:F3)',
    '=AND(F1:F3)', '=AND(TRUE,E1:E3)', '=OR(E1:E3)', '=XOR(G1:G2)', '=XOR({TRUE,TRUE})',
    '=AND(E1,E3)', '=OR(FALSE,F1:F3,E2)', '=SUM(C1:C2,C3:C4)', '=SUM((C1:C2,C3:C4))',
    '=MAX(C1:C4,10)', '=MIN(C1:C4,-1)', '=SUM(I1:I5)', '=AVERAGE(I1:I5)', '=SUM({1,2;3,4})',
    '=MAX({1,"x",TRUE})', '=COUNT({1,"x",TRUE})', '=COUNTA({1,"x",TRUE})', '=AVERAGE(I1:I2,I4)',
    '=COUNT(TRUE,"1")', '=AVERAGEA(A1:A3,TRUE)', '=SUM(C1:C4)*2', '=PRODUCT(2,3,"4")',
    '=AND(D1:D3)', '=AND(TRUE,F1:F3)', '=OR(D1:D2)', '=AVERAGE(TRUE,3)', '=MAXA(E1:E3,-1)',
]

# Array formulas of a function of several numbers: (formula, rows, columns).
ARRAY_CASES = [
    ('=ROUND({1.25;2.35;3.45},{0,1,2,3})', 3, 4),
    ('=ROUND({1;2;3},{0;1})', 3, 1),
    ('=ROUND({1.5,-2.5},0)', 1, 2),
]
ARRAY_COLUMN = 'N'

FIRST_CASE_ROW = 1
CASE_COLUMN = 'K'


def kind_of(value):
    if isinstance(value, bool):
        return 'b'
    if isinstance(value, (int, float)):
        return 'n'
    if value.startswith('='):
        return 'f'
    if value.startswith('#'):
        return 'e'
    return 's'


def write_random():
    rng = random.Random(52)
    numbers = [rng.uniform(-1e6, 1e6) * 10 ** rng.randint(-3, 3) for _ in range(10000)]
    integers = [rng.randint(-10 ** 9, 10 ** 9) for _ in range(10000)]
    stats = [
        ('SUM', math.fsum(numbers), math.fsum(integers)),
        ('AVERAGE', statistics.fmean(numbers), statistics.fmean(integers)),
        ('SUMSQ', math.fsum(x * x for x in numbers), math.fsum(x * x for x in integers)),
        ('MIN', min(numbers), min(integers)),
        ('MAX', max(numbers), max(integers)),
        ('COUNT', len(numbers), len(integers)),
    ]
    with open(os.path.join(HERE, 'range_random.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(('name', 'numbers', 'integers'))
        for name, a, b in stats:
            w.writerow((name, repr(float(a)), repr(float(b))))
        for a, b in zip(numbers, integers):
            w.writerow(('value', repr(a), repr(b)))


def main():
    write_random()
    with Office('dzvrange') as office:
        source = os.path.join(HERE, 'range_cases.xlsx')
        book = openpyxl.Workbook()
        sheet = book.active
        for ref, value in CELLS:
            sheet[ref] = value
        for i, text in enumerate(CASES):
            # Functions newer than the file format's first version carry their prefix.
            sheet['%s%d' % (CASE_COLUMN, FIRST_CASE_ROW + i)] = text.replace('XOR(', '_xlfn.XOR(')
        top = FIRST_CASE_ROW
        for text, nrows, ncols in ARRAY_CASES:
            first = '%s%d' % (ARRAY_COLUMN, top)
            last = '%s%d' % (chr(ord(ARRAY_COLUMN) + ncols - 1), top + nrows - 1)
            sheet[first] = text
            sheet.formula_attributes[first] = {'t': 'array', 'ref': '%s:%s' % (first, last)}
            top += nrows + 1
        book.save(source)

        doc = office.load(source)
        doc.calculateAll()
        calc = doc.Sheets.getByIndex(0)
        col = ord(CASE_COLUMN) - ord('A')
        rows = []
        for i, text in enumerate(CASES):
            cell = calc.getCellByPosition(col, FIRST_CASE_ROW - 1 + i)
            shown = cell.getString()
            if cell.getError() != 0:
                rows.append((text, 'e', shown))
            elif cell.FormulaResultType2 == 2:  # text
                rows.append((text, 's', shown))
            else:
                rows.append((text, 'n', repr(cell.getValue())))
        arrays = []
        top = FIRST_CASE_ROW - 1
        for text, nrows, ncols in ARRAY_CASES:
            for r in range(nrows):
                for c in range(ncols):
                    cell = calc.getCellByPosition(ord(ARRAY_COLUMN) - ord('A') + c, top + r)
                    shown = cell.getString()
                    if cell.getError() != 0:
                        arrays.append((text, r, c, 'e', shown))
                    else:
                        arrays.append((text, r, c, 'n', repr(cell.getValue())))
            top += nrows + 1
        doc.close(True)
        with open(os.path.join(HERE, 'range_cases.csv'), 'w', newline='', encoding='utf-8') as f:
            w = csv.writer(f, lineterminator='\n')
            w.writerow(('formula', 'kind', 'libreoffice'))
            w.writerows(rows)
        with open(os.path.join(HERE, 'array_cases.csv'), 'w', newline='', encoding='utf-8') as f:
            w = csv.writer(f, lineterminator='\n')
            w.writerow(('formula', 'row', 'col', 'kind', 'libreoffice'))
            w.writerows(arrays)
        with open(os.path.join(HERE, 'range_cells.csv'), 'w', newline='', encoding='utf-8') as f:
            w = csv.writer(f, lineterminator='\n')
            w.writerow(('cell', 'kind', 'value'))
            for ref, value in CELLS:
                w.writerow((ref, kind_of(value), str(value).upper() if isinstance(value, bool) else value))


if __name__ == '__main__':
    main()
