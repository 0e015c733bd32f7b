#!/usr/bin/python3
"""Prints what a package says of its external links, read with zipfile and
ElementTree in the order of workbook.xml's externalReferences: per link its
kind, the target of its relationship (or the DDE service and topic), sheet
names, defined names (with sheetId) and items; then each formula of the
first sheet as openpyxl reads it.

    /usr/bin/python3 dump_links.py FILE
"""

import posixpath
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

M = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
P = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def rels(z, part):
    folder, name = posixpath.split(part)
    path = posixpath.join(folder, "_rels", name + ".rels")
    if path not in z.namelist():
        return {}
    return {r.get("Id"): r for r in ET.fromstring(z.read(path)).iter(P + "Relationship")}


def main():
    path = sys.argv[1]
    with zipfile.ZipFile(path) as z:
        workbook = ET.fromstring(z.read("xl/workbook.xml"))
        main_rels = rels(z, "xl/workbook.xml")
        refs = workbook.find(M + "externalReferences")
        for ref in ([] if refs is None else refs):
            part = posixpath.normpath(posixpath.join("xl", main_rels[ref.get(R + "id")].get("Target")))
            root = ET.fromstring(z.read(part))
            part_rels = rels(z, part)
            for child in root:
                kind = child.tag[len(M):]
                if kind == "externalBook":
                    rel = part_rels[child.get(R + "id")]
                    print("book", rel.get("Target"), rel.get("TargetMode"))
                    for s in child.iter(M + "sheetName"):
                        print("  sheet", s.get("val"))
                    for n in child.iter(M + "definedName"):
                        print("  name", n.get("name"), n.get("sheetId"))
                    for data in child.iter(M + "sheetData"):
                        for row in data.iter(M + "row"):
                            for cell in row.iter(M + "cell"):
                                print("  cached", data.get("sheetId"), row.get("r"), cell.get("r"),
                                      cell.get("t", "n"), cell.findtext(M + "v"))
                elif kind == "ddeLink":
                    print("dde", child.get("ddeService"), child.get("ddeTopic"))
                    for item in child.iter(M + "ddeItem"):
                        print("  item", item.get("name"), item.get("advise", "0"), item.get("ole", "0"))
                else:
                    print("kept", kind, ET.tostring(child, encoding="unicode").count("linkNote"))
    # openpyxl reads no DDE link, so it leaves the links to the lines above.
    book = openpyxl.load_workbook(path, keep_links=False)
    for row in book.worksheets[0].iter_rows():
        for cell in row:
            if cell.value is not None:
                print(cell.coordinate, cell.value)


if __name__ == "__main__":
    main()
