#!/usr/bin/python3
"""Prints openpyxl's default theme part as the theme tests describe a theme.

One line per item: the twelve colours in slot order (lt1 first, although the
part lists dk1 first), the major and minor Latin typefaces, then the fill,
line and background fill styles, with the part's numbers in the model's units
(percentages as fractions, angles in degrees, widths in EMU).
"""
import xml.etree.ElementTree as ET

from openpyxl.writer.theme import theme_xml

A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
SLOTS = ["lt1", "dk1", "lt2", "dk2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
         "hlink", "folHlink"]


def num(text, scale):
    return "%g" % (int(text) / scale)


def color(parent):
    for c in parent:
        tag = c.tag[len(A):]
        if tag == "sysClr":
            return "sys:" + c.get("val")
        if tag == "srgbClr":
            return "rgb:" + c.get("val").upper()
        if tag == "schemeClr":
            out = c.get("val")
            for t in c:
                out += " %s=%s" % (t.tag[len(A):], num(t.get("val"), 100000))
            return out
    raise ValueError("no colour")


def fill(f):
    tag = f.tag[len(A):]
    if tag == "solidFill":
        return "solid " + color(f)
    if tag == "noFill":
        return "none"
    assert tag == "gradFill"
    out = "grad rot=" + f.get("rotWithShape", "0")
    lin, path = f.find(A + "lin"), f.find(A + "path")
    if lin is not None:
        out += " lin ang=%s scaled=%s" % (num(lin.get("ang"), 60000), lin.get("scaled"))
    else:
        r = path.find(A + "fillToRect")
        out += " path %s rect=%s" % (path.get("path"),
                                     ",".join(num(r.get(k, "0"), 100000) for k in ("l", "t", "r", "b")))
    for gs in f.find(A + "gsLst"):
        out += " | @%s %s" % (num(gs.get("pos"), 100000), color(gs))
    return out


def main():
    root = ET.fromstring(theme_xml)
    el = root.find(A + "themeElements")
    scheme = el.find(A + "clrScheme")
    for slot in SLOTS:
        print("colour %s %s" % (slot, color(scheme.find(A + slot))))
    fonts = el.find(A + "fontScheme")
    for kind in ("majorFont", "minorFont"):
        print("latin %s %s" % (kind, fonts.find(A + kind).find(A + "latin").get("typeface")))
    fmt = el.find(A + "fmtScheme")
    for f in fmt.find(A + "fillStyleLst"):
        print("fill " + fill(f))
    for ln in fmt.find(A + "lnStyleLst"):
        dash = ln.find(A + "prstDash").get("val")
        fills = [c for c in ln if c.tag[len(A):] in ("solidFill", "noFill", "gradFill")]
        print("line w=%s cap=%s cmpd=%s algn=%s dash=%s %s" % (ln.get("w"), ln.get("cap"), ln.get("cmpd"),
                                                             ln.get("algn"), dash, fill(fills[0])))
    for f in fmt.find(A + "bgFillStyleLst"):
        print("bgfill " + fill(f))


if __name__ == "__main__":
    main()
