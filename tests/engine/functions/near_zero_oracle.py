#!/usr/bin/python3
# Exact values for the annuities at tiny rates and for COTH and CSCH near 0.
#
# PV, FV and PMT for rates from 1E-20 to 1E-6, nper 10 and 360, payments at
# the end and at the beginning, in exact rational arithmetic (fractions) on
# the doubles the formulas hold; COTH and CSCH for x from 1E-300 to 20 (and
# their negatives) with mpmath at 60 digits.
#
# Prints one case a line: formula <tab> exact value (repr of the nearest
# double) <tab> the relative tolerance the result must meet.
from fractions import Fraction

import mpmath

mpmath.mp.dps = 60


def annuity_parts(rate, nper, typ):
    r = Fraction(rate)
    f = (1 + r) ** nper
    e = 1 + r if typ else 1
    return r, f, e


def pv(rate, nper, pmt, fv, typ):
    r, f, e = annuity_parts(rate, nper, typ)
    return (-fv - pmt * e * (f - 1) / r) / f


def fv(rate, nper, pmt, pv, typ):
    r, f, e = annuity_parts(rate, nper, typ)
    return -pv * f - e * pmt / r * (f - 1)


def pmt(rate, nper, pv, fv, typ):
    r, f, e = annuity_parts(rate, nper, typ)
    return r * (-(pv * f + fv) / e / (f - 1))


def rates():
    for exponent in range(-20, -5):
        for mantissa in (1, 3, 7.5):
            rate = float('%sE%d' % (mantissa, exponent))
            if rate <= 1e-6:
                yield '%sE%d' % (mantissa, exponent), rate


def main():
    for text, rate in rates():
        for nper in (10, 360):
            for typ in (0, 1):
                for other in (0, -1000):
                    args = (text, nper, other, typ)
                    print('PV(%s,%d,-100,%d,%d)\t%r\t1e-12' % (args + (float(pv(rate, nper, -100, other, typ)),)))
                    print('FV(%s,%d,-100,%d,%d)\t%r\t1e-12' % (args + (float(fv(rate, nper, -100, other, typ)),)))
                for other in (0, 500):
                    args = (text, nper, other, typ)
                    print('PMT(%s,%d,100000,%d,%d)\t%r\t1e-12' % (args + (float(pmt(rate, nper, 100000, other, typ)),)))
    xs = ['%dE%d' % (m, e) for e in range(-300, 0, 7) for m in (1, 4)]
    xs += ['0.001', '0.01', '0.1', '0.25', '0.5', '0.75', '1', '1.5', '2', '3', '5', '7.5', '10', '12', '15', '17.5',
           '20']
    for x in xs:
        for sign in ('', '-'):
            v = mpmath.mpf(float(sign + x))
            print('COTH(%s%s)\t%r\t1e-14' % (sign, x, float(mpmath.coth(v))))
            print('CSCH(%s%s)\t%r\t1e-14' % (sign, x, float(mpmath.csch(v))))


if __name__ == '__main__':
    main()
