#!/usr/bin/python3
# The lookup benchmark's workbook as .xlsx, and LibreOffice's time for it:
# 10,000 keys in A beside their values in B and a category in C; 10,000
# exact VLOOKUPs into A1:B10000 in D; 2,500 SUMIFS and 2,500 COUNTIFS over
# the whole columns A to C in E and F. bench/LookupRecalcBench.cpp builds the
# same sheet in memory. openpyxl writes the file (no cached results);
# LibreOffice (headless, python3-uno) loads it and runs calculateAll().
#
#   /usr/bin/python3 make_lookup_bench.py [out.xlsx]
import os, shutil, sys, tempfile

import openpyxl

from make_recalc_bench import libreoffice_time

ROWS = 10000
AGGREGATES = 2500


def build(path):
    book = openpyxl.Workbook()
    sheet = book.active
    for i in range(1, ROWS + 1):
        sheet.cell(row=i, column=1, value=i)
        sheet.cell(row=i, column=2, value=(i * 7919 % 1000) / 10.0)
        sheet.cell(row=i, column=3, value='c%d' % (i % 7))
        key = 1 + (i * 7919) % ROWS
        sheet.cell(row=i, column=4, value='=VLOOKUP(%d,$A$1:$B$10000,2,FALSE)' % key)
        if i <= AGGREGATES:
            sheet.cell(row=i, column=5, value='=SUMIFS($B:$B,$A:$A,">=%d")' % (4 * i))
            sheet.cell(row=i, column=6, value='=COUNTIFS($A:$A,"<=%d",$C:$C,"<>c3")' % (4 * i))
    book.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(tempfile.gettempdir(), 'lookup_bench.xlsx')
    build(out)
    print('wrote', out)
    if shutil.which('soffice'):
        load, calc, _, peak = libreoffice_time(out)
        print('LibreOffice: load %.3f s, calculateAll %.3f s, peak %.0f MiB' % (load, calc, peak / 1024.0))


if __name__ == '__main__':
    main()
