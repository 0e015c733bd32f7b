#!/usr/bin/env python3
"""The include rules that keep every dependency arrow of src/ pointing down.

Reads every #include line below src/ and names each file and line that breaks
a rule. Run with --rules to print the rules alone.

The arrows:
    platform/rtl <- platform/fonts <- engine (core <- the other folders) <- gridbridge <- app
    platform/rtl <- legacyxls
    platform/graphics <- pdf <- richedit <- app
    platform/rtl <- platform/data, platform/ui <- gridbridge, app
Inside the engine the folders stand in one order (ENGINE_ORDER): each includes
only the folders before it.
Where a lower folder needs something of a higher one, it declares an interface
of its own that the higher folder implements.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r'^Q[A-Za-z0-9_]*(/|$)')

# Every top folder of src/ that a quoted include can name.
SRC_FOLDERS = ["platform", "engine", "legacyxls", "gridbridge", "pdf", "richedit", "app"]

# (folder a file lies in, folders it may not include, why); a folder the
# file lies in is never banned to it.
FORBIDDEN = [
    ("platform/rtl", SRC_FOLDERS, "the runtime layer is the bottom: it includes nothing above it"),
    ("platform/fonts", ["platform/graphics", "platform/ui", "engine", "legacyxls", "gridbridge",
                        "pdf", "richedit", "app"],
     "the font layer stands on the runtime layer alone"),
    ("platform/data", ["platform/graphics", "platform/ui", "engine", "legacyxls", "gridbridge",
                       "pdf", "richedit", "app"],
     "datasets stand on the runtime layer alone"),
    ("platform/spell", ["platform/graphics", "platform/ui", "engine", "legacyxls", "gridbridge",
                        "pdf", "richedit", "app"],
     "the spell-check engine stands on the runtime layer alone"),
    ("platform/net", ["platform/graphics", "platform/ui", "platform/data", "platform/spell", "engine",
                      "legacyxls", "gridbridge", "pdf", "richedit", "app"],
     "the network clients stand on the runtime layer alone"),
    ("platform/crypto", ["platform/graphics", "platform/ui", "platform/data", "platform/spell", "platform/net",
                         "engine", "legacyxls", "gridbridge", "pdf", "richedit", "app"],
     "the body cipher stands on the runtime layer alone"),
    ("platform/ui", ["engine", "legacyxls", "gridbridge", "pdf", "richedit", "app"],
     "the UI layer serves the application and knows none of its subsystems"),
    ("engine/core", ["engine"],
     "the engine core includes no other engine folder; it declares interfaces that they implement"),
    ("engine", ["platform/graphics", "platform/ui", "platform/data", "platform/net",
                "platform/spell", "platform/crypto", "gridbridge", "legacyxls", "pdf",
                "richedit", "app"],
     "the engine stands on platform/rtl and platform/fonts alone"),
    ("legacyxls", ["platform/graphics", "platform/ui", "platform/fonts", "platform/data", "platform/net",
                   "platform/spell", "platform/crypto", "engine", "gridbridge", "pdf", "richedit", "app"],
     "the older engine stands on platform/rtl alone"),
    ("gridbridge", ["app"], "the grid bridge serves the application"),
    ("pdf", ["richedit", "app"], "the PDF writer knows neither the editor nor the application"),
    ("richedit", ["app"], "the editor knows nothing of the application"),
]
# The engine's folders from the bottom up; a folder includes only those before it.
ENGINE_ORDER = [
    ("core", "lists, errors, strings, cell addresses, values, number formats and cell formats every folder shares"),
    ("containers", "XML, zip, OPC and OLE2 containers, encryption"),
    ("formulas", "formula tokens, the function table, the parser, BIFF8 formula bytes"),
    ("biff8", "the record stream, the workbook and sheet model (owning what an .xlsx package keeps through "
              "interfaces of its own), .xls load and save"),
    ("drawing", "the drawing model, DrawingML text, themes, autoshapes"),
    ("drawingrecords", "Escher records, comments, text boxes, the DrawingML reader"),
    ("xlsx", "the OOXML parts, .xlsx load and save"),
    ("api", "the workbook API, the engine's start-up declared, text measuring for autofit and page breaks"),
    ("functions", "worksheet functions, recalculation"),
    ("charts", "the chart model, chart records and chart parts; the engine's module list, which names the "
               "modules of every folder"),
]
ENGINE_ORDER_WHY = "the engine's folders include only the folders below them (ENGINE_ORDER)"


def engine_folder(path):
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "engine" else None


# Folders that only the named others may include (besides themselves).
ONLY_INCLUDED_BY = {
    "legacyxls": (["gridbridge"], "of the rest of the program only the grid bridge reaches the older engine"),
}
NO_QT = ["engine", "legacyxls", "platform/fonts", "platform/rtl", "platform/spell", "platform/net", "platform/crypto"]
NO_QT_WHY = "the engine, the runtime, the font layer, the spell-check engine and the network clients never include Qt"
# Folders below a NO_QT folder that run on Qt's event loop, and the Qt modules
# they may use (a header named by class is taken as Core or Network).
QT_ALLOWED = {"platform/net/tethering": "LAN tethering runs on Qt Core and Qt Network alone"}
QT_ALLOWED_WHY = "; ".join(QT_ALLOWED.values())
QT_GUI_HEADER = re.compile(r'^(QtGui|QtWidgets|QtPrintSupport|QtSql|QtTest)(/|$)|^Q(Widget|Image|Pixmap|Painter|Application|Gui|Font|Color)')


def within(path, folder):
    return path == folder or path.startswith(folder + "/")


def rules_text():
    lines = ["Include rules (paths from src/):"]
    lines.append("  - no Qt header under " + ", ".join(NO_QT) + ": " + NO_QT_WHY)
    for folder, why in QT_ALLOWED.items():
        lines.append("  - except %s/, which includes Qt Core and Network only: %s" % (folder, why))
    for folder, banned, why in FORBIDDEN:
        lines.append("  - %s/ includes nothing of %s outside itself: %s"
                     % (folder, ", ".join(b + "/" for b in banned), why))
    for folder, (users, why) in ONLY_INCLUDED_BY.items():
        lines.append("  - only %s include %s/: %s" % (", ".join(u + "/" for u in users), folder, why))
    lines.append("  - %s, from the bottom up:" % ENGINE_ORDER_WHY)
    for folder, what in ENGINE_ORDER:
        lines.append("      engine/%-15s %s" % (folder + "/", what))
    return "\n".join(lines)


def violations(src_root):
    found = []
    for dirpath, dirnames, filenames in os.walk(src_root):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith((".h", ".hpp", ".cpp", ".cc", ".inc")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, src_root).replace(os.sep, "/")
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(2)
                    where = "src/%s:%d" % (rel, number)
                    allowed = any(within(rel, a) for a in QT_ALLOWED)
                    if allowed and QT_GUI_HEADER.match(target):
                        found.append("%s: includes Qt <%s>; %s" % (where, target, QT_ALLOWED_WHY))
                        continue
                    if QT_HEADER.match(target) and not allowed and any(within(rel, q) for q in NO_QT):
                        found.append("%s: includes Qt <%s>; %s" % (where, target, NO_QT_WHY))
                        continue
                    here, there = engine_folder(rel), engine_folder(target)
                    if here and there and here != there:
                        rank = {f: i for i, (f, _) in enumerate(ENGINE_ORDER)}
                        if there not in rank or here not in rank:
                            found.append('%s: includes "%s"; every engine folder needs its place in ENGINE_ORDER'
                                         % (where, target))
                        elif rank[there] > rank[here]:
                            found.append('%s: includes "%s"; %s' % (where, target, ENGINE_ORDER_WHY))
                        continue
                    if m.group(1) != '"':
                        continue
                    broken = False
                    for folder, banned, why in FORBIDDEN:
                        if (within(rel, folder) and not within(target, folder)
                                and any(within(target, b) for b in banned)):
                            found.append('%s: includes "%s"; %s' % (where, target, why))
                            broken = True
                            break
                    if broken:
                        continue
                    for folder, (users, why) in ONLY_INCLUDED_BY.items():
                        if (within(target, folder) and not within(rel, folder)
                                and not any(within(rel, u) for u in users)):
                            found.append('%s: includes "%s"; %s' % (where, target, why))
    return found


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    src_root = os.path.join(here, "..", "..", "src")
    args = [a for a in argv[1:] if a != "--rules"]
    if args:
        src_root = args[0]
    print(rules_text())
    if "--rules" in argv:
        return 0
    found = violations(os.path.normpath(src_root))
    for v in found:
        print(v)
    print("%d include lines break the rules" % len(found) if found else "Every include points down.")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
