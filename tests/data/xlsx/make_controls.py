#!/usr/bin/python3
"""Writes the packages of form controls and embedded objects into the folder
given:

    /usr/bin/python3 make_controls.py FOLDER

controls.xlsx  one sheet whose VML drawing holds a mixed check box with a
               text box, an option button with a cell link, a multi-selection
               list box, a drop-down of 12 lines, a horizontal scroll bar
               (its x:Horiz written with an end tag), a button that runs a
               macro and an embedded object's picture; the sheet lists the
               form controls under "controls" with their control properties
               parts and anchors, and the object under "oleObjects" with its
               embedded part and preview picture.
activex.xlsx   the same with an ActiveX control in place of the embedded
               object: the list of controls goes bare.
header_pictures.xlsx  xlsxwriter: a centre header picture (&C&G, 96 x 48
               pixels); its VML part given three more shapes by hand: CHEVEN
               (width 96px, height 48px, cropped 6554f at the top and .1 at
               the left), LH (not preferring its relative size, its aspect
               ratio not locked) and LHX, whose id names no section. The
               sheet's background picture is the same image.
"""

import os
import re
import struct
import sys
import zipfile
import zlib

import xlsxwriter

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"
X14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"
XDR = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"

# A 1 x 1 PNG.
PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360f8cfc0000003010100c9fe92ef"
    "0000000049454e44ae426082")
# An embedded object's bytes, returned as they are.
OLE_BIN = bytes(range(256)) * 4
# An ActiveX control's part, returned as it is.
ACTIVEX = ('<?xml version="1.0" encoding="UTF-8" standalone="no"?><ax:ocx '
           'xmlns:ax="http://schemas.microsoft.com/office/2006/activeX" '
           'ax:classid="{D7053240-CE69-11CD-A777-00DD01143C57}" ax:persistence="persistPropertyBag">'
           '<ax:ocxPr ax:name="Caption" ax:value="Push"/></ax:ocx>')

# (shape number, ObjectType, anchor, client data children, extra shape XML,
#  control properties part or None)
SHAPES = [
    (1025, "Pict", "1, 0, 8, 0, 3, 0, 12, 0",
     "<x:CF>Pict</x:CF><x:AutoPict/>",
     '<v:imagedata o:relid="rId1" o:title="preview" croptop="6554f" cropleft=".1"/>', None),
    (1026, "Checkbox", "3, 0, 1, 0, 5, 0, 2, 0",
     "<x:Checked>2</x:Checked><x:NoThreeD/>",
     '<v:stroke dashstyle="dash" joinstyle="round" endcap="square" linestyle="thinThin"/>'
     '<v:textbox style="mso-direction-alt:auto"><div style="text-align:left">'
     '<font face="Tahoma" size="160" color="auto">Check </font>'
     '<font face="Tahoma" size="160" color="auto"><b>me</b></font></div></v:textbox>',
     '<formControlPr xmlns="%s" objectType="CheckBox" checked="Mixed" lockText="1" '
     'noThreeD="1"/>' % X14),
    (1027, "Radio", "3, 0, 3, 0, 5, 0, 4, 0",
     "<x:FirstButton/><x:FmlaLink>$C$1</x:FmlaLink>",
     '<v:textbox><div style="text-align:left"><font face="Tahoma" size="160" color="auto">Option</font>'
     "</div></v:textbox>",
     '<formControlPr xmlns="%s" objectType="Radio" firstButton="1" fmlaLink="$C$1" lockText="1"/>' % X14),
    (1028, "List", "6, 0, 1, 0, 8, 0, 6, 0",
     "<x:FmlaRange>$A$1:$A$5</x:FmlaRange><x:Sel>0</x:Sel><x:SelType>Multi</x:SelType>"
     "<x:MultiSel>1,3</x:MultiSel><x:NoThreeD2/>",
     "",
     '<formControlPr xmlns="%s" objectType="List" fmlaRange="$A$1:$A$5" multiSel="1,3" seltype="multi" '
     'noThreeD="1"/>' % X14),
    (1029, "Drop", "6, 0, 7, 0, 8, 0, 8, 0",
     "<x:FmlaRange>$A$1:$A$5</x:FmlaRange><x:Sel>2</x:Sel><x:DropLines>12</x:DropLines>",
     "",
     '<formControlPr xmlns="%s" objectType="Drop" dropLines="12" dropStyle="combo" fmlaRange="$A$1:$A$5" '
     'sel="2"/>' % X14),
    (1030, "Scroll", "9, 0, 1, 0, 12, 0, 2, 0",
     "<x:Val>5</x:Val><x:Min>0</x:Min><x:Max>100</x:Max><x:Inc>1</x:Inc><x:Page>10</x:Page>"
     "<x:Horiz></x:Horiz><x:Dx>16</x:Dx><x:FmlaLink>$D$1</x:FmlaLink>",
     "",
     '<formControlPr xmlns="%s" objectType="Scroll" dx="16" fmlaLink="$D$1" horiz="1" max="100" page="10" '
     'val="5"/>' % X14),
    (1031, "Button", "9, 0, 4, 0, 11, 0, 6, 0",
     "<x:FmlaMacro>[0]!say_hello</x:FmlaMacro><x:TextHAlign>Center</x:TextHAlign>"
     "<x:TextVAlign>Center</x:TextVAlign>",
     '<v:textbox><div style="text-align:center"><font face="Calibri" size="220" color="#000000">Run</font>'
     "</div></v:textbox>",
     '<formControlPr xmlns="%s" objectType="Button" lockText="1"/>' % X14),
]


def vml():
    out = ['<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
           'xmlns:x="urn:schemas-microsoft-com:office:excel">'
           '<o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/></o:shapelayout>'
           '<v:shapetype id="_x0000_t201" coordsize="21600,21600" o:spt="201" path="m,l,21600r21600,l21600,xe">'
           '<v:stroke joinstyle="miter"/><v:path shadowok="f" o:extrusionok="f" strokeok="f" fillok="f" '
           'o:connecttype="rect"/><o:lock v:ext="edit" shapetype="t"/></v:shapetype>'
           '<v:shapetype id="_x0000_t75" coordsize="21600,21600" o:spt="75" o:preferrelative="t" '
           'filled="f" stroked="f"><o:lock v:ext="edit" aspectratio="t"/></v:shapetype>']
    for number, kind, anchor, data, extra, _ in SHAPES:
        shape_type = "#_x0000_t75" if kind == "Pict" else "#_x0000_t201"
        name = "" if kind == "Pict" else ' id="%s %d"' % (kind, number - 1024)
        ident = ' id="_x0000_s%d"' % number if kind == "Pict" else name + ' o:spid="_x0000_s%d"' % number
        out.append('<v:shape%s type="%s" style="position:absolute;z-index:%d" fillcolor="buttonFace [67]" '
                   'strokecolor="windowText [64]" o:insetmode="auto">%s<x:ClientData ObjectType="%s">'
                   "<x:MoveWithCells/><x:SizeWithCells/><x:Anchor>%s</x:Anchor>%s</x:ClientData></v:shape>"
                   % (ident, shape_type, number - 1024, extra, kind, anchor, data))
    out.append("</xml>")
    return "".join(out)


def anchor(a):
    c1, dx1, r1, dy1, c2, dx2, r2, dy2 = [int(p) for p in a.split(",")]
    return ('<anchor moveWithCells="1"><from><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row>'
            '<xdr:rowOff>0</xdr:rowOff></from><to><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff>'
            '<xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></to></anchor>' % (c1, r1, c2, r2))


def sheet(activex=False):
    rows = "".join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>Item %d</t></is></c></row>' % (i, i, i)
                   for i in range(1, 6))
    ole = ('<oleObjects><mc:AlternateContent xmlns:mc="%s"><mc:Choice Requires="x14">'
           '<oleObject progId="Package" shapeId="1025" r:id="rId3"><objectPr defaultSize="0" autoPict="0" '
           'r:id="rId4">%s</objectPr></oleObject></mc:Choice><mc:Fallback>'
           '<oleObject progId="Package" shapeId="1025" r:id="rId3"/></mc:Fallback></mc:AlternateContent>'
           "</oleObjects>" % (MC, anchor(SHAPES[0][2])))
    controls = ['<mc:AlternateContent xmlns:mc="%s"><mc:Choice Requires="x14"><controls>' % MC]
    if activex:
        # The picture is an ActiveX control's: the list goes bare.
        ole = ""
        controls = ['<controls><mc:AlternateContent xmlns:mc="%s"><mc:Choice Requires="x14">'
                    '<control shapeId="1025" r:id="rId3" name="CommandButton1"><controlPr defaultSize="0" '
                    'autoPict="0" r:id="rId4">%s</controlPr></control></mc:Choice><mc:Fallback>'
                    '<control shapeId="1025" r:id="rId3" name="CommandButton1"/></mc:Fallback>'
                    "</mc:AlternateContent>" % (MC, anchor(SHAPES[0][2]))]
    rel = 5
    for number, kind, a, _, _, props in SHAPES[1:]:
        macro = ' macro="[0]!say_hello"' if kind == "Button" else ""
        controls.append('<mc:AlternateContent xmlns:mc="%s"><mc:Choice Requires="x14">'
                        '<control shapeId="%d" r:id="rId%d" name="%s %d"><controlPr defaultSize="0"%s>%s'
                        "</controlPr></control></mc:Choice></mc:AlternateContent>"
                        % (MC, number, rel, kind, number - 1024, macro, anchor(a)))
        rel += 1
    controls.append("</controls>" if activex else "</controls></mc:Choice></mc:AlternateContent>")
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<worksheet xmlns="%s" xmlns:r="%s" xmlns:xdr="%s" xmlns:x14="%s" xmlns:mc="%s" mc:Ignorable="x14">'
            "<sheetData>%s</sheetData>"
            '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'
            '<legacyDrawing r:id="rId2"/>%s%s</worksheet>'
            % (MAIN, REL, XDR, X14, MC, rows, ole, "".join(controls)))


def rels(entries):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="%s">%s</Relationships>'
            % (PKG_REL, "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % e for e in entries)))


def controls_package(path, activex=False):
    ctrl = [props for (_, _, _, _, _, props) in SHAPES[1:]]
    types = ['<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>',
             '<Default Extension="png" ContentType="image/png"/>',
             '<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>',
             '<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>',
             '<Override PartName="/xl/activeX/activeX1.xml" ContentType="application/vnd.ms-office.activeX+xml"/>',
             '<Override PartName="/xl/workbook.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>',
             '<Override PartName="/xl/worksheets/sheet1.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>']
    types += ['<Override PartName="/xl/ctrlProps/ctrlProp%d.xml" '
              'ContentType="application/vnd.ms-excel.controlproperties+xml"/>' % (i + 1) for i in range(len(ctrl))]
    sheet_rels = [("rId2", REL + "/vmlDrawing", "../drawings/vmlDrawing1.vml"),
                  ("rId3", REL + "/control", "../activeX/activeX1.xml") if activex else
                  ("rId3", REL + "/oleObject", "../embeddings/oleObject1.bin"),
                  ("rId4", REL + "/image", "../media/image1.png")]
    sheet_rels += [("rId%d" % (i + 5), REL + "/ctrlProp", "../ctrlProps/ctrlProp%d.xml" % (i + 1))
                   for i in range(len(ctrl))]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types '
                   'xmlns="http://schemas.openxmlformats.org/package/2006/content-types">%s</Types>' % "".join(types))
        z.writestr("_rels/.rels", rels([("rId1", REL + "/officeDocument", "xl/workbook.xml")]))
        z.writestr("xl/workbook.xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook xmlns="%s" xmlns:r="%s">'
                   '<sheets><sheet name="Controls" sheetId="1" r:id="rId1"/></sheets></workbook>' % (MAIN, REL))
        z.writestr("xl/_rels/workbook.xml.rels", rels([("rId1", REL + "/worksheet", "worksheets/sheet1.xml")]))
        z.writestr("xl/worksheets/sheet1.xml", sheet(activex))
        z.writestr("xl/worksheets/_rels/sheet1.xml.rels", rels(sheet_rels))
        z.writestr("xl/drawings/vmlDrawing1.vml", vml())
        z.writestr("xl/drawings/_rels/vmlDrawing1.vml.rels",
                   rels([("rId1", REL + "/image", "../media/image1.png")]))
        z.writestr("xl/media/image1.png", PNG)
        if activex:
            z.writestr("xl/activeX/activeX1.xml", ACTIVEX)
        else:
            z.writestr("xl/embeddings/oleObject1.bin", OLE_BIN)
        for i, props in enumerate(ctrl):
            z.writestr("xl/ctrlProps/ctrlProp%d.xml" % (i + 1),
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' + props)


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + b"".join(bytes((x * 2 % 256, y * 5 % 256, 128)) for x in range(width))
                   for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def header_package(folder):
    image = os.path.join(folder, "logo.png")
    with open(image, "wb") as f:
        f.write(png(96, 48))
    source = os.path.join(folder, "header_source.xlsx")
    wb = xlsxwriter.Workbook(source)
    ws = wb.add_worksheet("Pictures")
    ws.set_header("&C&G", {"image_center": image})
    ws.set_background(image)
    ws.write("A1", "page")
    wb.close()

    def more_shapes(text):
        rel = re.search(r'o:relid="([^"]+)"', text).group(1)
        shapes = ('<v:shape id="CHEVEN" o:spid="_x0000_s2050" type="#_x0000_t75" '
                  'style="position:absolute;margin-left:0;margin-top:0;width:96px;height:48px;z-index:2">'
                  '<v:imagedata o:relid="%s" o:title="even" croptop="6554f" cropleft=".1"/>'
                  '<o:lock v:ext="edit" rotation="t"/></v:shape>'
                  '<v:shape id="LH" o:spid="_x0000_s2051" type="#_x0000_t75" o:preferrelative="f" '
                  'style="position:absolute;width:36pt;height:18pt;z-index:3">'
                  '<v:imagedata o:relid="%s"/><o:lock v:ext="edit" aspectratio="f"/></v:shape>'
                  '<v:shape id="LHX" o:spid="_x0000_s2052" type="#_x0000_t75" style="width:10px;height:10px">'
                  '<v:imagedata o:relid="%s"/></v:shape>' % (rel, rel, rel))
        return text.replace("</xml>", shapes + "</xml>")

    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(os.path.join(folder, "header_pictures.xlsx"), "w",
                                                          zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename.startswith("xl/drawings/") and item.filename.endswith(".vml"):
                data = more_shapes(data.decode()).encode()
            zout.writestr(item, data)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    controls_package(os.path.join(folder, "controls.xlsx"))
    controls_package(os.path.join(folder, "activex.xlsx"), True)
    header_package(folder)


if __name__ == "__main__":
    main()
