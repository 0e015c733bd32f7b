# The paired statistics case table, from Python's statistics module.
#
# paired_cells.csv: column, row, kind (n number, s text, b Boolean), value.
#   A the known x's and B the known y's, rows 2 to 100, with texts and
#   Booleans among the numbers (a pair counts when both are numbers);
#   C the labels "x" and "y", D numbers.
# paired_cases.csv: formula, expected result (shortest round trip).
#
# SLOPE and INTERCEPT are statistics.linear_regression, PEARSON and CORREL
# statistics.correlation, RSQ its square, COVAR statistics.covariance times
# (n - 1) / n; STEYX and the sums of squares are exact sums in Fractions.
#
#   /usr/bin/python3 make_paired_cases.py    (run in this folder)
import csv, math, os, random, statistics
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(121)

cells = []
a, b = {}, {}
for row in range(2, 101):
    x = round(rng.uniform(-40, 60), 4)
    y = round(2.5 * x - 7 + rng.gauss(0, 9), 4)
    a[row] = ('n', x)
    b[row] = ('n', y)
    if rng.random() < 0.08:
        a[row] = ('s', 'text')
    elif rng.random() < 0.05:
        b[row] = ('b', rng.random() < 0.5)
    cells.append(('A', row) + a[row])
    cells.append(('B', row) + b[row])
    cells.append(('C', row, 's', 'x' if rng.random() < 0.4 else 'y'))
    cells.append(('D', row, 'n', round(rng.uniform(0, 1000), 2)))

pairs = [(a[r][1], b[r][1]) for r in range(2, 101) if a[r][0] == 'n' and b[r][0] == 'n']
xs = [p[0] for p in pairs]
ys = [p[1] for p in pairs]
n = len(pairs)
slope, intercept = statistics.linear_regression(xs, ys)
r = statistics.correlation(xs, ys)
cov = statistics.covariance(xs, ys) * (n - 1) / n

fx = [Fraction(v) for v in xs]
fy = [Fraction(v) for v in ys]
mx, my = sum(fx) / n, sum(fy) / n
sxx = sum((v - mx) ** 2 for v in fx)
syy = sum((v - my) ** 2 for v in fy)
sxy = sum((u - mx) * (v - my) for u, v in zip(fx, fy))
steyx = math.sqrt(float((syy - sxy * sxy / sxx) / (n - 2)))
assert abs(float(sxy / sxx) - slope) <= 1e-14 * abs(slope)

# The SUMPRODUCT family counts a pair only when both are numbers, too.
xmy2 = float(sum((u - v) ** 2 for u, v in zip(fx, fy)))
x2my2 = float(sum(u * u - v * v for u, v in zip(fx, fy)))
x2py2 = float(sum(u * u + v * v for u, v in zip(fx, fy)))
labelled = math.fsum(d[3] for c, d in zip([c for c in cells if c[0] == 'C'], [c for c in cells if c[0] == 'D'])
                     if c[3] == 'x')

cases = [
    ('=SLOPE(B2:B100,A2:A100)', slope),
    ('=INTERCEPT(B2:B100,A2:A100)', intercept),
    ('=PEARSON(A2:A100,B2:B100)', r),
    ('=CORREL(A2:A100,B2:B100)', r),
    ('=RSQ(B2:B100,A2:A100)', r * r),
    ('=STEYX(B2:B100,A2:A100)', steyx),
    ('=COVAR(A2:A100,B2:B100)', cov),
    ('=COVARIANCE.P(A2:A100,B2:B100)', cov),
    ('=SUMXMY2(A2:A100,B2:B100)', xmy2),
    ('=SUMX2MY2(A2:A100,B2:B100)', x2my2),
    ('=SUMX2PY2(A2:A100,B2:B100)', x2py2),
    ('=SUMPRODUCT((C2:C100="x")*D2:D100)', labelled),
]

with open(os.path.join(HERE, 'paired_cells.csv'), 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(['column', 'row', 'kind', 'value'])
    for col, row, kind, value in cells:
        w.writerow([col, row, kind, repr(value) if kind == 'n' else value])
with open(os.path.join(HERE, 'paired_cases.csv'), 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(['formula', 'expected'])
    for formula, value in cases:
        w.writerow([formula, repr(float(value))])
