#!/usr/bin/python3
# Writes dates.csv: date and time formulas with the results Python's datetime
# gives for them in the 1900 and in the 1904 date system (serials through
# openpyxl's to_excel and from_excel). An empty result is not compared: the
# 1900 system's serials before 1 March 1900, which to_excel does not count
# as the file formats do.
# Run: /usr/bin/python3 make_dates.py
import csv, datetime, os
from openpyxl.utils.datetime import to_excel, from_excel, WINDOWS_EPOCH, MAC_EPOCH

EPOCHS = (WINDOWS_EPOCH, MAC_EPOCH)
FIRST_COUNTED = datetime.datetime(1900, 3, 1)


def number(x):
    return repr(float(x))


def serial(dt, epoch):
    if epoch == WINDOWS_EPOCH and dt < FIRST_COUNTED:
        return ''
    return number(to_excel(dt, epoch))


def date_case(y, m, d):
    if y < 0 or y > 9999:
        return ['#NUM!'] * 2
    year = y + 1900 if y < 1900 else y
    if year > 9999:
        return ['#NUM!'] * 2
    months = year * 12 + (m - 1)
    year, month = divmod(months, 12)
    if year < 1 or year > 9999:
        return ['#NUM!'] * 2
    try:
        dt = datetime.datetime(year, month + 1, 1) + datetime.timedelta(days=d - 1)
    except OverflowError:
        return ['#N/A'] * 2
    return [serial(dt, e) for e in EPOCHS]


def main():
    rows = []
    for y in (1900, 1904, 1950, 2000, 2008, 2024, 9998, 108, 0, 1899, -1, 10000):
        for m in (-13, -3, 0, 1, 2, 12, 14, 25):
            for d in (-1, 0, 1, 15, 29, 31, 60):
                rows.append(['DATE(%d,%d,%d)' % (y, m, d)] + date_case(y, m, d))
    for h, m, s in ((0, 59, 60), (25, 0, 0), (0, 0, 86400), (12, 30, 30), (23, 59, 59), (0, 0, 0), (1, 120, 3600),
                    (100, 100, 100), (0, 0, 2147483647), (-1, 0, 0), (0, -1, 0), (0, 0, -1)):
        if min(h, m, s) < 0:
            rows.append(['TIME(%d,%d,%d)' % (h, m, s), '#NUM!', '#NUM!'])
            continue
        seconds = datetime.timedelta(hours=h, minutes=m, seconds=s).total_seconds() % 86400
        rows.append(['TIME(%d,%d,%d)' % (h, m, s)] + [number(seconds / 86400)] * 2)
    fractions = (0, 0.25, 0.5, 1 / 3, (13 * 3600 + 14 * 60 + 15) / 86400, (23 * 3600 + 59 * 60 + 59) / 86400)
    for day in (61, 366, 1462, 36526, 43831, 45000, 2957000):
        for f in fractions:
            value = day + f
            for name, part in (('DAY', 'day'), ('MONTH', 'month'), ('YEAR', 'year'), ('HOUR', 'hour'),
                               ('MINUTE', 'minute'), ('SECOND', 'second')):
                rows.append(['%s(%s)' % (name, repr(value))] +
                            [str(getattr(from_excel(value, e), part)) for e in EPOCHS])
    start = datetime.datetime(2024, 7, 14)  # a Sunday
    for i in range(7):
        dt = start + datetime.timedelta(days=i)
        wd = dt.weekday()  # Monday 0
        for t, expected in ((1, (wd + 1) % 7 + 1), (2, wd + 1), (3, wd)):
            rows.append(['WEEKDAY(DATE(%d,%d,%d),%d)' % (dt.year, dt.month, dt.day, t)] + [str(expected)] * 2)
        rows.append(['WEEKDAY(DATE(%d,%d,%d))' % (dt.year, dt.month, dt.day)] + [str((wd + 1) % 7 + 1)] * 2)
    for y in range(2000, 2031):
        for m, d in ((1, 1), (12, 31)):
            week = datetime.date(y, m, d).isocalendar()[1]
            rows.append(['ISOWEEKNUM(DATE(%d,%d,%d))' % (y, m, d)] + [str(week)] * 2)
    pairs = (((2021, 3, 15), (2021, 2, 1)), ((2020, 3, 1), (2020, 2, 28)), ((1999, 12, 31), (2024, 2, 29)),
             ((2000, 1, 1), (2000, 1, 1)))
    for a, b in pairs:
        days = (datetime.date(*a) - datetime.date(*b)).days
        rows.append(['DAYS(DATE(%d,%d,%d),DATE(%d,%d,%d))' % (a + b)] + [str(days)] * 2)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'dates.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['formula', 'dates1900', 'dates1904'])
        w.writerows(rows)


if __name__ == '__main__':
    main()
