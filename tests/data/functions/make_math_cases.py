# The numeric function case tables, from Python's decimal and math modules.
#
# math_rounding.csv: ROUND, ROUNDUP, ROUNDDOWN, TRUNC, CEILING and FLOOR of
#   2,000 decimal values (a.bc5 times powers of ten from -6 to 9, both signs),
#   each rounded by decimal at the digit of its 5 and at the digit before;
#   columns: function, value text, digits (CEILING and FLOOR: the
#   significance is 10^-digits), expected result text (shortest round trip).
# math_points.csv: trigonometric and hyperbolic functions at 200 points each,
#   and FACT and COMBIN; columns: function, argument texts joined by ';',
#   expected result text.
#
#   /usr/bin/python3 make_math_cases.py    (run in this folder)
import csv, math, os, random
from decimal import Decimal, ROUND_HALF_UP, ROUND_UP, ROUND_DOWN, ROUND_CEILING, ROUND_FLOOR, getcontext

HERE = os.path.dirname(os.path.abspath(__file__))
getcontext().prec = 60
rng = random.Random(6512)


def shortest(x):
    return repr(float(x))


def rounded(value, digits, mode):
    return value.quantize(Decimal(1).scaleb(-digits), rounding=mode)


def multiple(value, significance, mode):
    return (value / significance).quantize(Decimal(1), rounding=mode) * significance


rows = []
for i in range(2000):
    mantissa = Decimal('%d.%02d5' % (rng.randint(1, 9), rng.randint(0, 99)))
    power = -6 + i % 16
    sign = -1 if (i // 16) % 2 else 1
    text = shortest(sign * mantissa.scaleb(power))
    value = Decimal(text)
    for digits in (3 - power, 2 - power):
        if not -15 <= digits <= 15:
            continue
        rows.append(('ROUND', text, digits, shortest(rounded(value, digits, ROUND_HALF_UP))))
        rows.append(('ROUNDUP', text, digits, shortest(rounded(value, digits, ROUND_UP))))
        rows.append(('ROUNDDOWN', text, digits, shortest(rounded(value, digits, ROUND_DOWN))))
        rows.append(('TRUNC', text, digits, shortest(rounded(value, digits, ROUND_DOWN))))
        significance = Decimal(1).scaleb(-digits)
        rows.append(('CEILING', text, digits, shortest(multiple(value, significance, ROUND_CEILING))))
        rows.append(('FLOOR', text, digits, shortest(multiple(value, significance, ROUND_FLOOR))))

with open(os.path.join(HERE, 'math_rounding.csv'), 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(('function', 'value', 'digits', 'expected'))
    w.writerows(rows)


def grid(lo, hi, n=200):
    # Evenly spread with a little jitter, so that no point sits on a
    # special value by accident.
    return [lo + (hi - lo) * (k + rng.uniform(0.2, 0.8)) / n for k in range(n)]


ONE = {
    'SIN': (math.sin, -10, 10), 'COS': (math.cos, -10, 10), 'TAN': (math.tan, -1.5, 1.5),
    'ASIN': (math.asin, -1, 1), 'ACOS': (math.acos, -1, 1), 'ATAN': (math.atan, -100, 100),
    'SEC': (lambda x: 1 / math.cos(x), -10, 10), 'CSC': (lambda x: 1 / math.sin(x), -10, 10),
    'COT': (lambda x: 1 / math.tan(x), -10, 10), 'ACOT': (lambda x: math.atan2(1, x), -100, 100),
    'SINH': (math.sinh, -20, 20), 'COSH': (math.cosh, -20, 20), 'TANH': (math.tanh, -5, 5),
    'ASINH': (math.asinh, -100, 100), 'ACOSH': (math.acosh, 1, 1000), 'ATANH': (math.atanh, -0.999, 0.999),
    'SECH': (lambda x: 1 / math.cosh(x), -20, 20), 'CSCH': (lambda x: 1 / math.sinh(x), -20, 20),
    'COTH': (lambda x: 1 / math.tanh(x), -20, 20), 'ACOTH': (lambda x: math.atanh(1 / x), 1.001, 100),
    'RADIANS': (math.radians, -720, 720), 'DEGREES': (math.degrees, -10, 10),
}

points = []
for name, (f, lo, hi) in ONE.items():
    xs = grid(lo, hi)
    if name == 'ACOTH':
        xs = [x if k % 2 else -x for k, x in enumerate(xs)]
    for x in xs:
        x = float(shortest(x))
        points.append((name, shortest(x), shortest(f(x))))
for k in range(200):
    x, y = rng.uniform(-50, 50), rng.uniform(-50, 50)
    if k % 20 == 0:
        x = 0.0
    x, y = float(shortest(x)), float(shortest(y))
    points.append(('ATAN2', '%s;%s' % (shortest(x), shortest(y)), shortest(math.atan2(y, x))))
for n in range(0, 171):
    points.append(('FACT', str(n), shortest(math.factorial(n))))
for n in list(range(0, 61)) + [100, 500, 1000, 1029]:
    for k in sorted({0, 1, 2, n // 3, n // 2, n - 1, n} if n > 60 else range(0, n + 1)):
        if 0 <= k <= n and math.comb(n, k) < 1.7e308:
            points.append(('COMBIN', '%d;%d' % (n, k), shortest(math.comb(n, k))))

with open(os.path.join(HERE, 'math_points.csv'), 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(('function', 'arguments', 'expected'))
    w.writerows(points)
