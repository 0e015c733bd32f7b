#!/usr/bin/python3
# The whole-column lookup benchmark's books as .xlsx, and LibreOffice's time
# to convert each (its start-up included): H1:I10 hold ten rows of data, and
# A1:A20 twenty cells of =VLOOKUP(9,$H:$I+0,2,FALSE) in one book, of
# =MATCH(9,$H:$H*1,0) in the other. bench/LookupRecalcBench.cpp builds the
# same sheets in memory. openpyxl writes the files (no cached results), so
# LibreOffice calculates every formula on load.
#
#   /usr/bin/python3 make_whole_column_lookup_bench.py [folder]
import os, resource, shutil, subprocess, sys, tempfile, time

import openpyxl

H = [3, 1, 4, 1, 5, 9, 2, 6, 5, 3]
I = [2, 7, 1, 8, 2, 8, 1, 8, 2, 8]
FORMULAS = {'vlookup': '=VLOOKUP(9,$H:$I+0,2,FALSE)', 'match': '=MATCH(9,$H:$H*1,0)'}


def build(path, formula):
    book = openpyxl.Workbook()
    sheet = book.active
    for r in range(1, 11):
        sheet.cell(row=r, column=8, value=H[r - 1])
        sheet.cell(row=r, column=9, value=I[r - 1])
    for r in range(1, 21):
        sheet.cell(row=r, column=1, value=formula)
    book.save(path)


def convert_time(path, folder):
    """Wall time of one headless conversion, and the peak of the office's processes (KiB)."""
    out = os.path.join(folder, 'converted')
    os.makedirs(out, exist_ok=True)
    t0 = time.perf_counter()
    subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/profile', '--headless', '--norestore',
                    '--convert-to', 'xlsx', '--outdir', out, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss


def main():
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp())
    os.makedirs(folder, exist_ok=True)
    for name, formula in FORMULAS.items():
        path = os.path.join(folder, 'whole_column_%s.xlsx' % name)
        build(path, formula)
        print('wrote', path)
        if shutil.which('soffice'):
            seconds, peak = convert_time(path, folder)
            print('LibreOffice, %s: %.2f s, peak %.0f MiB' % (name, seconds, peak / 1024.0))


if __name__ == '__main__':
    main()
