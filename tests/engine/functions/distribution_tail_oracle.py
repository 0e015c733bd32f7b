#!/usr/bin/python3
# Exact values for the gamma, chi-square and normal quantiles from the far
# lower tail to the far upper one, and for the gamma density at shapes up to
# 1000, with mpmath at 40 digits.
#
# Prints one case a line: formula <tab> exact value (repr of the nearest
# double) <tab> the relative tolerance the result must meet.
import mpmath

mpmath.mp.dps = 40

PROBABILITIES = [1e-300, 1e-200, 1e-100, 1e-50, 1e-20, 1e-12, 1e-10, 1e-5, 0.001, 0.05, 0.3, 0.5, 0.7, 0.95,
                 0.999, 1 - 1e-5, 1 - 1e-10, 1 - 1e-12, 1 - 1e-15]


def lower(a, x):
    return mpmath.gammainc(a, 0, x, regularized=True)


def upper(a, x):
    return mpmath.gammainc(a, x, mpmath.inf, regularized=True)


def solve(tail, target):
    """x > 0 with tail(x) = target, tail monotonic; solved on log x and log tail."""
    target = mpmath.mpf(target)
    g = lambda u: mpmath.log(tail(mpmath.exp(u))) - mpmath.log(target)
    lo, hi = mpmath.mpf(-1), mpmath.mpf(1)
    while g(lo) * g(hi) > 0:
        lo, hi = lo * 2, hi * 2
    # Bisection to a narrow bracket, then the secant method to 40 digits.
    for _ in range(60):
        mid = (lo + hi) / 2
        if g(lo) * g(mid) <= 0:
            hi = mid
        else:
            lo = mid
    u = mpmath.findroot(g, (lo, hi), solver='secant', tol=1e-70)
    assert abs(g(u)) < mpmath.mpf(10) ** -30, (target, u)
    return mpmath.exp(u)


def number(x):
    return repr(float(x))


def main():
    for p in PROBABILITIES:
        text = repr(p)
        for df in (1, 2, 3, 10, 100):
            a = mpmath.mpf(df) / 2
            # The upper tail's quantile; 1 - p would lose p's digits.
            x = 2 * (solve(lambda y: upper(a, y), p) if p <= 0.5 else solve(lambda y: lower(a, y), 1 - mpmath.mpf(p)))
            for name in ('CHIINV', 'CHISQ.INV.RT'):
                print('%s(%s,%d)\t%s\t1e-12' % (name, text, df, number(x)))
        for shape, scale in ((0.5, 1), (1, 2), (3, 2), (10, 0.5), (100, 1), (1000, 3)):
            a = mpmath.mpf(shape)
            if p <= 0.5:
                x = scale * solve(lambda y: lower(a, y), p)
            else:
                x = scale * solve(lambda y: upper(a, y), 1 - mpmath.mpf(p))
            for name in ('GAMMAINV', 'GAMMA.INV'):
                print('%s(%s,%r,%r)\t%s\t1e-12' % (name, text, shape, scale, number(x)))
        z = mpmath.sqrt(2) * mpmath.erfinv(2 * mpmath.mpf(p) - 1) if 1e-10 < p < 1 - 1e-10 else None
        if z is None:
            ncdf = lambda t: mpmath.ncdf(t)
            # Far out the quantile of p and of 1 - p differ in sign alone.
            q = p if p < 0.5 else 1 - mpmath.mpf(p)
            g = lambda t: mpmath.log(ncdf(t)) - mpmath.log(q)
            z = mpmath.findroot(g, (-40, -1), solver='anderson', tol=1e-60, verify=False)
            if p > 0.5:
                z = -z
        print('NORMSINV(%s)\t%s\t1e-12' % (text, number(z)))
        print('NORM.INV(%s,7,2)\t%s\t1e-12' % (text, number(7 + 2 * z)))
    # The density, where x^(alpha - 1) and gamma(alpha) alone overflow.
    for shape in (0.5, 1, 2, 5, 50, 170, 171, 172, 175, 180, 200, 300, 500, 1000):
        for scale in (1, 1.3):
            a = mpmath.mpf(shape)
            for k in (-3, -1, 0, 1, 3):
                x = max(0.25, round((shape + k * shape ** 0.5) * scale, 2))
                b = mpmath.mpf(scale)
                xx = mpmath.mpf(x)
                d = xx ** (a - 1) * mpmath.exp(-xx / b) / (b ** a * mpmath.gamma(a))
                for name in ('GAMMADIST', 'GAMMA.DIST'):
                    print('%s(%r,%r,%r,FALSE)\t%s\t1e-12' % (name, x, shape, scale, number(d)))


main()
