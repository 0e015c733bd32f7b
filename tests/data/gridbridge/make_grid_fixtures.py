#!/usr/bin/python3
"""Makes the grid bridge fixtures.

grid.xlsx is written by openpyxl: a "Data" sheet of texts, whole and
fractional numbers under several number formats, dates, Booleans, a merged
range with a solid yellow fill, and two more sheets, "Second" and "third".
grid.xls is LibreOffice's .xls of the same workbook. grid_xlsx.csv and
grid_xls.csv are LibreOffice's CSV of the first sheet of each (cells as
shown, UTF-8, comma-separated, every text quoted).

Run from this folder: /usr/bin/python3 make_grid_fixtures.py
"""
import datetime
import os
import shutil
import subprocess
import tempfile

import openpyxl
from openpyxl.styles import Alignment, Font, PatternFill

HERE = os.path.dirname(os.path.abspath(__file__))


def make_xlsx(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(["Name", "Count", "Price", "Share", "When", "Flag", "Plain"])
    rows = [
        ("apple", 3, 1.5, 0.25, datetime.date(2024, 1, 31), True, 1234.5),
        ("pear", 12, 0.75, 0.5, datetime.date(1999, 12, 31), False, -7),
        ("  padded  ", 0, 1234.567, 1, datetime.date(2000, 2, 29), True, 0.125),
        ("two\nlines", -4, 99.999, 0.125, datetime.date(2023, 7, 4), False, 100000),
    ]
    for row in rows:
        ws.append(row)
    for r in range(2, 2 + len(rows)):
        ws.cell(r, 3).number_format = "0.00"
        ws.cell(r, 4).number_format = "0%"
        ws.cell(r, 5).number_format = "yyyy-mm-dd"
    ws["A1"].font = Font(bold=True, size=11)
    ws["B8"] = "merged"
    ws.merge_cells("B8:C9")
    ws["B8"].fill = PatternFill("solid", fgColor="FFFF00")
    ws["B8"].alignment = Alignment(horizontal="center", vertical="center")
    ws["E8"] = "thousands"
    ws["F8"] = 1234567.891
    ws["F8"].number_format = "#,##0.00"
    second = wb.create_sheet("Second")
    second["A1"] = "second sheet"
    third = wb.create_sheet("third")
    third["B2"] = 3
    wb.save(path)


def soffice(args, profile):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore"] + args,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def main():
    xlsx = os.path.join(HERE, "grid.xlsx")
    make_xlsx(xlsx)
    work = tempfile.mkdtemp(prefix="grid_fixtures_")
    try:
        profile = os.path.join(work, "profile")
        soffice(["--convert-to", "xls:MS Excel 97", "--outdir", work, xlsx], profile)
        shutil.copy(os.path.join(work, "grid.xls"), os.path.join(HERE, "grid.xls"))
        csv_filter = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true'
        for source, target in (("grid.xlsx", "grid_xlsx.csv"), ("grid.xls", "grid_xls.csv")):
            sub = os.path.join(work, target + ".d")
            os.mkdir(sub)
            soffice(["--convert-to", csv_filter, "--outdir", sub, os.path.join(HERE, source)], profile)
            shutil.copy(os.path.join(sub, os.path.splitext(source)[0] + ".csv"), os.path.join(HERE, target))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
