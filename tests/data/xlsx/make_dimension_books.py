"""Writes workbooks whose sheets' `dimension` may claim far more than they hold.

Usage:
  make_dimension_books.py OUT.xlsx SHEETS [REF]
      SHEETS sheets made by xlsxwriter, each with one row of ten numbers
      (A1:J1); with REF, every sheet's dimension is rewritten to claim REF.
  make_dimension_books.py --one-part OUT.xlsx SHEETS REF
      SHEETS sheets that all point at one sheet part with no cells whose
      dimension claims REF.

A reader that reserves what a dimension claims takes memory the file never
fills: a few kilobytes can ask for gigabytes.
"""
import re
import sys
import zipfile

import xlsxwriter

NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def honest(out, sheets):
    book = xlsxwriter.Workbook(out)
    for s in range(sheets):
        sheet = book.add_worksheet(f"S{s}")
        for col in range(10):
            sheet.write_number(0, col, col + 0.5)
    book.close()


def claim(out, ref):
    with zipfile.ZipFile(out) as z:
        parts = [(info, z.read(info.filename)) for info in z.infolist()]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in parts:
            if info.filename.startswith("xl/worksheets/sheet"):
                data = re.sub(rb'<dimension ref="[^"]*"/>', f'<dimension ref="{ref}"/>'.encode(), data)
            z.writestr(info, data)


def one_part(out, sheets, ref):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr("_rels/.rels",
                   f'<Relationships xmlns="{NS_PKG}"><Relationship Id="rId1" Type="{NS_REL}/officeDocument" '
                   'Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml",
                   f'<workbook xmlns="{NS_MAIN}" xmlns:r="{NS_REL}"><sheets>' +
                   "".join(f'<sheet name="S{i}" sheetId="{i}" r:id="r{i}"/>' for i in range(1, sheets + 1)) +
                   "</sheets></workbook>")
        z.writestr("xl/_rels/workbook.xml.rels",
                   f'<Relationships xmlns="{NS_PKG}">' +
                   "".join(f'<Relationship Id="r{i}" Type="{NS_REL}/worksheet" Target="worksheets/sheet1.xml"/>'
                           for i in range(1, sheets + 1)) + "</Relationships>")
        z.writestr("xl/worksheets/sheet1.xml",
                   f'<worksheet xmlns="{NS_MAIN}"><dimension ref="{ref}"/><sheetData/></worksheet>')


def main():
    args = sys.argv[1:]
    if args[0] == "--one-part":
        one_part(args[1], int(args[2]), args[3])
        return
    honest(args[0], int(args[1]))
    if len(args) > 2:
        claim(args[0], args[2])


main()
