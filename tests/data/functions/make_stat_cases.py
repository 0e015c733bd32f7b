# The descriptive statistics case table, from Python's statistics module.
#
# stat_cells.csv: five datasets, one column each (A to E): column, row,
#   kind (n number, s text, b Boolean, e error, h a number in a hidden row),
#   value.
#   A plain numbers; B numbers among texts and Booleans; C numbers with
#   repeated values (MODE); D numbers in partly hidden rows (only SUBTOTAL
#   leaves them out); E numbers given directly as arguments as well.
# stat_cases.csv: formula, expected result (shortest round trip).
#
# The plain functions count numbers only; the A forms count texts as 0 and
# Booleans as 1 and 0. MODE takes the smallest of the most frequent values
# (Python's statistics.multimode lists them all). PERCENTRANK has no
# counterpart in statistics: the share of values below x among the others,
# truncated to three digits, interpolated between neighbours.
#
#   /usr/bin/python3 make_stat_cases.py    (run in this folder)
import csv, math, os, random, statistics

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(65122)


def shortest(x):
    return repr(float(x))


datasets = {}
datasets['A'] = [('n', round(rng.uniform(-50, 150), 3)) for _ in range(25)]
b = []
for k in range(20):
    b.append(('n', round(rng.uniform(0, 10), 2)))
    if k % 5 == 1:
        b.append(('s', 'text%d' % k))
    if k % 7 == 3:
        b.append(('b', k % 2 == 1))
datasets['B'] = b
datasets['C'] = [('n', v) for v in [3, 7, 7, 2, 9, 3, 5, 5, 1, 8, 3, 7, 4.5, 6, 2]]
datasets['D'] = [('h' if k % 4 == 2 else 'n', round(rng.uniform(1, 100), 1)) for k in range(24)]
datasets['E'] = [('n', v) for v in [2.5, 3.25, 7.0, 1.5, 9.75, 4.0]]

cells = []
for col, data in datasets.items():
    for row, (kind, value) in enumerate(data, start=1):
        cells.append((col, row, kind, value))

with open(os.path.join(HERE, 'stat_cells.csv'), 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(('column', 'row', 'kind', 'value'))
    w.writerows(cells)


def numbers(data):
    return [v for k, v in data if k in ('n', 'h')]


def a_values(data):
    out = []
    for k, v in data:
        out.append(0.0 if k == 's' else (1.0 if v else 0.0) if k == 'b' else v)
    return out


def percentrank(xs, x, digits=3):
    xs = sorted(xs)
    n = len(xs)
    below = sum(1 for v in xs if v < x)
    if x in xs:
        r = below / (n - 1)
    else:
        lo = max(v for v in xs if v < x)
        hi = min(v for v in xs if v > x)
        r0 = (below - 1) / (n - 1)
        r1 = below / (n - 1)
        r = r0 + (x - lo) / (hi - lo) * (r1 - r0)
    m = 10 ** digits
    return math.floor(r * m) / m


def skew(xs):
    n = len(xs)
    m = statistics.fmean(xs)
    s = statistics.stdev(xs)
    return n / ((n - 1) * (n - 2)) * sum(((x - m) / s) ** 3 for x in xs)


def kurt(xs):
    n = len(xs)
    m = statistics.fmean(xs)
    s = statistics.stdev(xs)
    return (n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum(((x - m) / s) ** 4 for x in xs)
            - 3 * (n - 1) ** 2 / ((n - 2) * (n - 3)))


cases = []
for col, data in datasets.items():
    ref = '%s1:%s%d' % (col, col, len(data))
    xs = numbers(data)
    ax = a_values(data)
    srt = sorted(xs)
    q = statistics.quantiles(xs, n=4, method='inclusive')
    dec = statistics.quantiles(xs, n=10, method='inclusive')
    expected = {
        'STDEV(%s)': statistics.stdev(xs), 'STDEV.S(%s)': statistics.stdev(xs),
        'STDEVP(%s)': statistics.pstdev(xs), 'STDEV.P(%s)': statistics.pstdev(xs),
        'VAR(%s)': statistics.variance(xs), 'VAR.S(%s)': statistics.variance(xs),
        'VARP(%s)': statistics.pvariance(xs), 'VAR.P(%s)': statistics.pvariance(xs),
        'STDEVA(%s)': statistics.stdev(ax), 'STDEVPA(%s)': statistics.pstdev(ax),
        'VARA(%s)': statistics.variance(ax), 'VARPA(%s)': statistics.pvariance(ax),
        'AVEDEV(%s)': statistics.fmean([abs(x - statistics.fmean(xs)) for x in xs]),
        'DEVSQ(%s)': sum((x - statistics.fmean(xs)) ** 2 for x in xs),
        'SKEW(%s)': skew(xs), 'KURT(%s)': kurt(xs),
        'MEDIAN(%s)': statistics.median(xs),
        'LARGE(%s,2)': srt[-2], 'SMALL(%s,3)': srt[2],
        'QUARTILE(%s,1)': q[0], 'QUARTILE.INC(%s,3)': q[2], 'QUARTILE(%s,2)': q[1],
        'PERCENTILE(%s,0.1)': dec[0], 'PERCENTILE.INC(%s,0.7)': dec[6],
        'PERCENTRANK(%s,%s)' % ('%s', shortest(srt[1])): percentrank(xs, srt[1]),
        'PERCENTRANK.INC(%s,%s,4)' % ('%s', shortest((srt[2] + srt[3]) / 2)): percentrank(xs, (srt[2] + srt[3]) / 2, 4),
        'RANK(%s,%s)' % (shortest(srt[3]), '%s'): 1 + sum(1 for v in xs if v > srt[3]),
        'RANK(%s,%s,1)' % (shortest(srt[3]), '%s'): 1 + sum(1 for v in xs if v < srt[3]),
    }
    if min(xs) > 0:
        expected['GEOMEAN(%s)'] = statistics.geometric_mean(xs)
        expected['HARMEAN(%s)'] = statistics.harmonic_mean(xs)
    modes = statistics.multimode(xs)
    if len(modes) < len(xs):
        expected['MODE(%s)'] = min(modes)
    for pattern, value in expected.items():
        cases.append(('=' + pattern.replace('%s', ref), shortest(value)))
        if col == 'E' and not pattern.startswith('RANK'):
            cases.append(('=' + pattern.replace('%s', ','.join(shortest(v) for v in xs)), shortest(value))
                         if pattern.count('%s') == 1 and pattern.startswith(('STDEV', 'VAR', 'AVEDEV', 'DEVSQ',
                                                                              'SKEW', 'KURT', 'MEDIAN', 'GEOMEAN',
                                                                              'HARMEAN'))
                         else ('=' + pattern.replace('%s', '{%s}' % ','.join(shortest(v) for v in xs)),
                               shortest(value)))

with open(os.path.join(HERE, 'stat_cases.csv'), 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(('formula', 'expected'))
    w.writerows(cases)
