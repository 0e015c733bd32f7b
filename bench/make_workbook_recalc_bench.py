#!/usr/bin/python3
# The workbook recalculation bench's files and gnumeric's time on them.
# Each file holds one sheet of R rows: A a number, B a running SUM chain
# (SUM(A(i),B(i-1))), C an IF over B, D an exact VLOOKUP of the key in H into
# the 1,000-row table F1:G1000, E an IF chain over D, C and the E above:
# four formula cells a row, R = 25,000 (10^5 formulas) and 250,000 (10^6).
# openpyxl writes them without cached results. gnumeric's time is
# `ssconvert --recalc` to CSV less `ssconvert` to CSV without it (load and
# write taken out), best of a few runs; the figures are written to
# bench/workbook_recalc_gnumeric.txt (committed). bench/WorkbookRecalcBench.cpp
# opens the same files and times the workbook object's Recalc(true).
#
#   /usr/bin/python3 make_workbook_recalc_bench.py [dir]   (default /tmp/dzv_recalc_bench)
import os, resource, subprocess, sys, time

import openpyxl

SIZES = {"100k": 25000, "1m": 250000}
TABLE = 1000


def build(path, rows):
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("Chains")
    for i in range(1, rows + 1):
        key = 1 + (i * 7919) % TABLE
        row = [
            (i * 37 % 1000) / 10.0,
            "=SUM(A1)" if i == 1 else "=SUM(A%d,B%d)" % (i, i - 1),
            "=IF(B%d>A%d*2,B%d-A%d,A%d)" % (i, i, i, i, i),
            "=VLOOKUP(H%d,$F$1:$G$%d,2,FALSE)" % (i, TABLE),
            "=IF(D%d>50,C%d+D%d,0)" % (i, i, i) if i == 1 else "=IF(D%d>50,C%d+D%d,E%d)" % (i, i, i, i - 1),
            i if i <= TABLE else None,
            (i * 13 % 100) if i <= TABLE else None,
            key,
        ]
        sheet.append(row)
    book.save(path)


def timed(command):
    t0 = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/dzv_recalc_bench"
    os.makedirs(folder, exist_ok=True)
    lines = []
    for name, rows in SIZES.items():
        path = os.path.join(folder, "workbook_recalc_%s.xlsx" % name)
        if not os.path.exists(path):
            build(path, rows)
        csv = os.path.join(folder, "out_%s.csv" % name)
        runs = 3 if rows < 100000 else 1
        plain = min(timed(["ssconvert", path, csv]) for _ in range(runs))
        recalc = min(timed(["ssconvert", "--recalc", path, csv]) for _ in range(runs))
        with open(csv) as f:
            last = f.read().splitlines()[-1]
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
        lines.append("%s: %d formulas; ssconvert %.3f s, with --recalc %.3f s, recalc %.3f s; peak %.0f MiB; "
                     "last row %s" % (name, rows * 4, plain, recalc, recalc - plain, peak, last))
        print(lines[-1], flush=True)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "workbook_recalc_gnumeric.txt"), "w") as out:
        out.write("gnumeric " + subprocess.run(["ssconvert", "--version"], capture_output=True, text=True)
                  .stdout.strip().splitlines()[0] + "\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
