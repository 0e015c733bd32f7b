#!/usr/bin/python3
"""What ElementTree reads of the shapes of an .xlsx workbook.

  drawing_facts.py FILE.xlsx

For each sheet in workbook order, "sheet N" (from 1), then one line per
object of its drawing part in document order, a group followed by its
members (depth-first):
  NAME|PRESET|LINE|HEAD|TAIL|RUNS
PRESET the prstGeom name ("-" without); LINE the ln width in EMU, "-"
without ln or w and for a line with noFill; HEAD and TAIL the arrowhead
types of headEnd and tailEnd ("none" without); RUNS the text runs
"TEXT:SZ:B:COLOUR" joined by ";", paragraphs joined by "/" (SZ and COLOUR
"-" when not given, B 1 or 0, COLOUR the srgbClr of the run's solid fill in
upper case, a scheme colour as the theme part gives it).
"""

import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

XDR = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
S = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"
DRAWING_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing"


def relationships(z, part):
    folder, name = posixpath.split(part)
    rels = posixpath.join(folder, "_rels", name + ".rels")
    if rels not in z.namelist():
        return {}
    out = {}
    for r in ET.fromstring(z.read(rels)).iter(PR + "Relationship"):
        out[r.get("Id")] = (r.get("Type"), posixpath.normpath(posixpath.join(folder, r.get("Target"))))
    return out


SCHEME = {}


def colour_of(parent):
    """The srgbClr of parent, or its schemeClr through the theme's colours."""
    rgb = parent.find(A + "srgbClr")
    if rgb is not None:
        return rgb.get("val").upper()
    scheme = parent.find(A + "schemeClr")
    if scheme is not None:
        name = {"tx1": "dk1", "bg1": "lt1", "tx2": "dk2", "bg2": "lt2"}.get(scheme.get("val"), scheme.get("val"))
        return SCHEME.get(name, "?")
    return "?"


def read_scheme(z, book_rels):
    for kind, target in book_rels.values():
        if kind.endswith("/theme"):
            scheme = ET.fromstring(z.read(target)).find(".//" + A + "clrScheme")
            for slot in scheme:
                value = slot[0].get("lastClr") or slot[0].get("val")
                SCHEME[slot.tag[len(A):]] = value.upper()


def line_of(sp_pr):
    ln = sp_pr.find(A + "ln") if sp_pr is not None else None
    if ln is None:
        return "-", "none", "none"
    width = "-" if ln.find(A + "noFill") is not None else ln.get("w", "-")
    ends = []
    for tag in ("headEnd", "tailEnd"):
        end = ln.find(A + tag)
        ends.append(end.get("type", "none") if end is not None else "none")
    return width, ends[0], ends[1]


def runs_of(shape):
    body = shape.find(XDR + "txBody")
    if body is None:
        return ""
    paragraphs = []
    for p in body.iter(A + "p"):
        runs = []
        for r in p.findall(A + "r"):
            props = r.find(A + "rPr")
            size, bold, colour = "-", "0", "-"
            if props is not None:
                size = props.get("sz", "-")
                bold = "1" if props.get("b") in ("1", "true") else "0"
                solid = props.find(A + "solidFill")
                if solid is not None:
                    colour = colour_of(solid)
            runs.append("%s:%s:%s:%s" % (r.findtext(A + "t"), size, bold, colour))
        paragraphs.append(";".join(runs))
    return "/".join(paragraphs)


def walk(element, out):
    for child in element:
        tag = child.tag[len(XDR):] if child.tag.startswith(XDR) else None
        if tag not in ("sp", "pic", "grpSp", "cxnSp"):
            continue
        nv = child.find(".//" + XDR + "cNvPr")
        name = nv.get("name", "") if nv is not None else ""
        sp_pr = child.find(XDR + ("grpSpPr" if tag == "grpSp" else "spPr"))
        geometry = sp_pr.find(A + "prstGeom") if sp_pr is not None else None
        preset = geometry.get("prst") if geometry is not None and tag != "grpSp" else "-"
        width, head, tail = line_of(sp_pr) if tag != "grpSp" else ("-", "none", "none")
        out.append("|".join([name, preset, width, head, tail, runs_of(child)]))
        if tag == "grpSp":
            walk(child, out)


def main(path):
    with zipfile.ZipFile(path) as z:
        book_rels = relationships(z, "xl/workbook.xml")
        book = ET.fromstring(z.read("xl/workbook.xml"))
        read_scheme(z, book_rels)
        for number, sheet in enumerate(book.iter(S + "sheet"), 1):
            print("sheet", number)
            part = book_rels[sheet.get(R + "id")][1]
            for kind, target in relationships(z, part).values():
                if kind != DRAWING_REL:
                    continue
                out = []
                for anchor in ET.fromstring(z.read(target)):
                    walk(anchor, out)
                for line in out:
                    print(line)


if __name__ == "__main__":
    main(sys.argv[1])
