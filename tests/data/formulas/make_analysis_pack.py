#!/usr/bin/python3
# The analysis functions' case tables.
#
# analysis_pack.csv: coupon functions around end-of-month maturities, YEARFRAC
# over bases 0-4 on 2,000 date pairs, DURATION and MDURATION, EDATE, EOMONTH,
# the WEEKNUM types, CONVERT within each category and across the liquid
# measures, EFFECT, NOMINAL, DOLLARDE and DOLLARFR. Each formula is
# recalculated by LibreOffice (headless, en-US, a throw-away profile) and by
# gnumeric (ssconvert --recalc) and both raw results are written beside it.
#
# analysis_pack_python.csv: results computed here in Python: NETWORKDAYS,
# WORKDAY and their .INTL forms by numpy's busday_count and busday_offset on
# 2,000 generated cases; the base conversions at every 10-digit edge by
# int() and format(); GCD and LCM by math.gcd and math.lcm; XNPV as a plain
# sum. xirr_cases.csv: cash flows whose XIRR the test puts back into them
# (check_xirr.py).
#
# Run: /usr/bin/python3 make_analysis_pack.py   (needs soffice, ssconvert, numpy)
import csv, datetime, math, os, random, shutil, subprocess, sys, tempfile
import numpy
from openpyxl import Workbook

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import libreoffice_csv

HERE = os.path.dirname(os.path.abspath(__file__))
EPOCH = datetime.date(1899, 12, 30)


def D(d):
    return 'DATE(%d,%d,%d)' % (d.year, d.month, d.day)


def serial(d):
    return (d - EPOCH).days


def g(x):
    return repr(x) if isinstance(x, float) else str(x)


def random_date(rng, first=1990, last=2040):
    start = datetime.date(first, 1, 1).toordinal()
    end = datetime.date(last, 12, 31).toordinal()
    return datetime.date.fromordinal(rng.randint(start, end))


def month_end(y, m):
    return (datetime.date(y + (m == 12), m % 12 + 1, 1) - datetime.timedelta(days=1))


def spreadsheet_formulas(rng):
    out = []
    # Coupons: maturities on month ends and mid-month days, settlements around them.
    maturities = [datetime.date(2011, 2, 28), datetime.date(2012, 2, 29), datetime.date(2016, 4, 30),
                  datetime.date(2015, 8, 31), datetime.date(2020, 12, 31), datetime.date(2011, 11, 15),
                  datetime.date(2019, 5, 30), datetime.date(2018, 3, 31)]
    settlements = [datetime.date(2010, 9, 15), datetime.date(2010, 8, 31), datetime.date(2010, 2, 28),
                   datetime.date(2011, 1, 25), datetime.date(2008, 2, 29), datetime.date(2010, 10, 31)]
    for mat in maturities:
        for st in settlements:
            for f in (1, 2, 4):
                for basis in range(5):
                    for fn in ('COUPDAYBS', 'COUPDAYS', 'COUPDAYSNC', 'COUPNCD', 'COUPNUM', 'COUPPCD'):
                        out.append('=%s(%s,%s,%d,%d)' % (fn, D(st), D(mat), f, basis))
    # YEARFRAC on 2,000 pairs: random ones, month ends and leap days among them.
    specials = [datetime.date(y, 2, 28) for y in (2011, 2012, 2015, 2016)] + \
               [datetime.date(y, 2, 29) for y in (2012, 2016, 2020)] + \
               [month_end(2013, m) for m in range(1, 13)] + [datetime.date(2014, 1, 30)]
    pairs = []
    while len(pairs) < 2000:
        a = rng.choice(specials) if rng.random() < 0.3 else random_date(rng, 2005, 2025)
        if rng.random() < 0.4:
            b = a + datetime.timedelta(days=rng.randint(0, 800))
        else:
            b = rng.choice(specials) if rng.random() < 0.3 else random_date(rng, 2005, 2025)
        pairs.append((a, b))
    for a, b in pairs:
        for basis in range(5):
            out.append('=YEARFRAC(%s,%s,%d)' % (D(a), D(b), basis))
    # DURATION and MDURATION.
    for st, mat in [(datetime.date(2008, 1, 1), datetime.date(2016, 1, 1)),
                    (datetime.date(2018, 7, 1), datetime.date(2048, 1, 1)),
                    (datetime.date(2010, 9, 15), datetime.date(2011, 2, 28)),
                    (datetime.date(2012, 2, 29), datetime.date(2022, 8, 31))]:
        for c, y in [(0.08, 0.09), (0.05, 0.05), (0, 0.04), (0.1, 0)]:
            for f in (1, 2, 4):
                for basis in range(5):
                    for fn in ('DURATION', 'MDURATION'):
                        out.append('=%s(%s,%s,%s,%s,%d,%d)' % (fn, D(st), D(mat), g(c), g(y), f, basis))
    # EDATE and EOMONTH.
    for d in [datetime.date(2011, 1, 31), datetime.date(2012, 2, 29), datetime.date(2013, 3, 30),
              datetime.date(2000, 12, 31), datetime.date(1999, 6, 15)]:
        for months in (-25, -13, -12, -1, 0, 1, 1.9, -1.9, 11, 12, 13, 48):
            out.append('=EDATE(%s,%s)' % (D(d), g(months)))
            out.append('=EOMONTH(%s,%s)' % (D(d), g(months)))
    # WEEKNUM: the first and last days of years and days across a year.
    days = []
    for y in (2010, 2011, 2012, 2015, 2016, 2020, 2021):
        days += [datetime.date(y, 1, d) for d in range(1, 9)] + [datetime.date(y, 12, d) for d in range(25, 32)]
        days += [datetime.date(y, 6, 15)]
    for d in days:
        for t in (1, 2, 11, 12, 13, 14, 15, 16, 17, 21, 3):
            out.append('=WEEKNUM(%s,%d)' % (D(d), t))
    # CONVERT: every pair within each category, prefixed units, and across categories.
    categories = [['g', 'u', 'sg', 'lbm', 'ozm', 'kg', 'mg'],
                  ['m', 'ft', 'in', 'mi', 'yd', 'Nmi', 'ang', 'pica', 'km', 'cm'],
                  ['sec', 'mn', 'hr', 'day', 'yr', 'msec'],
                  ['Pa', 'p', 'at', 'atm', 'mmHg', 'kPa'],
                  ['N', 'dyn', 'dy', 'lbf', 'kN'],
                  ['J', 'e', 'c', 'cal', 'eV', 'ev', 'Wh', 'wh', 'HPh', 'hh', 'BTU', 'btu', 'flb', 'kJ', 'kcal'],
                  ['HP', 'h', 'W', 'w', 'kW'],
                  ['T', 'ga', 'mT'],
                  ['C', 'cel', 'F', 'fah', 'K', 'kel'],
                  ['tsp', 'tbs', 'oz', 'cup', 'pt', 'us_pt', 'uk_pt', 'qt', 'gal', 'l', 'lt', 'ml']]
    for units in categories:
        for a in units:
            for b in units:
                out.append('=CONVERT(2.5,"%s","%s")' % (a, b))
    for a, b in [('m', 'sec'), ('g', 'l'), ('C', 'J'), ('ms', 'sec'), ('KM', 'm'), ('x', 'x')]:
        out.append('=CONVERT(1,"%s","%s")' % (a, b))
    # EFFECT, NOMINAL, DOLLARDE, DOLLARFR.
    for r in (0.0525, 0.1, 0.001, 1.5, 0, -0.1):
        for n in (1, 2, 4, 12, 365, 4.7, 0.5):
            out.append('=EFFECT(%s,%s)' % (g(r), g(n)))
            out.append('=NOMINAL(%s,%s)' % (g(r), g(n)))
    for x in (1.02, 1.125, 1.1, -1.02, 0.5, 12.3456):
        for frac in (1, 2, 8, 16, 32, 10, 100, 3, 0, -1, 16.5):
            out.append('=DOLLARDE(%s,%s)' % (g(x), g(frac)))
            out.append('=DOLLARFR(%s,%s)' % (g(x), g(frac)))
    return out


def gnumeric_recalculate(xlsx):
    out = tempfile.mkdtemp()
    try:
        target = os.path.join(out, 'result.csv')
        subprocess.run(['ssconvert', '--recalc', '-T', 'Gnumeric_stf:stf_assistant', '-O', 'format=raw separator=,',
                        xlsx, target], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, HOME=out))
        with open(target, encoding='utf-8') as f:
            return list(csv.reader(f))
    finally:
        shutil.rmtree(out, ignore_errors=True)


def write_spreadsheet_table(rng):
    cases = spreadsheet_formulas(rng)
    wb = Workbook()
    ws = wb.active
    ws.title = 'Cases'
    for i, f in enumerate(cases, start=1):
        ws.cell(row=i, column=1, value=f)
    work = tempfile.mkdtemp()
    try:
        xlsx = os.path.join(work, 'analysis_pack.xlsx')
        wb.save(xlsx)
        lo = libreoffice_csv.recalculate(xlsx, ['Cases'])['Cases']
        gn = gnumeric_recalculate(xlsx)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(os.path.join(HERE, 'analysis_pack.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['formula', 'libreoffice', 'gnumeric'])
        for formula, a, b in zip(cases, lo, gn):
            w.writerow([formula, a[0] if a else '', b[0] if b else ''])


# ---- the Python oracles ----

CODES = {1: (5, 6), 2: (6, 0), 3: (0, 1), 4: (1, 2), 5: (2, 3), 6: (3, 4), 7: (4, 5)}  # Monday 0
CODES.update({10 + k: ((k + 5) % 7,) for k in range(1, 8)})  # 11 Sunday .. 17 Saturday


def weekend_of(code):
    days = CODES[code]
    return ''.join('1' if i in days else '0' for i in range(7))


def busmask(weekend):
    # numpy's mask marks business days, Monday first.
    return ''.join('0' if c == '1' else '1' for c in weekend)


def holidays_array(hs):
    return '{%s}' % ','.join(str(serial(h)) for h in hs) if hs else ''


def workday_cases(rng):
    rows = []
    while len(rows) < 2000:
        intl = rng.random() < 0.6
        form = rng.random() < 0.5  # 0 NETWORKDAYS, 1 WORKDAY
        if intl:
            if rng.random() < 0.5:
                code = rng.choice(list(CODES))
                weekend, arg = weekend_of(code), str(code)
            else:
                weekend = ''.join(rng.choice('0001') for _ in range(7))
                if weekend == '1111111':
                    continue
                arg = '"%s"' % weekend
        else:
            weekend, arg = '0000011', None
        start = random_date(rng, 2000, 2030)
        span = rng.choice([3, 10, 40, 400])
        hs = []
        for _ in range(rng.randint(0, 5)):
            hs.append(start + datetime.timedelta(days=rng.randint(-span, 2 * span)))
        if hs and rng.random() < 0.3:
            hs.append(hs[0])  # a holiday given twice
        mask = busmask(weekend)
        if not form:
            end = start + datetime.timedelta(days=rng.randint(-span, span))
            a, b = (start, end) if start <= end else (end, start)
            n = int(numpy.busday_count(a, b + datetime.timedelta(days=1), weekmask=mask, holidays=hs))
            expected = n if start <= end else -n
            args = [D(start), D(end)]
            name = 'NETWORKDAYS'
        else:
            days = rng.randint(-span, span)
            if days == 0:
                expected = serial(start)
            else:
                roll = 'backward' if days > 0 else 'forward'
                day = numpy.busday_offset(start, days, roll=roll, weekmask=mask, holidays=hs)
                expected = serial(day.astype(datetime.date))
            args = [D(start), str(days)]
            name = 'WORKDAY'
        if intl:
            name += '.INTL'
            args.append(arg)
            if hs:
                args.append(holidays_array(hs))
        elif hs:
            args.append(holidays_array(hs))
        rows.append(['=%s(%s)' % (name, ','.join(args)), str(expected)])
    return rows


BITS = {'BIN': 1, 'OCT': 3, 'HEX': 4}
SPEC = {'BIN': 'b', 'OCT': 'o', 'HEX': 'X'}


def to_base(v, target, places=None):
    bits = BITS[target]
    half = 1 << (10 * bits - 1)
    if v < -half or v >= half:
        return '#NUM!'
    text = format(v + (1 << (10 * bits)) if v < 0 else v, SPEC[target])
    if v < 0:
        places = 10
    if places is not None:
        if places < len(text):
            return '#NUM!'
        text = text.rjust(places, '0')
    return '"%s"' % text


def base_cases():
    rows = []
    for source in ('BIN', 'OCT', 'HEX'):
        bits = BITS[source]
        width = 10 * bits
        edges = {0, 1, 2, (1 << (width - 1)) - 1, 1 << (width - 1), (1 << (width - 1)) + 1, (1 << width) - 1,
                 (1 << width) - 2, 511, 512, 513, (1 << width) - 512, (1 << width) - 513}
        for raw in sorted(e for e in edges if 0 <= e < (1 << width)):
            text = format(raw, SPEC[source])
            value = int(text, 1 << bits)
            if value >= 1 << (width - 1):
                value -= 1 << width
            rows.append(['=%s2DEC("%s")' % (source, text), str(value)])
            for target in BITS:
                if target == source:
                    continue
                rows.append(['=%s2%s("%s")' % (source, target, text), to_base(value, target)])
                rows.append(['=%s2%s("%s",10)' % (source, target, text), to_base(value, target, 10)])
        rows.append(['=%s2DEC("%s")' % (source, '1' * 11), '#NUM!'])
    for target in BITS:
        half = 1 << (10 * BITS[target] - 1)
        for v in sorted({-half - 1, -half, -half + 1, -1, 0, 1, 7, 8, half - 1, half, 1000}):
            rows.append(['=DEC2%s(%d)' % (target, v), to_base(v, target)])
            rows.append(['=DEC2%s(%d,10)' % (target, v), to_base(v, target, 10)])
    return rows


def integer_cases(rng):
    rows = []
    for _ in range(150):
        xs = [rng.choice([0, rng.randint(1, 100), rng.randint(1, 10 ** 6), rng.randint(1, 2 ** 40)])
              for _ in range(rng.randint(1, 4))]
        rows.append(['=GCD(%s)' % ','.join(map(str, xs)), str(math.gcd(*xs))])
        ys = [rng.randint(0 if rng.random() < 0.1 else 1, 5000) for _ in range(rng.randint(1, 4))]
        rows.append(['=LCM(%s)' % ','.join(map(str, ys)), str(math.lcm(*ys))])
    return rows


def xnpv_cases(rng):
    rows = []
    for _ in range(150):
        n = rng.randint(2, 8)
        values = [round(rng.uniform(-1000, 1000), 2) for _ in range(n)]
        if rng.random() < 0.2:
            values[0] = 0
        dates = sorted(rng.randint(36000, 46000) for _ in range(n))
        rate = rng.choice([0.01, 0.05, 0.1, 0.35, 2.0])
        first = next((i for i, v in enumerate(values) if v != 0), None)
        total = 0.0
        if first is not None:
            for v, d in zip(values[first:], dates[first:]):
                total += v / (1 + rate) ** ((d - dates[first]) / 365)
        rows.append(['=XNPV(%s,{%s},{%s})' % (g(rate), ','.join(map(g, values)), ','.join(map(str, dates))),
                     repr(total)])
    return rows


def xirr_cases(rng):
    rows = []
    for _ in range(200):
        n = rng.randint(2, 10)
        values = [-round(rng.uniform(100, 10000), 2)] + [round(rng.uniform(-500, 4000), 2) for _ in range(n - 1)]
        if sum(values) <= 0:
            values[-1] = round(-sum(values[:-1]) * rng.uniform(1.01, 2.5), 2)
        start = rng.randint(36000, 46000)
        dates = [start] + sorted(start + rng.randint(1, 3000) for _ in range(n - 1))
        rows.append([';'.join(map(g, values)), ';'.join(map(str, dates))])
    return rows


def main():
    rng = random.Random(20261213)
    write_spreadsheet_table(rng)
    rows = workday_cases(rng) + base_cases() + integer_cases(rng) + xnpv_cases(rng)
    with open(os.path.join(HERE, 'analysis_pack_python.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['formula', 'expected'])
        w.writerows(rows)
    with open(os.path.join(HERE, 'xirr_cases.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['values', 'dates'])
        w.writerows(xirr_cases(rng))


if __name__ == '__main__':
    main()
