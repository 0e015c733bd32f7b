#!/usr/bin/python3
"""Prints the comments of a workbook as an independent reader sees them:

    /usr/bin/python3 dump_comments.py openpyxl FILE   per comment: sheet, cell, author, text (openpyxl)
    /usr/bin/python3 dump_comments.py texts FILE      the same without the authors
    /usr/bin/python3 dump_comments.py xlrd FILE       the same from an .xls file (xlrd's cell_note_map)
    /usr/bin/python3 dump_comments.py vml FILE        per shape of each sheet's VML drawing (ElementTree):
                                                      object type, anchor, row, column, visibility,
                                                      macro, shape id, fill colour
    /usr/bin/python3 dump_comments.py tail FILE       the children of each comments part's root
    /usr/bin/python3 dump_comments.py strict FILE     per comment of the first sheet of a strict
                                                      package: cell, shape id, and "box" when the
                                                      sheet's drawing has a shape of that id

Texts are printed with repr() so that line breaks show.
"""

import posixpath
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

V = "{urn:schemas-microsoft-com:vml}"
O = "{urn:schemas-microsoft-com:office:office}"
X = "{urn:schemas-microsoft-com:office:excel}"
P = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def dump_openpyxl(path, authors=True):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if cell.comment is not None:
                    author = [repr(cell.comment.author or "")] if authors else []
                    print(ws.title, cell.coordinate, *author, repr(cell.comment.text))


def dump_strict(path):
    with zipfile.ZipFile(path) as z:
        sheet = "xl/worksheets/sheet1.xml"
        rels = ET.fromstring(z.read("xl/worksheets/_rels/sheet1.xml.rels"))
        targets = {r.get("Type").rsplit("/", 1)[-1]: posixpath.normpath(posixpath.join("xl/worksheets",
                                                                                      r.get("Target")))
                   for r in rels}
        ids = set()
        if "drawing" in targets:
            for e in ET.fromstring(z.read(targets["drawing"])).iter():
                if e.tag.endswith("}cNvPr"):
                    ids.add(e.get("id"))
        for e in ET.fromstring(z.read(targets["comments"])).iter():
            if e.tag.endswith("}comment"):
                shape = e.get("shapeId")
                print(e.get("ref"), shape, "box" if shape in ids else "none")


def dump_xlrd(path):
    import xlrd
    book = xlrd.open_workbook(path)
    for sheet in book.sheets():
        for (r, c), note in sorted(sheet.cell_note_map.items()):
            print(sheet.name, xlrd.cellname(r, c), repr(note.author), repr(note.text))


def sheet_parts(z):
    """(sheet part, sheet name) in workbook order."""
    wb = ET.fromstring(z.read("xl/workbook.xml"))
    rels = {r.get("Id"): r.get("Target") for r in ET.fromstring(z.read("xl/_rels/workbook.xml.rels")).iter(P + "Relationship")}
    out = []
    for s in wb.iter("{http://schemas.openxmlformats.org/spreadsheetml/2006/main}sheet"):
        rid = s.get("{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id")
        target = rels[rid]
        name = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join("xl", target))
        out.append((name, s.get("name")))
    return out


def related(z, part, kind):
    folder, base = posixpath.split(part)
    rels_name = posixpath.join(folder, "_rels", base + ".rels")
    if rels_name not in z.namelist():
        return []
    out = []
    for r in ET.fromstring(z.read(rels_name)).iter(P + "Relationship"):
        if r.get("Type").rsplit("/", 1)[-1] == kind:
            t = r.get("Target")
            out.append(t[1:] if t.startswith("/") else posixpath.normpath(posixpath.join(folder, t)))
    return out


def text(el):
    return None if el is None else re.sub(r"\s+", "", el.text or "")


def dump_vml(path):
    z = zipfile.ZipFile(path)
    for part, name in sheet_parts(z):
        for vml in related(z, part, "vmlDrawing"):
            root = ET.fromstring(z.read(vml))
            for shape in root.iter(V + "shape"):
                data = shape.find(X + "ClientData")
                style = shape.get("style") or ""
                hidden = "hidden" if re.search(r"visibility:\s*hidden", style) else "shown"
                spid = shape.get(O + "spid") or shape.get("id")
                fields = [name, data.get("ObjectType") if data is not None else None]
                if data is not None:
                    fields += ["anchor=%s" % text(data.find(X + "Anchor")), "row=%s" % text(data.find(X + "Row")),
                               "col=%s" % text(data.find(X + "Column")), hidden,
                               "macro=%s" % text(data.find(X + "FmlaMacro"))]
                fields += ["spid=%s" % spid, "fill=%s" % shape.get("fillcolor")]
                print(" ".join(str(f) for f in fields))


def dump_tail(path):
    z = zipfile.ZipFile(path)
    for part, name in sheet_parts(z):
        for comments in related(z, part, "comments"):
            root = ET.fromstring(z.read(comments))
            print(name, " ".join(child.tag.rsplit("}", 1)[-1] for child in root))


if __name__ == "__main__":
    {"openpyxl": dump_openpyxl, "texts": lambda path: dump_openpyxl(path, False), "xlrd": dump_xlrd, "vml": dump_vml, "tail": dump_tail,
     "strict": dump_strict}[sys.argv[1]](sys.argv[2])
