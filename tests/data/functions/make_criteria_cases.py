# The criteria case tables. openpyxl writes a workbook of twelve cells of
# different kinds (A2:A13, weights 1, 2, 4 .. 2048 beside them in B2:B13),
# and for each criteria a COUNTIF, a SUMIF, a COUNTIFS and a DCOUNT and DSUM
# over a criteria range of its own (the criteria typed into a cell, below the
# header of column A); LibreOffice (headless, through python3-uno) loads it,
# recalculates everything and hands back each result. The cells go to
# criteria_cells.csv (cell, kind, value), the criteria with LibreOffice's
# results to criteria_cases.csv. Python's statistics module gives the
# expected DSTDEV, DSTDEVP, DVAR, DVARP and DAVERAGE over 500 generated
# records and three criteria rows (db_records.csv, db_expected.csv).
#
#   /usr/bin/python3 make_criteria_cases.py    (run in this folder)
import csv, datetime, os, random, statistics, sys

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from headless_office import Office  # noqa: E402

# (kind, value): n number, s text, b Boolean, e error, d date, f formula, - empty.
CELLS = [
    ('n', 5), ('n', 0), ('n', 15), ('s', '5'), ('s', 'abc'), ('s', 'a*'),
    ('f', '=""'), ('b', True), ('b', False), ('e', '#N/A'), ('d', datetime.date(2024, 3, 1)), ('-', None),
]

# Criteria: (kind, value) - s a text as typed, n a number, b a Boolean, e an error.
CRITERIA = [
    ('s', ''), ('s', '='), ('s', '<>'), ('s', '*'), ('s', '=*'), ('s', 'a~*'), ('s', '?'), ('s', '5%'),
    ('s', ' 5 '), ('s', ' >5'), ('s', '>b'), ('s', 'true'), ('s', '1,000'), ('s', '<>5'), ('s', '>=2024-01-01'),
    ('e', '#N/A'), ('s', '5'), ('s', '>4'), ('s', '<=0'), ('s', 'a*'), ('s', 'ABC'), ('s', '>=1/1/2024'),
    ('s', '2024-03-01'), ('s', '<10'), ('s', 'FALSE'), ('s', '<>abc'), ('s', '~*'), ('s', '>a'), ('n', 5),
    ('b', True), ('s', '500%'), ('s', '<>'),
]

CASE_ROW = 20          # first row of the case formulas
CRIT_ROW = 60          # criteria ranges: header here, the criteria below
FIRST_CRIT_COL = 5     # column E


def literal(kind, value):
    if kind == 'n':
        return str(value)
    if kind == 'b':
        return 'TRUE' if value else 'FALSE'
    if kind == 'e':
        return value
    return '"%s"' % value.replace('"', '""')


def col_letter(n):
    s = ''
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def write_records():
    rng = random.Random(63)
    regions = ['North', 'South', 'East', 'West']
    records = [(rng.choice(regions), rng.randint(1, 100), round(rng.uniform(1, 500), 2)) for _ in range(500)]
    # Three criteria rows: North with Qty > 50; South; Price < 100.
    def selected(r):
        return (r[0] == 'North' and r[1] > 50) or r[0] == 'South' or r[2] < 100
    prices = [r[2] for r in records if selected(r)]
    with open(os.path.join(HERE, 'db_records.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(('Region', 'Qty', 'Price'))
        w.writerows(records)
    with open(os.path.join(HERE, 'db_expected.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(('function', 'expected'))
        w.writerow(('DSTDEV', repr(statistics.stdev(prices))))
        w.writerow(('DSTDEVP', repr(statistics.pstdev(prices))))
        w.writerow(('DVAR', repr(statistics.variance(prices))))
        w.writerow(('DVARP', repr(statistics.pvariance(prices))))
        w.writerow(('DAVERAGE', repr(statistics.fmean(prices))))
        w.writerow(('DCOUNT', repr(float(len(prices)))))


def main():
    write_records()
    # A loaded machine may take minutes to start LibreOffice the first time.
    with Office('dzvcrit', attempts=1500) as office:
        source = os.path.join(office.work, 'criteria_cases.xlsx')
        book = openpyxl.Workbook()
        sheet = book.active
        sheet['A1'] = 'Val'
        sheet['B1'] = 'W'
        for i, (kind, value) in enumerate(CELLS):
            row = 2 + i
            if kind == 'e':
                sheet.cell(row=row, column=1, value='=NA()')
            elif kind == 'd':
                c = sheet.cell(row=row, column=1, value=value)
                c.number_format = 'yyyy-mm-dd'
            elif kind != '-':
                sheet.cell(row=row, column=1, value=value)
            sheet.cell(row=row, column=2, value=2 ** i)
        formulas = []
        for i, (kind, value) in enumerate(CRITERIA):
            lit = literal(kind, value)
            col = FIRST_CRIT_COL + i
            letter = col_letter(col)
            sheet.cell(row=CRIT_ROW, column=col, value='Val')
            c = sheet.cell(row=CRIT_ROW + 1, column=col)
            if kind == 's':
                c.value = value
                c.data_type = 's'
            elif kind == 'e':
                c.value = '=NA()'
            else:
                c.value = value
            crange = '%s%d:%s%d' % (letter, CRIT_ROW, letter, CRIT_ROW + 1)
            formulas.append((kind, value, [
                'COUNTIF(A2:A13,%s)' % lit,
                'SUMIF(A2:A13,%s,B2:B13)' % lit,
                'COUNTIFS(A2:A13,%s,B2:B13,">0")' % lit,
                'DCOUNT(A1:B13,"W",%s)' % crange,
                'DSUM(A1:B13,"W",%s)' % crange,
            ]))
        # One computed criteria: a header that names no field, a formula below.
        comp = FIRST_CRIT_COL + len(CRITERIA)
        letter = col_letter(comp)
        sheet.cell(row=CRIT_ROW, column=comp, value='Big')
        sheet.cell(row=CRIT_ROW + 1, column=comp, value='=B2>=64')
        computed = ['DCOUNT(A1:B13,"W",%s%d:%s%d)' % (letter, CRIT_ROW, letter, CRIT_ROW + 1),
                    'DSUM(A1:B13,"W",%s%d:%s%d)' % (letter, CRIT_ROW, letter, CRIT_ROW + 1)]
        cells = []
        row = CASE_ROW
        for kind, value, fs in formulas:
            for j, text in enumerate(fs):
                sheet.cell(row=row, column=3 + j, value='=' + text)
            cells.append((kind, value, row))
            row += 1
        for j, text in enumerate(computed):
            sheet.cell(row=row, column=3 + j, value='=' + text)
        book.save(source)

        doc = office.load(source)
        doc.calculateAll()
        calc = doc.Sheets.getByIndex(0)

        def shown(c, r):
            cell = calc.getCellByPosition(c, r)
            if cell.getError() != 0:
                return cell.getString()
            return repr(cell.getValue())

        rows = []
        for (kind, value, fs), (_, _, r) in zip(formulas, cells):
            rows.append([kind, '' if value is None else (str(value).upper() if kind == 'b' else value)] +
                        [shown(2 + j, r - 1) for j in range(len(fs))])
        comp_results = [shown(2 + j, row - 1) for j in range(len(computed))]
        doc.close(True)
        with open(os.path.join(HERE, 'criteria_cases.csv'), 'w', newline='', encoding='utf-8') as f:
            w = csv.writer(f, lineterminator='\n')
            w.writerow(('kind', 'criteria', 'COUNTIF', 'SUMIF', 'COUNTIFS', 'DCOUNT', 'DSUM'))
            w.writerows(rows)
            w.writerow(('computed', '=B2>=64', '', '', '', comp_results[0], comp_results[1]))
        with open(os.path.join(HERE, 'criteria_cells.csv'), 'w', newline='', encoding='utf-8') as f:
            w = csv.writer(f, lineterminator='\n')
            w.writerow(('row', 'kind', 'value'))
            for i, (kind, value) in enumerate(CELLS):
                if kind == 'd':
                    value = (value - datetime.date(1899, 12, 30)).days
                elif kind == 'b':
                    value = 'TRUE' if value else 'FALSE'
                w.writerow((2 + i, kind, '' if value is None else value))


if __name__ == '__main__':
    main()
