#!/usr/bin/python3
"""Shape packages as an .xls shape keeps them (a zip whose root relationship
of type shapeXml names the part with the shape's DrawingML), for the cases a
spreadsheet program's own shapes do not give.

  shape_packages.py FOLDER
      chart_one.zip   a chart-namespace "anchor" with one relSizeAnchor from
                      (0.25, 0.5) to (0.75, 1) holding an ellipse
      chart_two.zip   the same anchor twice
      webext.zip      a drawing "anchor" whose twoCellAnchor holds a web
                      extension frame under a Choice requiring the web
                      extension namespace, with a picture in the Fallback;
                      the extension part references a snapshot picture
      webextension1.xml  the extension part's bytes as zipped
The pictures are picture.png beside this script. Standard library only.
"""

import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
XDR = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
CDR = "http://schemas.openxmlformats.org/drawingml/2006/chartDrawing"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"
WE = "http://schemas.microsoft.com/office/webextensions/webextension/2010/11"
PKG_RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
SHAPE_XML = "http://schemas.microsoft.com/office/2006/relationships/shapeXml"
WEBEXT_REL = "http://schemas.microsoft.com/office/2011/relationships/webextension"
IMAGE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

CONTENT_TYPES = (HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Default Extension="png" ContentType="image/png"/></Types>')

WEBEXTENSION = (HEAD + '<we:webextension xmlns:we="%s" xmlns:r="%s" id="{52811C31-4593-43B8-A697-EB873422D156}">'
                '<we:reference id="wa104379190" version="1.0.0.0" store="en-US" storeType="OMEX"/>'
                '<we:alternateReferences/><we:properties/><we:bindings/><we:snapshot r:embed="rId1"/>'
                '</we:webextension>' % (WE, R))


def rels(items):
    return (HEAD + '<Relationships xmlns="%s">' % PKG_RELS
            + "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % item for item in items)
            + '</Relationships>')


def package(path, shape_xml, parts=()):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", rels([("rId1", SHAPE_XML, "drs/shapexml.xml")]))
        z.writestr("drs/shapexml.xml", shape_xml)
        for name, data in parts:
            z.writestr(name, data)


def rel_size_anchor():
    return ('<cdr:relSizeAnchor><cdr:from><cdr:x>0.25</cdr:x><cdr:y>0.5</cdr:y></cdr:from>'
            '<cdr:to><cdr:x>0.75</cdr:x><cdr:y>1</cdr:y></cdr:to>'
            '<cdr:sp macro="" textlink=""><cdr:nvSpPr><cdr:cNvPr id="2" name="Oval"/><cdr:cNvSpPr/></cdr:nvSpPr>'
            '<cdr:spPr><a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom></cdr:spPr></cdr:sp>'
            '</cdr:relSizeAnchor>')


def chart_anchor(count):
    return (HEAD + '<c:anchor xmlns:c="%s" xmlns:cdr="%s" xmlns:a="%s">' % (C, CDR, A)
            + rel_size_anchor() * count + '</c:anchor>')


def marker(tag, col, row):
    return ('<xdr:%s><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row>'
            '<xdr:rowOff>0</xdr:rowOff></xdr:%s>' % (tag, col, row, tag))


def web_extension_anchor():
    frame = ('<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="2" name="Add-in 1"/>'
             '<xdr:cNvGraphicFramePr><a:graphicFrameLocks noGrp="1"/></xdr:cNvGraphicFramePr></xdr:nvGraphicFramePr>'
             '<xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm>'
             '<a:graphic><a:graphicData uri="%s"><we:webextensionref r:id="rId1"/></a:graphicData></a:graphic>'
             '</xdr:graphicFrame>' % WE)
    fallback = ('<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="2" name="Add-in 1"/><xdr:cNvPicPr/></xdr:nvPicPr>'
                '<xdr:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
                '<xdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>')
    return (HEAD + '<xdr:anchor xmlns:xdr="%s" xmlns:a="%s" xmlns:r="%s" xmlns:mc="%s" xmlns:we="%s">'
            % (XDR, A, R, MC, WE)
            + '<xdr:twoCellAnchor editAs="oneCell">' + marker("from", 1, 1) + marker("to", 5, 10)
            + '<mc:AlternateContent><mc:Choice Requires="we">' + frame + '</mc:Choice>'
            + '<mc:Fallback>' + fallback + '</mc:Fallback></mc:AlternateContent>'
            + '<xdr:clientData/></xdr:twoCellAnchor></xdr:anchor>')


def main(folder):
    with open(os.path.join(HERE, "picture.png"), "rb") as f:
        picture = f.read()
    package(os.path.join(folder, "chart_one.zip"), chart_anchor(1))
    package(os.path.join(folder, "chart_two.zip"), chart_anchor(2))
    package(os.path.join(folder, "webext.zip"), web_extension_anchor(), [
        ("drs/_rels/shapexml.xml.rels", rels([("rId1", WEBEXT_REL, "../webextensions/webextension1.xml"),
                                              ("rId2", IMAGE_REL, "../media/image1.png")])),
        ("webextensions/webextension1.xml", WEBEXTENSION),
        ("webextensions/_rels/webextension1.xml.rels", rels([("rId1", IMAGE_REL, "../media/image1.png")])),
        ("media/image1.png", picture),
    ])
    with open(os.path.join(folder, "webextension1.xml"), "w", encoding="utf-8") as f:
        f.write(WEBEXTENSION)


if __name__ == "__main__":
    main(sys.argv[1])
