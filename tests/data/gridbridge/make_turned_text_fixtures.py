#!/usr/bin/python3
"""Makes the turned-text fixtures.

turned.xlsx is written by openpyxl: a first sheet "Data", then a sheet
"Styles" whose column B holds "Sample" in rows 17 to 20, turned by 0, 45,
90 and 135 degrees (Alignment(text_rotation=...)), general horizontal and
bottom vertical alignment, in rows 42 points high and a column about 180
pixels wide. turned.xls is LibreOffice's .xls of the same workbook.

Run from this folder: /usr/bin/python3 make_turned_text_fixtures.py
"""
import os
import tempfile

import openpyxl
from openpyxl.styles import Alignment

from make_grid_fixtures import soffice

HERE = os.path.dirname(os.path.abspath(__file__))
ROTATIONS = {17: 0, 18: 45, 19: 90, 20: 135}


def make_xlsx(path):
    wb = openpyxl.Workbook()
    wb.active.title = "Data"
    wb.active["A1"] = "first sheet"
    ws = wb.create_sheet("Styles")
    ws["A1"] = "Turned text"
    ws.column_dimensions["A"].width = 12
    ws.column_dimensions["B"].width = 25
    ws.column_dimensions["C"].width = 12
    for row, rotation in ROTATIONS.items():
        ws.cell(row, 1, "%d degrees" % rotation)
        cell = ws.cell(row, 2, "Sample")
        if rotation:
            cell.alignment = Alignment(text_rotation=rotation)
        ws.cell(row, 3, "next")
        ws.row_dimensions[row].height = 42
    wb.save(path)


def main():
    xlsx = os.path.join(HERE, "turned.xlsx")
    make_xlsx(xlsx)
    with tempfile.TemporaryDirectory(prefix="turned_fixtures_") as work:
        soffice(["--convert-to", "xls:MS Excel 97", "--outdir", HERE, xlsx], os.path.join(work, "profile"))


if __name__ == "__main__":
    main()
