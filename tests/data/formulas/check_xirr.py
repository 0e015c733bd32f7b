#!/usr/bin/python3
# Puts XIRR's rates back into their cash flows: each line of the file named
# on the command line is "values|dates|rate" (values and dates separated by
# ';'). The flows and the rate are taken exactly (fractions), the powers to
# 50 digits, and the net present value from the date of the first value
# that is not 0 must be within 1e-9 of the largest flow. Prints every line
# that is not, and "checked N".
import sys
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 50


def residual(values, dates, rate):
    first = next(i for i, v in enumerate(values) if v != 0)
    growth = Decimal(1) + Decimal(rate.numerator) / Decimal(rate.denominator)
    total = Fraction(0)
    for v, d in zip(values[first:], dates[first:]):
        power = (growth.ln() * Decimal(d - dates[first]) / Decimal(365)).exp()
        total += v / Fraction(power)
    return total


def main():
    bad = 0
    count = 0
    with open(sys.argv[1], encoding='utf-8') as f:
        for line in f:
            if not line.strip():
                continue
            values, dates, rate = line.strip().split('|')
            values = [Fraction(v) for v in values.split(';')]
            dates = [int(d) for d in dates.split(';')]
            r = residual(values, dates, Fraction(float(rate)))
            count += 1
            if abs(r) > Fraction(1, 10 ** 9) * max(abs(v) for v in values):
                bad += 1
                print('residual %s for %s' % (float(r), line.strip()))
    print('checked %d' % count)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
