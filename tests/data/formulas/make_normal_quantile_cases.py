#!/usr/bin/python3
# Writes normal_quantile_cases.csv: the normal quantiles just off the median,
# p = 0.5 + 10^-k and 0.5 - 10^-k for k = 1 to 16, through NORMSINV,
# NORM.S.INV, NORMINV, NORM.INV and LOGNORM.INV, each beside its value worked
# out by mpmath at 50 digits from p as the sheet holds it (the double nearest
# the sum, as the formula adds it), so that the quantile's relative error can
# be measured where p - 0.5 is tiny. LOGNORM.INV takes the deviation 10^k,
# so that its result, about e^2.5, carries the quantile's relative error.
# Run: /usr/bin/python3 make_normal_quantile_cases.py
import csv, os
import mpmath

mpmath.mp.dps = 50


def quantile(p):
    # Exactly the double p less one half, then the inverse of the distribution.
    return mpmath.sqrt(2) * mpmath.erfinv(2 * (mpmath.mpf(p) - mpmath.mpf('0.5')))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'normal_quantile_cases.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['formula', 'exact'])
        for k in range(1, 17):
            for sign in ('+', '-'):
                p_text = '0.5%s1E-%d' % (sign, k)
                p = 0.5 + 10.0 ** -k if sign == '+' else 0.5 - 10.0 ** -k
                assert p == (0.5 + float('1E-%d' % k) if sign == '+' else 0.5 - float('1E-%d' % k))
                z = quantile(p)
                sd = mpmath.mpf(10) ** k
                rows = [('NORMSINV(%s)' % p_text, z),
                        ('NORM.S.INV(%s)' % p_text, z),
                        ('NORMINV(%s,0,1)' % p_text, z),
                        ('NORM.INV(%s,0,1E+20)' % p_text, z * mpmath.mpf(10) ** 20),
                        ('LOGNORM.INV(%s,0,1E+%d)' % (p_text, k), mpmath.exp(sd * z))]
                for formula, exact in rows:
                    w.writerow(['=' + formula, mpmath.nstr(exact, 20)])


if __name__ == '__main__':
    main()
