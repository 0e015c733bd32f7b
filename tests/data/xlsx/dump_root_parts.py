#!/usr/bin/python3
"""Prints the parts a package relates from its root and from its workbook
part, read with zipfile and ElementTree, one line each:

    <source> <Id> <type: its last path segment> <part> <content type> <digest>

the children of a part indented below it (source "-"), and last every part
name of the package ("part <name>"). The digest is of the canonical form of
an XML part (encoding and the declaration do not count), of the bytes
otherwise. The types of the workbook part and the sheets, styles, shared
strings, theme and document properties are left out.

    /usr/bin/python3 dump_root_parts.py FILE
"""

import os
import posixpath
import sys
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dump_kept_parts import content_types, digest  # noqa: E402

P = "{http://schemas.openxmlformats.org/package/2006/relationships}"
SKIP = {"officeDocument", "core-properties", "extended-properties", "custom-properties", "worksheet", "styles",
        "sharedStrings", "theme", "extendedProperties", "customProperties"}


def main():
    z = zipfile.ZipFile(sys.argv[1])
    content_type = content_types(z)

    def walk(source, label, depth, seen):
        folder, name = posixpath.split(source)
        rels = posixpath.join(folder, "_rels", name + ".rels")
        if rels not in z.namelist():
            return
        for r in ET.fromstring(z.read(rels)).iter(P + "Relationship"):
            kind = r.get("Type").rsplit("/", 1)[-1]
            if depth == 0 and kind in SKIP:
                continue
            target = r.get("Target")
            part = posixpath.normpath(target[1:] if target.startswith("/") else posixpath.join(folder, target))
            print("  " * depth + label, r.get("Id"), kind, "/" + part, content_type(part),
                  digest(z.read(part), content_type(part)))
            if part not in seen:
                walk(part, "-", depth + 1, seen | {part})

    walk("", "root", 0, set())
    walk("xl/workbook.xml", "workbook", 0, set())
    for name in sorted(z.namelist()):
        print("part", name)


if __name__ == "__main__":
    main()
