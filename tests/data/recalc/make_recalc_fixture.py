#!/usr/bin/python3
"""Writes recalc.xlsx with openpyxl (formulas, no cached values) and the
values gnumeric computes for it: `ssconvert --recalc` writes one CSV a sheet
(recalc.<sheet>.csv). Run from this folder; the outputs are committed."""
import subprocess
import openpyxl
from openpyxl.workbook.defined_name import DefinedName

# (cell, formula or constant) of the Calc sheet; tests/engine/api reads the
# same list from calc_cells.txt to build the workbook through the API.
CALC = [
    ("A1", 7), ("A2", 3),
    ("B1", "=SUM(Data!B2:B6)"),
    ("B2", '=IF(A1>A2,"big","small")'),
    ("B3", "=AND(A1>5,A2<5)"),
    ("B4", '=VLOOKUP("cherry",Data!A2:B6,2,FALSE)'),
    ("B5", '=VLOOKUP("date",Fruits,2,FALSE)'),
    ("B6", "=DATE(2024,3,15)"),
    ("B7", "=YEAR(B6)"),
    ("B8", "=YEAR(DATE(1999,12,31))+1"),
    ("B9", "=Rate*A1"),
    ("B10", "=SUM(Data:Q2!B2:B4)"),
    ("B11", "=IF(AND(B1>20,B3),SUM(B1,B9),0)"),
    ("B12", "=B1/A1"),
    ("B13", "=SUM(B1:B12)"),
    ("B14", "=VLOOKUP(2.5,Data!B2:B6,1,TRUE)"),
    ("B15", "=IF(ISNUMBER(B4),B4*2,-1)"),
    ("B16", "=MONTH(B6)+DAY(B6)"),
    ("B17", "=Q2!B3-Data!B3"),
    ("B18", '=IF(B2="big",AND(TRUE,NOT(B3)),"no")'),
    ("B19", "=SUM(Q2!B2:B4)/3"),
    ("B20", "=YEAR(B6+365)-DATE(2000,1,1)/1000"),
]
DATA = [("A1", "Key"), ("B1", "Val"), ("A2", "apple"), ("B2", 1.5), ("A3", "banana"), ("B3", 2.25),
        ("A4", "cherry"), ("B4", 3), ("A5", "date"), ("B5", 4.75), ("A6", "elder"), ("B6", 10)]
Q2 = [("A1", "Quarter"), ("B2", 100), ("B3", 200.5), ("B4", 300)]
NAMES = [("Rate", "Data!$B$6"), ("Fruits", "Data!$A$2:$B$6")]


def main():
    book = openpyxl.Workbook()
    data = book.active
    data.title = "Data"
    q2 = book.create_sheet("Q2")
    calc = book.create_sheet("Calc")
    for sheet, cells in ((data, DATA), (q2, Q2), (calc, CALC)):
        for cell, value in cells:
            sheet[cell] = value
    for name, target in NAMES:
        book.defined_names.append(DefinedName(name, attr_text=target))
    book.save("recalc.xlsx")
    with open("calc_cells.txt", "w") as out:
        for sheet, cells in (("Data", DATA), ("Q2", Q2), ("Calc", CALC)):
            for cell, value in cells:
                out.write(f"{sheet}\t{cell}\t{value}\n")
        for name, target in NAMES:
            out.write(f"#name\t{name}\t={target}\n")
    subprocess.run(["ssconvert", "--recalc", "-S", "recalc.xlsx", "recalc.%s.csv"], check=True,
                   stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
