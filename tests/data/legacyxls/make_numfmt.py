#!/usr/bin/python3
"""Builds numfmt.xlsx, (value, format) pairs for the older engine's number
format renderer: the main engine's pairs (tests/data/numfmt/make_fixture.py)
and cases of dates, times, elapsed times, colours, conditions, text
sections and locale tags. Writes numfmt_cases.csv beside it (kind n or s,
the value, the format, and 1 or 0 as openpyxl's is_date_format judges the
format), which the test reads; the test itself has LibreOffice and
gnumeric render the workbook.

Run by hand:  /usr/bin/python3 make_numfmt.py
"""

import csv
import os
import sys

from openpyxl import Workbook
from openpyxl.styles.numbers import is_date_format

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'numfmt'))
from make_fixture import CASES as MAIN_CASES  # noqa: E402

OWN_CASES = [
    (2.346, '0.00'), (98765, '#,##0'), (-5, '0.00;(0.00)'), (-5, '0.00'), (50, '[>100]0;0'),
    (-50, '[>100]0;0'), (50, '[>100]0;[<-100]0'), (500, '[>100]0;[<-100]0'), (-500, '[>100]0;[<-100]0'),
    (5, '[Red]0'), (-5, '[Blue]0;[Red]-0'), (150, '[>=100][Red]0;[Blue]0'), (1.5, '[h]:mm:ss'),
    (1.5, '[h]'), (1.25, '[mm]:ss'), (1.25, '[ss]'), (0.75, 'h:mm AM/PM'), (65 / 86400, 'mm:ss'),
    (43466, 'mm/dd'), (43466.5, 'dd/mm/yyyy hh:mm:ss'), (0.5, 'hh:mm:ss AM/PM'), (0.1, 'h AM/PM'),
    (43466, '[$-F800]dddd, mmmm dd, yyyy'), (0.5, '[$-F400]h:mm:ss AM/PM'), (1234.5, '[$€-407]#,##0.00'),
    (1234.5, '[$$-409]#,##0.00'), (-1, '0;"neg"'), (0, '0;-0;"zero";@'), (12345.678, 'General'),
    (-12345.678, 'General'), (5, '0 €'), (1e300, '[h]'), (43466.99, 'yyyy-mm-dd'), (0.999999, 'hh:mm:ss'),
    (45000, 'ddd d mmm yyyy'), (45000.25, 'd/m/yy h:mm'), (2.5, '0.0 "h"'), (7, '\\#0'),
    (0.05, '0.0%'), (12, '0 "@"'), ('abc', '0.00'), ('abc', '0;0;0;"x"@'), ('abc', '@" y"'),
    ('abc', '[Red]@'), ('abc', 'General'), ('abc', '"<"@">"'),
]


def main():
    cases = list(MAIN_CASES) + OWN_CASES
    wb = Workbook()
    ws = wb.active
    with open(os.path.join(HERE, 'numfmt_cases.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        for i, (value, fmt) in enumerate(cases, start=1):
            cell = ws.cell(row=i, column=1, value=value)
            cell.number_format = fmt
            date = 1 if is_date_format(fmt) else 0
            if isinstance(value, str):
                w.writerow(['s', value, fmt, date])
            else:
                w.writerow(['n', repr(float(value)), fmt, date])
    wb.save(os.path.join(HERE, 'numfmt.xlsx'))


if __name__ == '__main__':
    main()
