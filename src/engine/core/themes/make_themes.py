#!/usr/bin/python3
"""Writes the four standard theme parts of the engine, theme2010.xml to
theme2019.xml, from the value tables below. Every part has the same
structure: the colour scheme, the font scheme with its script fonts and the
format scheme of that version.

Sources of the values:
- theme2010.xml: the default "Office Theme" values of ECMA-376 (DrawingML
  theme): the colour scheme dk1 windowText, lt1 window, dk2 1F497D,
  lt2 EEECE1, accents 4F81BD C0504D 9BBB59 8064A2 4BACC6 F79646, hlink
  0000FF, folHlink 800080; major font Cambria and minor font Calibri; its
  fill, line, effect and background styles.
- theme2013.xml, theme2016.xml, theme2019.xml: the "Office" colour scheme
  of those versions (dk2 44546A, lt2 E7E6E6, accents 5B9BD5 ED7D31 A5A5A5
  FFC000 4472C4 70AD47, hlink 0563C1, folHlink 954F72), major font
  "Calibri Light" and minor font Calibri, and the flatter format scheme
  those versions brought (thin lines, lumMod gradients, one shadow).
- The script fonts are the same table in all four parts.

Run from this folder: /usr/bin/python3 make_themes.py
"""

SCRIPTS_MAJOR = [
    ("Jpan", "ＭＳ Ｐゴシック"), ("Hang", "맑은 고딕"), ("Hans", "宋体"), ("Hant", "新細明體"),
    ("Arab", "Times New Roman"), ("Hebr", "Times New Roman"), ("Thai", "Tahoma"), ("Ethi", "Nyala"),
    ("Beng", "Vrinda"), ("Gujr", "Shruti"), ("Khmr", "MoolBoran"), ("Knda", "Tunga"),
    ("Guru", "Raavi"), ("Cans", "Euphemia"), ("Cher", "Plantagenet Cherokee"), ("Yiii", "Microsoft Yi Baiti"),
    ("Tibt", "Microsoft Himalaya"), ("Thaa", "MV Boli"), ("Deva", "Mangal"), ("Telu", "Gautami"),
    ("Taml", "Latha"), ("Syrc", "Estrangelo Edessa"), ("Orya", "Kalinga"), ("Mlym", "Kartika"),
    ("Laoo", "DokChampa"), ("Sinh", "Iskoola Pota"), ("Mong", "Mongolian Baiti"), ("Viet", "Times New Roman"),
    ("Uigh", "Microsoft Uighur"), ("Geor", "Sylfaen"),
]
SCRIPTS_MINOR = [(s, "Arial" if s in ("Arab", "Hebr", "Viet") else f) for s, f in SCRIPTS_MAJOR]

COLORS_2010 = ["1F497D", "EEECE1", "4F81BD", "C0504D", "9BBB59", "8064A2", "4BACC6", "F79646", "0000FF", "800080"]
COLORS_2013 = ["44546A", "E7E6E6", "5B9BD5", "ED7D31", "A5A5A5", "FFC000", "4472C4", "70AD47", "0563C1", "954F72"]


def clr(mods):
    inner = "".join('<a:%s val="%d"/>' % m for m in mods)
    return '<a:schemeClr val="phClr">%s</a:schemeClr>' % inner if inner else '<a:schemeClr val="phClr"/>'


def grad(stops, shade):
    gs = "".join('<a:gs pos="%d">%s</a:gs>' % (pos, clr(mods)) for pos, mods in stops)
    return '<a:gradFill rotWithShape="1"><a:gsLst>%s</a:gsLst>%s</a:gradFill>' % (gs, shade)


SOLID = "<a:solidFill>%s</a:solidFill>" % clr([])

FMT_2010 = {
    "fills": [
        SOLID,
        grad([(0, [("tint", 50000), ("satMod", 300000)]), (35000, [("tint", 37000), ("satMod", 300000)]),
              (100000, [("tint", 15000), ("satMod", 350000)])], '<a:lin ang="16200000" scaled="1"/>'),
        grad([(0, [("shade", 51000), ("satMod", 130000)]), (80000, [("shade", 93000), ("satMod", 130000)]),
              (100000, [("shade", 94000), ("satMod", 135000)])], '<a:lin ang="16200000" scaled="0"/>'),
    ],
    "lines": [
        '<a:ln w="9525" cap="flat" cmpd="sng" algn="ctr"><a:solidFill>%s</a:solidFill><a:prstDash val="solid"/></a:ln>'
        % clr([("shade", 95000), ("satMod", 105000)]),
        '<a:ln w="25400" cap="flat" cmpd="sng" algn="ctr">%s<a:prstDash val="solid"/></a:ln>' % SOLID,
        '<a:ln w="38100" cap="flat" cmpd="sng" algn="ctr">%s<a:prstDash val="solid"/></a:ln>' % SOLID,
    ],
    "effects": [
        '<a:effectStyle><a:effectLst><a:outerShdw blurRad="40000" dist="20000" dir="5400000" rotWithShape="0">'
        '<a:srgbClr val="000000"><a:alpha val="38000"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>',
        '<a:effectStyle><a:effectLst><a:outerShdw blurRad="40000" dist="23000" dir="5400000" rotWithShape="0">'
        '<a:srgbClr val="000000"><a:alpha val="35000"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>',
        '<a:effectStyle><a:effectLst><a:outerShdw blurRad="40000" dist="23000" dir="5400000" rotWithShape="0">'
        '<a:srgbClr val="000000"><a:alpha val="35000"/></a:srgbClr></a:outerShdw></a:effectLst>'
        '<a:scene3d><a:camera prst="orthographicFront"><a:rot lat="0" lon="0" rev="0"/></a:camera>'
        '<a:lightRig rig="threePt" dir="t"><a:rot lat="0" lon="0" rev="1200000"/></a:lightRig></a:scene3d>'
        '<a:sp3d><a:bevelT w="63500" h="25400"/></a:sp3d></a:effectStyle>',
    ],
    "backgrounds": [
        SOLID,
        grad([(0, [("tint", 40000), ("satMod", 350000)]),
              (40000, [("tint", 45000), ("shade", 99000), ("satMod", 350000)]),
              (100000, [("shade", 20000), ("satMod", 255000)])],
             '<a:path path="circle"><a:fillToRect l="50000" t="-80000" r="50000" b="180000"/></a:path>'),
        grad([(0, [("tint", 80000), ("satMod", 300000)]), (100000, [("shade", 30000), ("satMod", 200000)])],
             '<a:path path="circle"><a:fillToRect l="50000" t="50000" r="50000" b="50000"/></a:path>'),
    ],
}


def flat_line(width):
    return ('<a:ln w="%d" cap="flat" cmpd="sng" algn="ctr">%s<a:prstDash val="solid"/><a:miter lim="800000"/></a:ln>'
            % (width, SOLID))


FMT_2013 = {
    "fills": [
        SOLID,
        grad([(0, [("lumMod", 110000), ("satMod", 105000), ("tint", 67000)]),
              (50000, [("lumMod", 105000), ("satMod", 103000), ("tint", 73000)]),
              (100000, [("lumMod", 105000), ("satMod", 109000), ("tint", 81000)])],
             '<a:lin ang="5400000" scaled="0"/>'),
        grad([(0, [("satMod", 103000), ("lumMod", 102000), ("tint", 94000)]),
              (50000, [("satMod", 110000), ("lumMod", 100000), ("shade", 100000)]),
              (100000, [("lumMod", 99000), ("satMod", 120000), ("shade", 78000)])],
             '<a:lin ang="5400000" scaled="0"/>'),
    ],
    "lines": [flat_line(6350), flat_line(12700), flat_line(19050)],
    "effects": [
        "<a:effectStyle><a:effectLst/></a:effectStyle>",
        "<a:effectStyle><a:effectLst/></a:effectStyle>",
        '<a:effectStyle><a:effectLst><a:outerShdw blurRad="57150" dist="19050" dir="5400000" algn="ctr" '
        'rotWithShape="0"><a:srgbClr val="000000"><a:alpha val="63000"/></a:srgbClr></a:outerShdw></a:effectLst>'
        "</a:effectStyle>",
    ],
    "backgrounds": [
        SOLID,
        "<a:solidFill>%s</a:solidFill>" % clr([("tint", 95000), ("satMod", 170000)]),
        grad([(0, [("tint", 93000), ("satMod", 150000), ("shade", 98000), ("lumMod", 102000)]),
              (50000, [("tint", 98000), ("satMod", 130000), ("shade", 90000), ("lumMod", 103000)]),
              (100000, [("shade", 63000), ("satMod", 120000)])], '<a:lin ang="5400000" scaled="0"/>'),
    ],
}

PARTS = [
    ("theme2010.xml", "Office", COLORS_2010, "Cambria", "Calibri", FMT_2010),
    ("theme2013.xml", "Office", COLORS_2013, "Calibri Light", "Calibri", FMT_2013),
    ("theme2016.xml", "Office", COLORS_2013, "Calibri Light", "Calibri", FMT_2013),
    ("theme2019.xml", "Office", COLORS_2013, "Calibri Light", "Calibri", FMT_2013),
]


def font(tag, latin, scripts):
    fonts = "".join('<a:font script="%s" typeface="%s"/>' % s for s in scripts)
    return '<a:%s><a:latin typeface="%s"/><a:ea typeface=""/><a:cs typeface=""/>%s</a:%s>' % (
        tag, latin, fonts, tag)


def theme(scheme, colors, major, minor, fmt):
    names = ["dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"]
    clrs = ('<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>'
            '<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>')
    clrs += "".join('<a:%s><a:srgbClr val="%s"/></a:%s>' % (n, c, n) for n, c in zip(names, colors))
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme">'
        "<a:themeElements>"
        '<a:clrScheme name="%s">%s</a:clrScheme>'
        '<a:fontScheme name="%s">%s%s</a:fontScheme>'
        '<a:fmtScheme name="%s"><a:fillStyleLst>%s</a:fillStyleLst><a:lnStyleLst>%s</a:lnStyleLst>'
        "<a:effectStyleLst>%s</a:effectStyleLst><a:bgFillStyleLst>%s</a:bgFillStyleLst></a:fmtScheme>"
        "</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>"
        % (scheme, clrs, scheme, font("majorFont", major, SCRIPTS_MAJOR), font("minorFont", minor, SCRIPTS_MINOR),
           scheme, "".join(fmt["fills"]), "".join(fmt["lines"]), "".join(fmt["effects"]),
           "".join(fmt["backgrounds"])))


if __name__ == "__main__":
    for name, scheme, colors, major, minor, fmt in PARTS:
        with open(name, "w", encoding="utf-8", newline="\n") as f:
            f.write(theme(scheme, colors, major, minor, fmt))
