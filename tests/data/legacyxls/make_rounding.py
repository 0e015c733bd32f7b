#!/usr/bin/python3
"""Builds rounding.xlsx, 300 (value, format) pairs whose value has a 5 in
the first place its format does not show (x.5 with 0, x.x5 with 0.0, x.xx5
with 0.00, x.xxx5 with 0.000, negative ones, grouped, percent, scientific
and with a literal after the number). Most of them lie just below or just
above the half in binary (1.15 is 1.149999...), so a renderer that rounds
the binary value and one that rounds the decimal the number shows differ.
Writes rounding_cases.csv beside it (the value as Python's repr, the
format), which the test reads; the test has LibreOffice render the
workbook.

Run by hand:  /usr/bin/python3 make_rounding.py
"""

import csv
import os

from openpyxl import Workbook

HERE = os.path.dirname(os.path.abspath(__file__))


def halves(decimals, keys):
    """The values k + 0.5 in the place after the last of decimals, as
    decimal texts: decimals 2 and k 267 give 2.675."""
    texts = []
    for k in keys:
        digits = str(10 * k + 5).rjust(decimals + 2, '0')
        texts.append(digits[:-(decimals + 1)] + '.' + digits[-(decimals + 1):])
    return texts


def cases():
    out = []
    for decimals, fmt, keys in ((0, '0', range(0, 30)), (1, '0.0', range(0, 90)),
                                (2, '0.00', range(100, 300, 2)), (3, '0.000', range(1000, 1050))):
        out += [(text, fmt) for text in halves(decimals, keys)]
    out += [('-' + text, '0.00') for text in halves(2, range(100, 110))]
    out += [(text, '#,##0.00') for text in ('1234.565', '2345.675', '10000.005', '98765.435', '1000.125')]
    out += [(text, '0.0%') for text in ('0.0115', '0.0125', '0.2675', '0.00285', '0.1005')]
    out += [(text, fmt) for text, fmt in (('115000', '0.0E+00'), ('0.002675', '0.00E+00'), ('1.005', '0.00E+00'),
                                           ('83450000000', '0.00E+00'), ('1.115', '0.00E+00'))]
    out += [(text, '0.0 "kg"') for text in ('1.15', '2.25', '0.35', '4.45', '10.55')]
    return out


def main():
    wb = Workbook()
    ws = wb.active
    with open(os.path.join(HERE, 'rounding_cases.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        for row, (text, fmt) in enumerate(cases(), start=1):
            value = float(text)
            cell = ws.cell(row=row, column=1, value=value)
            cell.number_format = fmt
            w.writerow([repr(value), fmt])
    wb.save(os.path.join(HERE, 'rounding.xlsx'))


if __name__ == '__main__':
    main()
