#!/usr/bin/python3
"""Writes the comment packages into the folder given:

    /usr/bin/python3 make_comments.py FOLDER

comments_openpyxl.xlsx  openpyxl: comments of two authors on two sheets, one
                        of two lines, one in a merged range
comments_xlsxwriter.xlsx xlsxwriter: a shown comment twice as wide as the
                        standard box, a hidden one, and a button that runs a
                        macro (its VML shape stands beside the comment boxes)
comments_unboxed.xlsx   the openpyxl package whose VML drawing lost one
                        comment box
comments_extlst.xlsx    the openpyxl package with an extLst child in its
                        comments part
comments_strict.xlsx    a strict package written here: two comment boxes
                        in the sheet's drawing (shape ids 5 and 6) and a
                        comments part naming them, a third comment naming
                        shape 5 again and a fourth naming no shape
comments_70000.xlsx     70,000 comments eight to a row (A1 to H8750), each with
                        its own box in the VML drawing: from two columns right
                        of its cell's and its row to four rows further down
comments_many.xlsx      (with --many N) N comments on one sheet
"""

import os
import re
import sys
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.comments import Comment


def openpyxl_package(path, count=0):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Notes"
    ws["A1"] = "value"
    ws["B2"].comment = Comment("Checked by Ann", "Ann")
    ws["C4"].comment = Comment("First line\nSecond line", "Bob")
    ws.merge_cells("E6:F7")
    ws["E6"].comment = Comment("In a merged range", "Ann")
    second = wb.create_sheet("More")
    second["D10"].comment = Comment("On the second sheet", "Bob")
    for i in range(count):
        ws.cell(row=20 + i, column=1 + i % 8).comment = Comment("Comment %d" % i, "Author %d" % (i % 3))
    wb.save(path)


def rewrite(source, target, name, change):
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == name:
                data = change(data.decode()).encode()
            zout.writestr(item, data)


def vml_of_first_sheet(path):
    with zipfile.ZipFile(path) as z:
        for n in z.namelist():
            if n.startswith("xl/drawings/") and n.endswith(".vml"):
                rels = z.read("xl/worksheets/_rels/sheet1.xml.rels").decode()
                if os.path.basename(n) in rels:
                    return n
    raise SystemExit("no VML part")


def comments_of_first_sheet(path):
    with zipfile.ZipFile(path) as z:
        rels = z.read("xl/worksheets/_rels/sheet1.xml.rels").decode()
        for n in z.namelist():
            if re.match(r"xl/comments/?comment\w*\.xml$|xl/comments\d+\.xml$", n) and os.path.basename(n) in rels:
                return n
    raise SystemExit("no comments part")


def drop_box(vml):
    # The shape whose x:Row is 3 (C4) goes.
    shapes = re.findall(r"<(\w+):shape\b.*?</\1:shape>", vml, re.S)
    for m in re.finditer(r"<(\w+):shape\b.*?</\1:shape>", vml, re.S):
        s = m.group(0)
        if re.search(r":Row>\s*3\s*</", s):
            return vml.replace(s, "")
    raise SystemExit("no box of C4")


def add_extlst(xml):
    return xml.replace("</comments>", '<extLst><ext uri="{0E4A8A11-6D3F-4C8C-9B86-3C9C1C0B4D11}">'
                       '<kept xmlns="urn:example:kept">kept child</kept></ext></extLst></comments>')


def xlsxwriter_package(path):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("Shown")
    ws.write("A1", "value")
    ws.write_comment("B2", "Shown comment", {"visible": True, "x_scale": 2, "author": "Ann"})
    ws.write_comment("D5", "Hidden comment", {"author": "Bob"})
    ws.insert_button("F2", {"macro": "say_hello", "caption": "Press Me", "width": 80, "height": 30})
    wb.close()


STRICT = "http://purl.oclc.org/ooxml"


def strict_package(path):
    rel = STRICT + "/officeDocument/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    main = STRICT + "/spreadsheetml/main"

    def box(shape_id, col, row):
        return ('<xdr:twoCellAnchor><xdr:from><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row>'
                '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff>'
                '<xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:sp><xdr:nvSpPr>'
                '<xdr:cNvPr id="%d" name="Comment %d"/><xdr:cNvSpPr txBox="1"/></xdr:nvSpPr><xdr:spPr>'
                '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp><xdr:clientData/>'
                '</xdr:twoCellAnchor>' % (col + 1, row, col + 3, row + 4, shape_id, shape_id))

    parts = {
        "[Content_Types].xml":
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/drawings/drawing1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>'
            '<Override PartName="/xl/comments1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"/></Types>',
        "_rels/.rels":
            '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
            'Target="xl/workbook.xml"/></Relationships>' % (pkg, rel),
        "xl/workbook.xml":
            '<workbook xmlns="%s" xmlns:r="%s" conformance="strict"><sheets><sheet name="Strict" sheetId="1" '
            'r:id="rId1"/></sheets></workbook>' % (main, rel),
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" '
            'Target="worksheets/sheet1.xml"/></Relationships>' % (pkg, rel),
        "xl/worksheets/sheet1.xml":
            '<worksheet xmlns="%s" xmlns:r="%s"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>value</t>'
            '</is></c></row></sheetData><drawing r:id="rId1"/></worksheet>' % (main, rel),
        "xl/worksheets/_rels/sheet1.xml.rels":
            '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/drawing" Target="../drawings/drawing1.xml"/>'
            '<Relationship Id="rId2" Type="%s/comments" Target="../comments1.xml"/></Relationships>'
            % (pkg, rel, rel),
        "xl/drawings/drawing1.xml":
            '<xdr:wsDr xmlns:xdr="%s/drawingml/spreadsheetDrawing" xmlns:a="%s/drawingml/main">%s%s</xdr:wsDr>'
            % (STRICT, STRICT, box(5, 1, 1), box(6, 3, 4)),
        "xl/comments1.xml":
            '<comments xmlns="%s"><authors><author>Ann</author><author>Bob</author></authors><commentList>'
            '<comment ref="B2" authorId="0" shapeId="5"><text><t>First strict note</t></text></comment>'
            '<comment ref="D5" authorId="1" shapeId="6"><text><t>Second strict note</t></text></comment>'
            '<comment ref="F7" authorId="1" shapeId="5"><text><t>Same shape again</t></text></comment>'
            '<comment ref="G8" authorId="0"><text><t>No shape</t></text></comment>'
            '</commentList></comments>' % main,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' + text)


def numbered_package(path, count):
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    cells = [(i // 8, i % 8) for i in range(count)]
    comments = "".join('<comment ref="%s%d" authorId="0"><text><t>Note %d</t></text></comment>'
                       % (chr(ord("A") + col), row + 1, i) for i, (row, col) in enumerate(cells))
    shapes = "".join('<v:shape id="_x0000_s%d" type="#_x0000_t202" style="visibility:hidden" '
                     'fillcolor="#ffffe1"><v:textbox/><x:ClientData ObjectType="Note">'
                     '<x:Anchor>%d, 15, %d, 10, %d, 15, %d, 4</x:Anchor><x:Row>%d</x:Row><x:Column>%d</x:Column>'
                     '</x:ClientData></v:shape>' % (1025 + i, col + 2, row, col + 4, row + 4, row, col)
                     for i, (row, col) in enumerate(cells))
    parts = {
        "[Content_Types].xml":
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/comments1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"/></Types>',
        "_rels/.rels":
            '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
            'Target="xl/workbook.xml"/></Relationships>' % (pkg, rel),
        "xl/workbook.xml":
            '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Notes" sheetId="1" r:id="rId1"/></sheets>'
            '</workbook>' % (main, rel),
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" '
            'Target="worksheets/sheet1.xml"/></Relationships>' % (pkg, rel),
        "xl/worksheets/sheet1.xml":
            '<worksheet xmlns="%s" xmlns:r="%s"><sheetData/><legacyDrawing r:id="rId1"/></worksheet>' % (main, rel),
        "xl/worksheets/_rels/sheet1.xml.rels":
            '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/vmlDrawing" '
            'Target="../drawings/vmlDrawing1.vml"/><Relationship Id="rId2" Type="%s/comments" '
            'Target="../comments1.xml"/></Relationships>' % (pkg, rel, rel),
        "xl/drawings/vmlDrawing1.vml":
            '<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
            'xmlns:x="urn:schemas-microsoft-com:office:excel"><v:shapetype id="_x0000_t202" coordsize="21600,21600" '
            'o:spt="202" path="m,l,21600r21600,l21600,xe"/>%s</xml>' % shapes,
        "xl/comments1.xml":
            '<comments xmlns="%s"><authors><author>Ann</author></authors><commentList>%s</commentList></comments>'
            % (main, comments),
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)


def main(folder, many):
    strict_package(os.path.join(folder, "comments_strict.xlsx"))
    plain = os.path.join(folder, "comments_openpyxl.xlsx")
    openpyxl_package(plain)
    rewrite(plain, os.path.join(folder, "comments_unboxed.xlsx"), vml_of_first_sheet(plain), drop_box)
    rewrite(plain, os.path.join(folder, "comments_extlst.xlsx"), comments_of_first_sheet(plain), add_extlst)
    xlsxwriter_package(os.path.join(folder, "comments_xlsxwriter.xlsx"))
    numbered_package(os.path.join(folder, "comments_70000.xlsx"), 70000)
    if many:
        openpyxl_package(os.path.join(folder, "comments_many.xlsx"), many)


if __name__ == "__main__":
    args = sys.argv[1:]
    many = 0
    if "--many" in args:
        at = args.index("--many")
        many = int(args[at + 1])
        del args[at:at + 2]
    main(args[0], many)
