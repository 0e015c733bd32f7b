#!/usr/bin/python3
"""Writes an .xlsx package whose sheet gives each of its 16,384 columns a width
of its own (5 to 11 characters, in turn) and whose drawing holds N shapes at
absolute positions 10^13 EMU to the right of A1, far past the last column.

usage: make_anchors_own_width_columns.py OUT.xlsx N
"""

import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
XDR = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    cols = "".join('<col min="%d" max="%d" width="%d" customWidth="1"/>' % (c, c, 5 + c % 7)
                   for c in range(1, 16385))
    sheet = ('<worksheet xmlns="%s" xmlns:r="%s"><cols>%s</cols><sheetData><row r="1"><c r="A1"><v>1</v></c>'
             '</row></sheetData><drawing r:id="rId1"/></worksheet>' % (MAIN, REL, cols))
    shapes = "".join(
        '<xdr:absoluteAnchor><xdr:pos x="10000000000000" y="0"/><xdr:ext cx="9525" cy="9525"/>'
        '<xdr:sp macro="" textlink=""><xdr:nvSpPr><xdr:cNvPr id="%d" name="S"/><xdr:cNvSpPr/></xdr:nvSpPr>'
        '<xdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp><xdr:clientData/>'
        '</xdr:absoluteAnchor>' % (i + 2) for i in range(count))
    write_package(out, sheet, '<xdr:wsDr xmlns:xdr="%s" xmlns:a="%s">%s</xdr:wsDr>' % (XDR, A, shapes))


def write_package(out, sheet, drawing):
    """Writes a one-sheet package: the sheet part's XML and its drawing part's."""
    types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
             'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
             'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/'
             'workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
             '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
             'officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/drawings/drawing1.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/></Types>')

    def rels(kind, target):
        return ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s"><Relationship Id="rId1" '
                'Type="%s/%s" Target="%s"/></Relationships>' % (PKG_REL, REL, kind, target))

    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels("officeDocument", "xl/workbook.xml"))
        z.writestr("xl/workbook.xml", '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Sheet1" sheetId="1" '
                   'r:id="rId1"/></sheets></workbook>' % (MAIN, REL))
        z.writestr("xl/_rels/workbook.xml.rels", rels("worksheet", "worksheets/sheet1.xml"))
        z.writestr("xl/worksheets/sheet1.xml", sheet)
        z.writestr("xl/worksheets/_rels/sheet1.xml.rels", rels("drawing", "../drawings/drawing1.xml"))
        z.writestr("xl/drawings/drawing1.xml", drawing)


if __name__ == "__main__":
    main()
