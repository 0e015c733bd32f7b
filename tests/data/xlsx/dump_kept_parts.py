#!/usr/bin/python3
"""Prints what a package holds of the kept parts of make_kept_parts.py, read
with zipfile and ElementTree: for each relationship of the package root and
of the workbook part that is not the workbook, a sheet, styles, shared
strings, theme or document properties, its type (last path segment), the
part's content type, a digest of its bytes (of the canonical form of an XML
part), and the same for the parts that
part refers to; then the workbook part's fileVersion and fileSharing.

    /usr/bin/python3 dump_kept_parts.py FILE
"""

import hashlib
import posixpath
import sys
import xml.etree.ElementTree as ET
import zipfile

P = "{http://schemas.openxmlformats.org/package/2006/relationships}"
C = "{http://schemas.openxmlformats.org/package/2006/content-types}"
M = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
SKIP = {"officeDocument", "core-properties", "extended-properties", "custom-properties", "worksheet", "styles",
        "sharedStrings", "theme"}


def content_types(z):
    """The content type of a part name (without its leading slash) of the package."""
    types = ET.fromstring(z.read("[Content_Types].xml"))
    defaults = {d.get("Extension").lower(): d.get("ContentType") for d in types.iter(C + "Default")}
    overrides = {o.get("PartName"): o.get("ContentType") for o in types.iter(C + "Override")}
    return lambda part: overrides.get("/" + part, defaults.get(part.rsplit(".", 1)[-1].lower()))


def digest(data, content_type):
    """A digest of a part: of its canonical form (the declaration does not count) for XML."""
    if (content_type or "").endswith("xml") and data:
        try:
            data = ET.canonicalize(ET.tostring(ET.fromstring(data))).encode()
        except ET.ParseError:
            pass
    return hashlib.sha1(data).hexdigest()[:12]


def main():
    z = zipfile.ZipFile(sys.argv[1])
    content_type = content_types(z)

    def walk(source, depth):
        folder, name = posixpath.split(source)
        rels = posixpath.join(folder, "_rels", name + ".rels")
        if rels not in z.namelist():
            return
        for r in sorted(ET.fromstring(z.read(rels)).iter(P + "Relationship"), key=lambda r: r.get("Type")):
            kind = r.get("Type").rsplit("/", 1)[-1]
            if depth == 0 and kind in SKIP:
                continue
            part = posixpath.normpath(posixpath.join(folder, r.get("Target")))
            print("  " * depth + kind, content_type(part), digest(z.read(part), content_type(part)))
            walk(part, depth + 1)

    print("root")
    walk("", 0)
    print("workbook")
    walk("xl/workbook.xml", 0)
    workbook = ET.fromstring(z.read("xl/workbook.xml"))
    for tag in ("fileVersion", "fileSharing"):
        element = workbook.find(M + tag)
        print(tag, None if element is None else sorted(element.attrib.items()))
    print("first child", list(workbook)[0].tag[len(M):])


if __name__ == "__main__":
    main()
