#!/usr/bin/python3
"""Prints the theme part of a package (or a bare theme XML file): its name,
the twelve colours of the colour scheme in the part's order as RRGGBB (a
system colour by its last colour), and the Latin typefaces of the major and
minor fonts.

    /usr/bin/python3 dump_theme.py FILE
"""

import sys
import xml.etree.ElementTree as ET
import zipfile

A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"


def main():
    path = sys.argv[1]
    if zipfile.is_zipfile(path):
        with zipfile.ZipFile(path) as z:
            data = z.read("xl/theme/theme1.xml")
    else:
        data = open(path, "rb").read()
    root = ET.fromstring(data)
    print("name", root.get("name"))
    scheme = root.find(A + "themeElements/" + A + "clrScheme")
    for child in scheme:
        colour = child[0]
        value = colour.get("lastClr") if colour.tag == A + "sysClr" else colour.get("val")
        print(child.tag[len(A):], value.upper())
    fonts = root.find(A + "themeElements/" + A + "fontScheme")
    for kind in ("majorFont", "minorFont"):
        print(kind, fonts.find(A + kind + "/" + A + "latin").get("typeface"))


if __name__ == "__main__":
    main()
