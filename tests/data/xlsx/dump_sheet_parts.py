#!/usr/bin/python3
"""Prints what the sheets of a package hold of drawings, VML, comments and
tables, read with zipfile and ElementTree, and openpyxl:

    /usr/bin/python3 dump_sheet_parts.py FILE         the dump
    /usr/bin/python3 dump_sheet_parts.py --check FILE  package faults, one a line
    /usr/bin/python3 dump_sheet_parts.py --layout FILE part names, and each sheet's relationship ids

For each sheet by name: its children that name parts (drawing,
legacyDrawing, ..., tableParts), each relationship of the sheet part but
hyperlinks and printer settings with its type (last path segment), the
part's content type and a digest of its bytes, and the same for the parts
that part refers to (external targets with their target; comments and VML
drawing parts, which a writer makes anew from the comments, without
digest or tree); then the
comments (cell, author, text) and the tables (name, range) as openpyxl reads
them. Part names and relationship ids are left out: a writer may rename and
renumber them.

--check runs xmllint --noout on every XML, VML and relationship part and
prints each part name that is used twice across the sheets' part trees.
"""

import hashlib
import os
import posixpath
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

P = "{http://schemas.openxmlformats.org/package/2006/relationships}"
C = "{http://schemas.openxmlformats.org/package/2006/content-types}"
M = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
KEPT = ["drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
        "tableParts"]
SKIP = {"hyperlink", "printerSettings"}
WRITTEN = {"comments", "vmlDrawing"}


class Package:
    def __init__(self, path):
        self.z = zipfile.ZipFile(path)
        self.names = set(self.z.namelist())
        types = ET.fromstring(self.z.read("[Content_Types].xml"))
        self.defaults = {d.get("Extension").lower(): d.get("ContentType") for d in types.iter(C + "Default")}
        self.overrides = {o.get("PartName"): o.get("ContentType") for o in types.iter(C + "Override")}

    def content_type(self, name):
        return self.overrides.get("/" + name) or self.defaults.get(name.rsplit(".", 1)[-1].lower())

    def rels(self, name):
        folder, base = posixpath.split(name)
        rels_name = posixpath.join(folder, "_rels", base + ".rels")
        if rels_name not in self.names:
            return []
        out = []
        for r in ET.fromstring(self.z.read(rels_name)).iter(P + "Relationship"):
            target = r.get("Target")
            if r.get("TargetMode") == "External":
                out.append((r.get("Id"), r.get("Type"), None, target))
            else:
                full = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
                out.append((r.get("Id"), r.get("Type"), full, target))
        return sorted(out, key=lambda r: (r[1].rsplit("/", 1)[-1], r[3] if r[2] is None else self.digest(r[2])))

    def digest(self, name):
        return hashlib.sha1(self.z.read(name)).hexdigest()[:12] if name in self.names else "missing"

    def tree(self, name, depth, lines, seen):
        for _, rtype, full, target in self.rels(name):
            kind = rtype.rsplit("/", 1)[-1]
            if full is None:
                lines.append("  " * depth + "%s external %s" % (kind, target))
                continue
            seen.append(full)
            lines.append("  " * depth + "%s %s %s" % (kind, self.content_type(full), self.digest(full)))
            if depth < 6:
                self.tree(full, depth + 1, lines, seen)

    def sheets(self):
        wb_rels = {r[0]: r[2] for r in self.rels("xl/workbook.xml")}
        book = ET.fromstring(self.z.read("xl/workbook.xml"))
        for s in book.iter(M + "sheet"):
            yield s.get("name"), wb_rels[s.get(R + "id")]


def dump(path):
    pkg = Package(path)
    lines = []
    for title, part in pkg.sheets():
        lines.append("sheet " + title)
        root = ET.fromstring(pkg.z.read(part))
        lines.append(" elements " + " ".join(c.tag[len(M):] for c in root if c.tag[len(M):] in KEPT))
        parts = []
        for _, rtype, full, target in pkg.rels(part):
            kind = rtype.rsplit("/", 1)[-1]
            if kind in SKIP:
                continue
            if full is None:
                lines.append(" %s external %s" % (kind, target))
                continue
            if kind in WRITTEN:
                # Written from the notes, not kept: compared through openpyxl below.
                lines.append(" %s %s" % (kind, pkg.content_type(full)))
                pkg.tree(full, 2, [], parts)
                continue
            lines.append(" %s %s %s" % (kind, pkg.content_type(full), pkg.digest(full)))
            pkg.tree(full, 2, lines, parts)
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        lines.append("openpyxl " + ws.title)
        for row in ws.iter_rows():
            for cell in row:
                if cell.comment is not None:
                    lines.append(" comment %s %s %r" % (cell.coordinate, cell.comment.author, cell.comment.text))
        for table in sorted(ws.tables.values(), key=lambda t: t.name):
            lines.append(" table %s %s %s" % (table.name, table.ref, [c.name for c in table.tableColumns]))
    print("\n".join(lines))


def check(path):
    pkg = Package(path)
    faults = []
    with tempfile.TemporaryDirectory() as work:
        for name in sorted(pkg.names):
            if not (name.endswith(".xml") or name.endswith(".vml") or name.endswith(".rels")):
                continue
            target = os.path.join(work, "part")
            with open(target, "wb") as f:
                f.write(pkg.z.read(name))
            result = subprocess.run(["xmllint", "--noout", target], capture_output=True, text=True)
            if result.returncode != 0:
                faults.append("xmllint %s: %s" % (name, result.stderr.strip()))
    used = []
    for _, part in pkg.sheets():
        pkg.tree(part, 0, [], used)
    # A picture of the workbook's picture store is one media part, whichever
    # drawings show it.
    for name in sorted({n for n in used if used.count(n) > 1 and not n.startswith("xl/media/")}):
        faults.append("part used twice: " + name)
    for fault in faults:
        print(fault)


def layout(path):
    pkg = Package(path)
    lines = sorted(pkg.names)
    for title, part in pkg.sheets():
        rels = pkg.rels(part)
        lines.append("sheet %s %s" % (title, " ".join("%s=%s" % (r[0], r[1].rsplit("/", 1)[-1])
                                                      for r in sorted(rels, key=lambda r: r[0]))))
    print("\n".join(lines))


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        check(sys.argv[2])
    elif sys.argv[1] == "--layout":
        layout(sys.argv[2])
    else:
        dump(sys.argv[1])
