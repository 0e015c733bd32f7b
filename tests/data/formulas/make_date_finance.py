#!/usr/bin/python3
# Builds date_finance.xlsx with openpyxl: one date-difference or financial
# formula per row of column A (DATEDIF over every unit and DAYS360 over both
# methods for date pairs across February and month ends; the depreciation
# and annuity functions, NPV, MIRR, PDURATION and RRI over parameter grids).
# LibreOffice (headless, en-US) recalculates it and the raw results are
# written beside the formulas to date_finance.csv.
# Run: /usr/bin/python3 make_date_finance.py
import csv, itertools, os, sys
from openpyxl import Workbook

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import libreoffice_csv

DATES = [(2019, 1, 15), (2019, 1, 31), (2019, 2, 28), (2019, 3, 31), (2020, 1, 31), (2020, 2, 29),
         (2020, 3, 1), (2020, 3, 14), (2020, 4, 30), (2020, 12, 31), (2021, 2, 28), (2024, 7, 15)]
UNITS = ['d', 'm', 'y', 'md', 'yd', 'ym', 'Y', 'MD']


def date(d):
    return 'DATE(%d,%d,%d)' % d


def g(x):
    return repr(x) if isinstance(x, float) else str(x)


def formulas():
    out = []
    for a, b in itertools.combinations_with_replacement(DATES, 2):
        out += ['=DATEDIF(%s,%s,"%s")' % (date(a), date(b), u) for u in UNITS]
        for method in ('FALSE', 'TRUE'):
            out.append('=DAYS360(%s,%s,%s)' % (date(a), date(b), method))
            if a != b:
                out.append('=DAYS360(%s,%s,%s)' % (date(b), date(a), method))
    out.append('=DATEDIF(DATE(2020,3,1),DATE(2020,1,31),"d")')
    out.append('=DATEDIF(DATE(2020,1,1),DATE(2020,3,1),"w")')

    cost = [10000, 1000000, 2400]
    salvage = [0, 1000, 300]
    lives = [5, 6, 10]
    out += ['=SLN(%s,%s,%s)' % p for p in itertools.product(cost, salvage, lives)]
    for c, s, l in itertools.product(cost, salvage, lives):
        for per in (1, 3, 5, 7):
            out.append('=SYD(%s,%s,%s,%s)' % (c, s, l, per))
            for month in (12, 7):
                out.append('=DB(%s,%s,%s,%s,%s)' % (c, s, l, per, month))
            for factor in (2, 1.5):
                out.append('=DDB(%s,%s,%s,%s,%s)' % (c, s, l, per, g(factor)))
    out += ['=DB(1000000,100000,6,1,7)', '=DB(1000000,100000,6,7,7)', '=DDB(1000,0,2,1,1)', '=DDB(2400,300,10,1)',
            '=DDB(2400,300,10,2.5)', '=SYD(30000,7500,10,1)']

    rates = [0, 0.01, 0.1, -0.05]
    for r, n, p, x, t in itertools.product(rates, [1, 10, 36.5], [-100, 250], [0, 1000], [0, 1]):
        out.append('=PV(%s,%s,%s,%s,%s)' % (g(r), g(n), p, x, t))
        out.append('=FV(%s,%s,%s,%s,%s)' % (g(r), g(n), p, x, t))
        out.append('=PMT(%s,%s,%s,%s,%s)' % (g(r), g(n), p, x, t))
        out.append('=NPER(%s,%s,%s,%s,%s)' % (g(r), p, x - 5000, x, t))
    for r, per, pv, fv, t in itertools.product([0.01, 0.1], [1, 2, 5, 9.5], [1000, -500], [0, 100], [0, 1]):
        out.append('=IPMT(%s,%s,10,%s,%s,%s)' % (g(r), g(per), pv, fv, t))
        out.append('=PPMT(%s,%s,10,%s,%s,%s)' % (g(r), g(per), pv, fv, t))
    for r, n, pv, (s, e), t in itertools.product([0.01, 0.0075], [12, 360], [1000, 125000],
                                                 [(1, 1), (1, 12), (2.5, 4.5), (7, 12)], [0, 1]):
        out.append('=CUMIPMT(%s,%s,%s,%s,%s,%s)' % (g(r), n, pv, g(s), g(e), t))
        out.append('=CUMPRINC(%s,%s,%s,%s,%s,%s)' % (g(r), n, pv, g(s), g(e), t))
    out += ['=PV(0.1,10,-100)', '=PMT(0,10,1000)', '=NPER(0,0,100)', '=NPER(-1,10,100)']

    flows = ['{-100,30,40,50}', '{-1000,300,0,400,500}', '{100,200,300}', '{-50,-20,80,90}', '{0,0,-100,110}']
    for r in (0.05, 0.1, -0.5, 0.2):
        out += ['=NPV(%s,%s)' % (g(r), f) for f in flows]
        out.append('=NPV(%s,100,200,-50)' % g(r))
    for f in flows:
        for fin, re in ((0.1, 0.12), (0.05, 0.05), (0, 0.2)):
            out.append('=MIRR(%s,%s,%s)' % (f, g(fin), g(re)))
    for r, pv, fv in itertools.product([0.025, 0.1, 1.5], [100, 2000], [150, 5000]):
        out.append('=_xlfn.PDURATION(%s,%s,%s)' % (g(r), pv, fv))
    for n, pv, fv in itertools.product([1, 8, 30.5], [100, 2000], [150, 5000]):
        out.append('=_xlfn.RRI(%s,%s,%s)' % (g(n), pv, fv))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    cases = formulas()
    wb = Workbook()
    ws = wb.active
    ws.title = 'Cases'
    for i, f in enumerate(cases, start=1):
        ws.cell(row=i, column=1, value=f)
    xlsx = os.path.join(here, 'date_finance.xlsx')
    wb.save(xlsx)
    rows = libreoffice_csv.recalculate(xlsx, ['Cases'])['Cases']
    os.remove(xlsx)
    with open(os.path.join(here, 'date_finance.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['formula', 'result'])
        for formula, row in zip(cases, rows):
            w.writerow([formula, row[0] if row else ''])


if __name__ == '__main__':
    main()
