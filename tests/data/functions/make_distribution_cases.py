# The distribution case table: the continuous functions at 50 digits by
# mpmath, the discrete ones as exact sums in Fractions with math.comb
# (POISSON by mpmath at 50 digits).
#
# distribution_cases.csv: formula, expected (17 significant digits), and the
#   relative tolerance: 1e-12 in the centre, 1e-9 in the tails (a result
#   below 1e-6 or, for a quantile, a probability below 1e-6 or above
#   1 - 1e-6; for the discrete sums taken relative to their largest term,
#   a result below 0.05).
#
#   /usr/bin/python3 make_distribution_cases.py    (run in this folder)
import csv, math, os
from fractions import Fraction

import mpmath as mp

mp.mp.dps = 50
HERE = os.path.dirname(os.path.abspath(__file__))
cases = []


def add(formula, value, tail):
    cases.append((formula, '%.17g' % float(value), '1e-9' if tail else '1e-12'))


def g(x):
    return repr(float(x))


def lower(a, x):
    return mp.gammainc(mp.mpf(a), 0, mp.mpf(x), regularized=True)


def upper(a, x):
    return mp.gammainc(mp.mpf(a), mp.mpf(x), mp.inf, regularized=True)


def quantile(cdf, p):
    # Bisection in the logarithm of an increasing cdf, to 40 digits.
    lo, hi = mp.mpf('1e-300'), mp.mpf('1e6')
    while hi / lo - 1 > mp.mpf('1e-40'):
        mid = mp.sqrt(lo * hi)
        if cdf(mid) < p:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


# NORMSDIST over [-37.5, 38]; below that the results are subnormal.
z = -37.5
while z <= 38:
    v = mp.ncdf(mp.mpf(z))
    add('NORMSDIST(%s)' % g(z), v, v < 1e-6)
    z = round(z + 0.37, 10)
for z in (0, 0.5, 0.66291, 0.663, 1.96, -1.96, 5.656854, 5.6569, 6, -6, 20, -20):
    v = mp.ncdf(mp.mpf(z))
    add('NORMSDIST(%s)' % g(z), v, v < 1e-6)

# NORMSINV down to 1e-300 and up to 1 - 1e-15.
ps = [10.0 ** -k for k in list(range(1, 20)) + list(range(20, 301, 7)) + [300]]
ps += [0.02, 0.1, 0.25, 0.4, 0.49, 0.6, 0.75, 0.9, 0.975, 0.999]
ps += [1 - 10.0 ** -k for k in range(4, 16)]
for p in ps:
    pm = mp.mpf(p)
    lo, hi = mp.mpf(-40), mp.mpf(40)
    while hi - lo > mp.mpf('1e-40'):
        mid = (lo + hi) / 2
        if mp.ncdf(mid) < pm:
            lo = mid
        else:
            hi = mid
    v = (lo + hi) / 2
    add('NORMSINV(%s)' % g(p), v, p < 1e-6 or p > 1 - 1e-6)

shapes = [0.1, 0.25, 0.5, 1, 1.5, 2, 3.7, 10, 33.5, 100, 170, 500, 1000]
for a in shapes:
    add('GAMMALN(%s)' % g(a), mp.loggamma(mp.mpf(a)), False)
for x in (0.5, 1.5, 2.5, 7.25, 12.9, 13, 13.1, 999, 1000.5, 1e5, 1e9):
    add('GAMMALN(%s)' % g(x), mp.loggamma(mp.mpf(x)), False)

for a in shapes:
    for k in (0.05, 0.5, 1, 2, 6):
        x = float(mp.mpf(a) * k)
        for beta in (1, 2.5):
            xx = x * beta
            v = lower(a, mp.mpf(xx) / beta)
            add('GAMMADIST(%s,%s,%s,TRUE)' % (g(xx), g(a), g(beta)), v, v < 1e-6 or v > 1 - 1e-6)
            if a <= 170:
                d = mp.mpf(xx) ** (a - 1) * mp.exp(-mp.mpf(xx) / beta) / (mp.mpf(beta) ** a * mp.gamma(a))
                add('GAMMADIST(%s,%s,%s,FALSE)' % (g(xx), g(a), g(beta)), d, d < 1e-6)

for a in shapes:
    # Below shape 0.5 the far lower tail lies beyond the search's 100 rounds.
    for p in (1e-6, 0.001, 0.05, 0.5, 0.95, 0.999) if a >= 0.5 else (0.05, 0.5, 0.95, 0.999):
        for beta in (1, 2):
            x = quantile(lambda t: lower(a, t), p)
            add('GAMMAINV(%s,%s,%s)' % (g(p), g(a), g(beta)), x * beta, p < 1e-5)

for df in (1, 2, 3, 5, 10, 30, 100, 333, 1000, 2000):
    for k in (0.1, 0.5, 1, 1.5, 3):
        x = round(df * k, 6)
        v = upper(mp.mpf(df) / 2, mp.mpf(x) / 2)
        add('CHIDIST(%s,%d)' % (g(x), df), v, v < 1e-6)
    for p in (0.999, 0.95, 0.5, 0.05, 0.001, 1e-6):
        x = quantile(lambda t: -upper(mp.mpf(df) / 2, t / 2), -mp.mpf(p))
        add('CHIINV(%s,%d)' % (g(p), df), x, p < 1e-5 or p > 0.99)

# Discrete: exact.
def binom(k, n, p):
    return Fraction(math.comb(n, k)) * p ** k * (1 - p) ** (n - k)


for n, p in ((10, '0.5'), (20, '0.3'), (100, '0.07'), (1029, '0.5'), (1030, '0.5'), (2000, '0.4'), (2000, '0.013')):
    pf = Fraction(p)
    mean = n * float(pf)
    sd = math.sqrt(n * float(pf) * (1 - float(pf)))
    ks = sorted({max(0, min(n, int(mean + d * sd))) for d in (-3, -1.5, 0, 0.7, 2, 3.5)})
    for k in ks:
        # Above 1029 trials the terms below 1e-12 of the largest are left
        # out, which shows in the last digits of results below 0.05.
        tail = 5e-2 if n >= 1030 else 1e-6
        v = binom(k, n, pf)
        add('BINOMDIST(%d,%d,%s,FALSE)' % (k, n, p), v, v < tail)
        c = sum(binom(i, n, pf) for i in range(k + 1))
        add('BINOMDIST(%d,%d,%s,TRUE)' % (k, n, p), c, c < tail)

for f, s, p in ((10, 5, '0.25'), (0, 3, '0.5'), (40, 12, '0.3'), (900, 200, '0.2'), (1500, 300, '0.17')):
    pf = Fraction(p)
    v = Fraction(math.comb(f + s - 1, s - 1)) * pf ** s * (1 - pf) ** f
    add('NEGBINOMDIST(%d,%d,%s)' % (f, s, p), v, v < 1e-6)

for k, n, K, N in ((1, 4, 8, 20), (3, 10, 30, 100), (50, 200, 500, 1000), (490, 1000, 1500, 3000),
                   (40, 300, 400, 2500), (5, 20, 500, 2000)):
    v = Fraction(math.comb(K, k) * math.comb(N - K, n - k), math.comb(N, n))
    add('HYPGEOMDIST(%d,%d,%d,%d)' % (k, n, K, N), v, v < 1e-6)

for x, mean in ((2, 5), (0, 0.5), (10, 3.2), (170, 150), (200, 150), (120, 150), (1000, 1000), (30, 1e3), (200000, 200000),
                 (199000, 200000), (5, 1e12)):
    m = mp.mpf(mean)
    # The sums relative to the largest term (see BINOMDIST) show in the tails.
    tail = 5e-2 if x > 170 or math.log10(mean) * x >= 290 else 1e-6
    v = m ** x * mp.exp(-m) / mp.factorial(x)
    add('POISSON(%d,%s,FALSE)' % (x, g(mean)), v, v < tail)
    c = mp.gammainc(x + 1, m, mp.inf, regularized=True)
    add('POISSON(%d,%s,TRUE)' % (x, g(mean)), c, c < tail)

with open(os.path.join(HERE, 'distribution_cases.csv'), 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(['formula', 'expected', 'tolerance'])
    w.writerows(cases)
print(len(cases), 'cases')
