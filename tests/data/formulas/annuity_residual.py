#!/usr/bin/python3
# Puts rates found by the engine back into the functions they are roots of,
# in exact rational arithmetic (fractions), and prints every case whose
# residual exceeds the solver's tolerance. Reads lines from stdin:
#   RATE nper pmt pv fv type rate     balance fv + pv(1+r)^n + pmt e((1+r)^n - 1)/r, |.| < 1e-7
#   IRR rate v0 v1 ...                sum v_j / (1+r)^j from the first non-zero flow, |.| < 1e-9 max|v|
# The result is a double: besides the tolerance, a residual may hold what the
# rounding of the rate to its 53 bits moves the function by (its slope times
# one unit in the last place of the rate).
# Prints nothing when every residual is within its tolerance.
import sys
from fractions import Fraction

def ulp(r):
    return abs(r) * Fraction(1, 2**52)


def rate_residual(nper, pmt, pv, fv, typ, r):
    if r == 0:
        return fv + pv + pmt * nper
    f = (1 + r) ** nper
    e = (1 + r) if typ != 0 else 1
    return fv + pv * f + pmt * e * (f - 1) / r


def rate_slope(nper, pmt, pv, fv, typ, r):
    if r == 0:
        return pv * nper + pmt * nper * (nper - 1) / 2
    f, df = (1 + r) ** nper, nper * (1 + r) ** (nper - 1)
    e, de = ((1 + r), 1) if typ != 0 else (1, 0)
    return pv * df + pmt * (de * (f - 1) / r + e * (df * r - (f - 1)) / r ** 2)


def irr_slope(r, values):
    while values and values[0] == 0:
        values = values[1:]
    return sum(-j * v / (1 + r) ** (j + 1) for j, v in enumerate(values))


def irr_residual(r, values):
    while values and values[0] == 0:
        values = values[1:]
    return sum(v / (1 + r) ** j for j, v in enumerate(values))


def main():
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        kind, numbers = fields[0], [Fraction(x) for x in fields[1:]]
        if kind == 'RATE':
            nper, pmt, pv, fv, typ, r = numbers
            n = int(nper)
            residual = rate_residual(n, pmt, pv, fv, typ, r)
            tolerance = Fraction(1, 10**7) + abs(rate_slope(n, pmt, pv, fv, typ, r)) * ulp(r)
        else:
            r, values = numbers[0], numbers[1:]
            residual = irr_residual(r, values)
            tolerance = Fraction(1, 10**9) * max(abs(v) for v in values) + abs(irr_slope(r, values)) * ulp(r)
        if abs(residual) >= tolerance:
            print('%s residual %g' % (line.strip(), float(residual)))


if __name__ == '__main__':
    main()
