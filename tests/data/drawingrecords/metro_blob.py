#!/usr/bin/python3
"""The DrawingML package a tertiary property table keeps (its metroBlob),
zipped from a shape xlsxwriter drew.

  metro_blob.py FOLDER
      writes FOLDER/shape.xlsx (xlsxwriter: a rounded rectangle text box
      "Hello", 14 pt bold red, with a 2 pt blue line, placed by its cells)
      and FOLDER/blob.zip: a package whose root relationship of type
      shapeXml names drs/shapexml.xml, which holds the drawing's anchor
      inside an xdr:anchor element. Prints what ElementTree reads in the
      anchor: the preset name, the line width and the run's size, bold flag
      and colour.
"""

import os
import sys
import zipfile
import xml.etree.ElementTree as ET

import xlsxwriter

XDR = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"


def main(folder):
    path = os.path.join(folder, "shape.xlsx")
    book = xlsxwriter.Workbook(path)
    sheet = book.add_worksheet()
    sheet.insert_textbox("B2", "Hello", {
        "width": 200, "height": 100,
        "font": {"bold": True, "color": "red", "size": 14},
        "line": {"color": "blue", "width": 2},
        "object_position": 1,
    })
    book.close()
    with zipfile.ZipFile(path) as z:
        drawing = z.read("xl/drawings/drawing1.xml").decode("utf-8")
    root = ET.fromstring(drawing)
    anchor = root[0]
    start = drawing.index("<xdr:twoCellAnchor")
    end = drawing.index("</xdr:twoCellAnchor>") + len("</xdr:twoCellAnchor>")
    shape_xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                 '<xdr:anchor xmlns:xdr="%s" xmlns:a="%s">%s</xdr:anchor>' % (XDR, A, drawing[start:end]))
    with zipfile.ZipFile(os.path.join(folder, "blob.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.microsoft.com/office/2006/relationships/shapeXml" '
                   'Target="drs/shapexml.xml"/></Relationships>')
        z.writestr("drs/shapexml.xml", shape_xml)
    sp = anchor.find("{%s}sp" % XDR)
    geometry = sp.find("{%s}spPr/{%s}prstGeom" % (XDR, A))
    line = sp.find("{%s}spPr/{%s}ln" % (XDR, A))
    run = sp.find(".//{%s}r/{%s}rPr" % (A, A))
    colour = run.find("{%s}solidFill/{%s}srgbClr" % (A, A))
    print("prst", geometry.get("prst"))
    print("ln", line.get("w"))
    print("sz", run.get("sz"), "b", run.get("b"), "colour", colour.get("val"))


if __name__ == "__main__":
    main(sys.argv[1])
