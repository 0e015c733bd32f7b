#!/usr/bin/python3
# Builds duration_cases.xlsx with openpyxl: DURATION and MDURATION over every
# day-count basis (0-4) and coupon frequency for settlement and maturity
# pairs that fall on coupon dates, between them, in a bond's last period and
# at month and February ends, each beside the bond's COUPDAYSNC, COUPDAYS,
# COUPDAYBS and COUPNUM. LibreOffice (headless, en-US) recalculates it.
# duration_cases.csv gets each formula, LibreOffice's result, and the
# published Macaulay duration (modified: over 1 + yield / frequency) worked
# out with mpmath from LibreOffice's own coupon counts: the part of the
# current period still to run is COUPDAYSNC / COUPDAYS (under the 30/360
# bases, COUPDAYS - COUPDAYBS over COUPDAYS). LibreOffice's DURATION takes
# that part from year fractions instead, and differs wherever the two do.
# Run: /usr/bin/python3 make_duration_cases.py
import csv, os, re, sys
import mpmath
from openpyxl import Workbook

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import libreoffice_csv

PAIRS = [((2020, 1, 15), (2020, 1, 20)), ((2019, 3, 31), (2027, 8, 31)), ((2008, 1, 1), (2016, 1, 1)),
         ((2021, 2, 28), (2031, 5, 15)), ((2024, 2, 29), (2030, 11, 30)), ((2018, 7, 1), (2048, 1, 1)),
         ((2022, 6, 10), (2023, 3, 1))]


def date(d):
    return 'DATE(%d,%d,%d)' % d


def formulas():
    out = []
    for settlement, maturity in PAIRS:
        for fn in ('DURATION', 'MDURATION'):
            for frequency in (1, 2, 4):
                for basis in range(5):
                    out.append('=%s(%s,%s,0.05,0.06,%d,%d)' % (fn, date(settlement), date(maturity), frequency, basis))
    return out


def published(formula, nc, days, bs, count):
    m = re.match(r'=(M?DURATION)\(.*,([0-9.]+),([0-9.]+),(\d),(\d)\)$', formula)
    coupon, yld, frequency, basis = (mpmath.mpf(m.group(2)), mpmath.mpf(m.group(3)), int(m.group(4)),
                                     int(m.group(5)))
    e = mpmath.mpf(days)
    part = (e - mpmath.mpf(bs)) / e if basis in (0, 4) else mpmath.mpf(nc) / e
    n = int(count)
    t = 1 + yld / frequency
    weighted = total = 0
    for k in range(n):
        v = coupon * 100 / frequency / t ** (part + k)
        weighted += v * (part + k)
        total += v
    last = part + n - 1
    d = (100 * last / t ** last + weighted) / (100 / t ** last + total) / frequency
    return d / t if m.group(1) == 'MDURATION' else d


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    cases = formulas()
    wb = Workbook()
    ws = wb.active
    ws.title = 'Cases'
    for i, f in enumerate(cases, start=1):
        ws.cell(row=i, column=1, value=f)
        args = f[f.index('(') + 1:f.rindex(',', 0, f.rindex(',') - 1)]
        dates = ','.join(args.split(',')[:6])
        tail = f[f.rindex(',', 0, f.rindex(',')):-1]
        for column, fn in enumerate(('COUPDAYSNC', 'COUPDAYS', 'COUPDAYBS', 'COUPNUM'), start=2):
            ws.cell(row=i, column=column, value='=%s(%s%s)' % (fn, dates, tail))
    xlsx = os.path.join(here, 'duration_cases.xlsx')
    wb.save(xlsx)
    rows = libreoffice_csv.recalculate(xlsx, ['Cases'])['Cases']
    os.remove(xlsx)
    with open(os.path.join(here, 'duration_cases.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['formula', 'libreoffice', 'published'])
        for formula, row in zip(cases, rows):
            w.writerow([formula, row[0], mpmath.nstr(published(formula, *row[1:5]), 17)])


if __name__ == '__main__':
    main()
