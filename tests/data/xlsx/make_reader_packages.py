#!/usr/bin/python3
"""Makes the packages the OpenXML reader tests walk: one workbook each from
openpyxl, xlsxwriter and LibreOffice, and a strict copy of the openpyxl one.

Run from this folder: /usr/bin/python3 make_reader_packages.py
"""
import os
import shutil
import subprocess
import tempfile
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.styles import Border, Font, PatternFill, Side

HERE = os.path.dirname(os.path.abspath(__file__))


def with_openpyxl(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Values"
    ws["A1"] = "text"
    ws["B1"] = 2.5
    ws["C1"] = "=B1*2"
    ws["A2"] = "second"
    ws["A2"].font = Font(bold=True, italic=True, color="FF0000", underline="double")
    ws["B2"].fill = PatternFill("solid", fgColor="00FF00")
    ws["C2"].border = Border(left=Side(style="thin"), bottom=Side(style="double"))
    ws.merge_cells("D1:E2")
    other = wb.create_sheet("Other")
    other["A1"] = "another"
    other["A2"] = True
    wb.save(path)


def with_xlsxwriter(path):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("Rich")
    bold = wb.add_format({"bold": True, "font_color": "blue"})
    ws.write_rich_string("A1", "plain ", bold, "bold", " tail")
    ws.write("A2", 42)
    ws.write_formula("A3", "=A2+1", None, 43)
    ws.write("B1", "shared")
    ws.write("B2", "shared")
    ws.set_column("A:A", 20)
    wb.add_worksheet("Empty")
    wb.close()


def with_libreoffice(source, path):
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + out + "/profile",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out, source],
                       check=True, capture_output=True)
        shutil.copy(os.path.join(out, os.path.splitext(os.path.basename(source))[0] + ".xlsx"), path)


STRICT = [
    ("http://schemas.openxmlformats.org/spreadsheetml/2006/main", "http://purl.oclc.org/ooxml/spreadsheetml/main"),
    ("http://schemas.openxmlformats.org/officeDocument/2006/relationships",
     "http://purl.oclc.org/ooxml/officeDocument/relationships"),
    ("http://schemas.openxmlformats.org/drawingml/2006/main", "http://purl.oclc.org/ooxml/drawingml/main"),
    ("http://schemas.openxmlformats.org/officeDocument/2006/extended-properties",
     "http://purl.oclc.org/ooxml/officeDocument/extendedProperties"),
]


def strict_copy(source, path):
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename.endswith((".xml", ".rels")):
                text = data.decode("utf-8")
                for old, new in STRICT:
                    text = text.replace(old, new)
                data = text.encode("utf-8")
            dst.writestr(info.filename, data)


def main():
    opx = os.path.join(HERE, "reader-openpyxl.xlsx")
    with_openpyxl(opx)
    with_xlsxwriter(os.path.join(HERE, "reader-xlsxwriter.xlsx"))
    with_libreoffice(opx, os.path.join(HERE, "reader-libreoffice.xlsx"))
    strict_copy(opx, os.path.join(HERE, "reader-strict.xlsx"))


if __name__ == "__main__":
    main()
