#!/usr/bin/python3
# The recalculation benchmark's workbook as .xlsx, and LibreOffice's time for
# it: 10,000 numbers in column A; 60,000 running balances in B:G (row i adds
# A(i) times 1..6 to the row above); 40,000 aggregates in H:K - SUM and
# COUNT over A1:A1000 .. A1:A10000 (ten ranges, repeated), AVERAGE and SUM
# over sliding windows of 1,000 rows. bench/RecalcBench.cpp builds the same
# sheet in memory. openpyxl writes the file (no cached results); LibreOffice
# (headless, python3-uno) loads it and runs calculateAll().
#
#   /usr/bin/python3 make_recalc_bench.py [out.xlsx]
import os, resource, shutil, sys, tempfile, time

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data'))

ROWS = 10000


def number(i):
    return (i * 7919 % 1000) / 10.0


def build(path):
    book = openpyxl.Workbook()
    sheet = book.active
    for i in range(1, ROWS + 1):
        sheet.cell(row=i, column=1, value=number(i))
        for j in range(6):
            col = 'BCDEFG'[j]
            sheet.cell(row=i, column=2 + j,
                       value='=A1*%d' % (j + 1) if i == 1 else '=%s%d+A%d*%d' % (col, i - 1, i, j + 1))
        last = 1000 * (1 + i % 10)
        start = 1 + (i - 1) % (ROWS - 999)
        sheet.cell(row=i, column=8, value='=SUM($A$1:$A$%d)' % last)
        sheet.cell(row=i, column=9, value='=COUNT($A$1:$A$%d)' % last)
        sheet.cell(row=i, column=10, value='=AVERAGE(A%d:A%d)' % (start, start + 999))
        sheet.cell(row=i, column=11, value='=SUM(A%d:A%d)' % (start, start + 999))
    book.save(path)


def libreoffice_time(path):
    from headless_office import Office
    with Office('dzvbench') as office:
        t0 = time.perf_counter()
        doc = office.load(path)
        t1 = time.perf_counter()
        doc.calculateAll()
        t2 = time.perf_counter()
        check = doc.Sheets.getByIndex(0).getCellByPosition(1, ROWS - 1).getValue()
        doc.close(True)
    peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return t1 - t0, t2 - t1, check, peak_kib


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(tempfile.gettempdir(), 'recalc_bench.xlsx')
    build(out)
    print('wrote', out)
    if shutil.which('soffice'):
        load, calc, check, peak = libreoffice_time(out)
        print('LibreOffice: load %.3f s, calculateAll %.3f s, B%d = %.1f, peak %.0f MiB'
              % (load, calc, ROWS, check, peak / 1024.0))


if __name__ == '__main__':
    main()
