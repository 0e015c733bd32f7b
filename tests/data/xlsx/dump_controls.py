#!/usr/bin/python3
"""Prints the form controls of an .xlsx package, read with zipfile and
ElementTree:

    /usr/bin/python3 dump_controls.py vml FILE     one line per VML shape that is no
                                                   comment box, in shape order: its
                                                   ObjectType and client data settings
    /usr/bin/python3 dump_controls.py props FILE   the attributes of every control
                                                   properties part, one line each,
                                                   sorted
    /usr/bin/python3 dump_controls.py sheet FILE   the controls and oleObjects entries of
                                                   the first sheet part (wrapped or not)
    /usr/bin/python3 dump_controls.py md5 FILE     the md5 of every embedded object and ActiveX part
    /usr/bin/python3 dump_controls.py header FILE  one line per shape of the first sheet's
                                                   header and footer VML part: its id, type,
                                                   size, picture settings and the md5 of its
                                                   picture
    /usr/bin/python3 dump_controls.py background FILE  the md5 and content type of the
                                                   first sheet's background picture
"""

import hashlib
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

V = "{urn:schemas-microsoft-com:vml}"
O = "{urn:schemas-microsoft-com:office:office}"
X = "{urn:schemas-microsoft-com:office:excel}"
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
MC = "{http://schemas.openxmlformats.org/markup-compatibility/2006}"
KEYS = ["Checked", "FmlaLink", "FmlaRange", "FmlaMacro", "Sel", "SelType", "MultiSel", "DropLines", "Val", "Min",
        "Max", "Inc", "Page", "Dx", "Horiz", "NoThreeD", "NoThreeD2", "FirstButton"]


def first_sheet_rels(z):
    name = "xl/worksheets/_rels/sheet1.xml.rels"
    if name not in z.namelist():
        return {}
    rels = ET.fromstring(z.read(name))
    return {r.get("Id"): (r.get("Type").rsplit("/", 1)[-1], posixpath.normpath(posixpath.join("xl/worksheets",
                                                                                                r.get("Target"))))
            for r in rels}


def vml(z):
    for kind, target in first_sheet_rels(z).values():
        if kind != "vmlDrawing":
            continue
        root = ET.fromstring(z.read(target))
        for shape in root.iter(V + "shape"):
            data = shape.find(X + "ClientData")
            if data is None or data.get("ObjectType") == "Note":
                continue
            parts = [data.get("ObjectType")]
            for key in KEYS:
                e = data.find(X + key)
                if e is not None:
                    parts.append("%s=%s" % (key, (e.text or "").strip()))
            text = "".join(shape.find(V + "textbox").itertext()).strip() if shape.find(V + "textbox") is not None else ""
            if text:
                parts.append("text=%s" % text)
            print(" ".join(parts))


def props(z):
    lines = []
    for name in z.namelist():
        if name.startswith("xl/ctrlProps/"):
            root = ET.fromstring(z.read(name))
            lines.append(" ".join("%s=%s" % kv for kv in sorted(root.attrib.items())))
    for line in sorted(lines):
        print(line)


def sheet(z):
    root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    for child in root:
        tag = child.tag
        wrapped = tag == MC + "AlternateContent"
        inner = child.find(MC + "Choice/*") if wrapped else child
        if inner is None or inner.tag not in (MAIN + "controls", MAIN + "oleObjects"):
            continue
        print("%s %s" % (inner.tag.replace(MAIN, ""), "wrapped" if wrapped else "bare"))
        for block in inner:
            entry = block.find(MC + "Choice/*")
            fallback = block.find(MC + "Fallback/*")
            if entry is None:
                entry = block
            attrs = {k.split("}")[-1]: v for k, v in entry.attrib.items() if k.split("}")[-1] != "id"}
            print("  %s %s%s%s" % (entry.tag.replace(MAIN, ""), " ".join("%s=%s" % kv for kv in sorted(attrs.items())),
                                   " pr" if len(entry) else "", " fallback" if fallback is not None else ""))


def md5(z):
    for name in sorted(z.namelist()):
        if name.startswith("xl/embeddings/") or name.startswith("xl/activeX/"):
            print(hashlib.md5(z.read(name)).hexdigest())


def related(z, part, rid):
    rels_name = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
    for r in ET.fromstring(z.read(rels_name)):
        if r.get("Id") == rid:
            return posixpath.normpath(posixpath.join(posixpath.dirname(part), r.get("Target")))
    return None


def header(z):
    root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    element = root.find(MAIN + "legacyDrawingHF")
    rid = element.get("{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id")
    part = related(z, "xl/worksheets/sheet1.xml", rid)
    vml = ET.fromstring(z.read(part))
    for shape in vml.iter(V + "shape"):
        style = dict(d.split(":", 1) for d in (shape.get("style") or "").split(";") if ":" in d)
        parts = [shape.get("id"), "type=%s" % shape.get("type"), "size=%sx%s" % (style.get("width"),
                                                                               style.get("height"))]
        if shape.get(O + "preferrelative"):
            parts.append("preferrelative=%s" % shape.get(O + "preferrelative"))
        data = shape.find(V + "imagedata")
        for key in ("croptop", "cropleft", "cropbottom", "cropright", "gain"):
            if data.get(key):
                parts.append("%s=%s" % (key, data.get(key)))
        lock = shape.find(O + "lock")
        if lock is not None and lock.get("aspectratio"):
            parts.append("aspectratio=%s" % lock.get("aspectratio"))
        picture = related(z, part, data.get(O + "relid"))
        parts.append("md5=%s" % hashlib.md5(z.read(picture)).hexdigest())
        print(" ".join(parts))


def background(z):
    root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    element = root.find(MAIN + "picture")
    if element is None:
        print("none")
        return
    rid = element.get("{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id")
    part = related(z, "xl/worksheets/sheet1.xml", rid)
    types = ET.fromstring(z.read("[Content_Types].xml"))
    ext = part.rsplit(".", 1)[-1]
    content = [d.get("ContentType") for d in types if d.get("Extension") == ext or
               d.get("PartName") == "/" + part]
    print(hashlib.md5(z.read(part)).hexdigest(), content[-1] if content else "?")


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(path) as z:
        {"vml": vml, "props": props, "sheet": sheet, "md5": md5, "header": header,
         "background": background}[mode](z)


if __name__ == "__main__":
    main()
