#!/usr/bin/python3
"""Writes an .xlsx package of N shapes at absolute positions among cells of
sizes of their own.

usage: make_anchors_own_size_cells.py OUT.xlsx N rows|cols
  rows: N rows, each of a height of its own (10.75 to 26.5 points in turn),
        and a shape at each row's top, 1 EMU below it;
  cols: the sheet's 16,384 columns, each of a width of its own (5 to 11
        characters in turn), and N shapes 900,000 EMU apart along the first
        row, inside the columns.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_anchors_own_width_columns import A, MAIN, REL, XDR, write_package  # noqa: E402

EMU_PER_POINT = 12700


def shape(i, x, y):
    return ('<xdr:absoluteAnchor><xdr:pos x="%d" y="%d"/><xdr:ext cx="9525" cy="9525"/>'
            '<xdr:sp macro="" textlink=""><xdr:nvSpPr><xdr:cNvPr id="%d" name="S%d"/><xdr:cNvSpPr/></xdr:nvSpPr>'
            '<xdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp><xdr:clientData/>'
            '</xdr:absoluteAnchor>' % (x, y, i + 2, i))


def rows_book(count):
    heights = [10 + 0.75 * (1 + r % 22) for r in range(count)]
    rows = "".join('<row r="%d" ht="%s" customHeight="1"><c r="A%d"><v>%d</v></c></row>' % (r + 1, h, r + 1, r + 1)
                   for r, h in enumerate(heights))
    shapes, top = [], 0
    for i, h in enumerate(heights):
        shapes.append(shape(i, 1219200, int(top * EMU_PER_POINT) + 1))
        top += h
    return "", rows, "".join(shapes)


def cols_book(count):
    cols = "".join('<col min="%d" max="%d" width="%d" customWidth="1"/>' % (c, c, 5 + c % 7) for c in range(1, 16385))
    # 16,384 columns of 5 characters at least span more than 5 * 10^9 EMU.
    shapes = "".join(shape(i, (i * 900000) % 5000000000 + 1000, 0) for i in range(count))
    return "<cols>%s</cols>" % cols, '<row r="1"><c r="A1"><v>1</v></c></row>', shapes


def main():
    out, count, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    cols, rows, shapes = rows_book(count) if kind == "rows" else cols_book(count)
    sheet = ('<worksheet xmlns="%s" xmlns:r="%s">%s<sheetData>%s</sheetData><drawing r:id="rId1"/></worksheet>'
             % (MAIN, REL, cols, rows))
    write_package(out, sheet, '<xdr:wsDr xmlns:xdr="%s" xmlns:a="%s">%s</xdr:wsDr>' % (XDR, A, shapes))


if __name__ == "__main__":
    main()
