#!/usr/bin/python3
"""Makes an .xlsx workbook whose drawing part holds a slicer, a table slicer,
a timeslicer and a web extension, each as Excel writes them: a graphic frame
inside mc:AlternateContent, with a shape (or, for the web extension, a
picture) as the Fallback.

Usage: make_frame_book.py OUT.xlsx

python3-xlsxwriter writes a workbook with one picture (the drawing records'
picture.png at B2); its drawing part is then replaced:
  "Region"   slicer, Choice Requires="a14", anchored B2:D8
  "Products" table slicer, Choice Requires="sle15", anchored E2:G8
  "Dates"    timeslicer, Choice Requires="tsle", anchored H2:L8
  "Map"      web extension, Choice Requires="we", anchored B10:F20, its
             picture the workbook's picture
The web extension's part /xl/webextensions/webextension1.xml relates to one
child part, /xl/media/snapshot1.png. Tests run it; it needs no network.
"""

import sys
import zipfile

import xlsxwriter

PICTURE = __file__.rsplit('/', 2)[0] + '/drawingrecords/picture.png'
NS = ('xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"')
SLICER = 'http://schemas.microsoft.com/office/drawing/2010/slicer'
TIMESLICER = 'http://schemas.microsoft.com/office/drawing/2012/timeslicer'
WEBEXT = 'http://schemas.microsoft.com/office/webextensions/webextension/2010/11'
WEBEXT_REL = 'http://schemas.microsoft.com/office/2011/relationships/webextension'
IMAGE_REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/image'
REQUIRES = {'a14': 'http://schemas.microsoft.com/office/drawing/2010/main',
            'sle15': 'http://schemas.microsoft.com/office/drawing/2012/slicer',
            'tsle': TIMESLICER, 'we': WEBEXT}


def marker(tag, col, row):
    return (f'<xdr:{tag}><xdr:col>{col}</xdr:col><xdr:colOff>0</xdr:colOff>'
            f'<xdr:row>{row}</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:{tag}>')


def frame(ident, name, data):
    return (f'<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="{ident}" name="{name}"/>'
            '<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>'
            '<xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm>'
            f'<a:graphic>{data}</a:graphic></xdr:graphicFrame>')


def stand_in(ident, name):
    return (f'<xdr:sp macro="" textlink=""><xdr:nvSpPr><xdr:cNvPr id="{ident}" name="{name}"/>'
            '<xdr:cNvSpPr><a:spLocks noTextEdit="1"/></xdr:cNvSpPr></xdr:nvSpPr>'
            '<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1828800" cy="2524125"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:prstClr val="white"/></a:solidFill>'
            '<a:ln w="1"><a:solidFill><a:prstClr val="green"/></a:solidFill></a:ln></xdr:spPr>'
            '<xdr:txBody><a:bodyPr vertOverflow="clip" horzOverflow="clip"/><a:lstStyle/>'
            '<a:p><a:r><a:rPr lang="en-US" sz="1100"/><a:t>Slicers need a newer reader.</a:t></a:r></a:p>'
            '</xdr:txBody></xdr:sp>')


def alternate(requires, choice, fallback):
    return (f'<mc:AlternateContent><mc:Choice xmlns:{requires}="{REQUIRES[requires]}" Requires="{requires}">'
            f'{choice}</mc:Choice><mc:Fallback>{fallback}</mc:Fallback></mc:AlternateContent>')


def anchor(c1, r1, c2, r2, content):
    return (f'<xdr:twoCellAnchor editAs="oneCell">{marker("from", c1, r1)}{marker("to", c2, r2)}{content}'
            '<xdr:clientData/></xdr:twoCellAnchor>')


def drawing():
    region = frame(2, 'Region', f'<a:graphicData uri="{SLICER}"><sle:slicer xmlns:sle="{SLICER}" name="Region"/>'
                                '</a:graphicData>')
    products = frame(3, 'Products', f'<a:graphicData uri="{SLICER}"><sle:slicer xmlns:sle="{SLICER}" '
                                    'name="Products"/></a:graphicData>')
    dates = frame(4, 'Dates', f'<a:graphicData uri="{TIMESLICER}"><tsle:timeslicer xmlns:tsle="{TIMESLICER}" '
                              'name="Dates"/></a:graphicData>')
    web = frame(5, 'Map', f'<a:graphicData uri="{WEBEXT}"><we:webextensionref xmlns:we="{WEBEXT}" r:id="rId2"/>'
                          '</a:graphicData>')
    picture = ('<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="5" name="Map"/><xdr:cNvPicPr><a:picLocks noChangeAspect="1"/>'
               '</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed="rId1"/><a:stretch><a:fillRect/>'
               '</a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="3000000" '
               'cy="1900000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<xdr:wsDr {NS}>'
            + anchor(1, 1, 3, 7, alternate('a14', region, stand_in(2, 'Region')))
            + anchor(4, 1, 6, 7, alternate('sle15', products, stand_in(3, 'Products')))
            + anchor(7, 1, 11, 7, alternate('tsle', dates, stand_in(4, 'Dates')))
            + anchor(1, 9, 5, 19, alternate('we', web, picture))
            + '</xdr:wsDr>').encode()


def rels(items):
    body = ''.join(f'<Relationship Id="{i}" Type="{t}" Target="{target}"/>' for i, t, target in items)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships '
            f'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{body}</Relationships>').encode()


def main():
    out = sys.argv[1]
    plain = out + '.plain.xlsx'
    book = xlsxwriter.Workbook(plain)
    book.add_worksheet().insert_image('B2', PICTURE)
    book.close()
    extension = (f'<we:webextension xmlns:we="{WEBEXT}" id="{{6A3C1F1E-0D36-4D43-9E06-4C3B6F0C2B11}}">'
                 '<we:reference id="wa000001" version="1.0.0.0" store="en-US" storeType="OMEX"/>'
                 '<we:alternateReferences/><we:properties/><we:bindings/><we:snapshot r:embed="rId1" '
                 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"/>'
                 '</we:webextension>').encode()
    with zipfile.ZipFile(plain) as zin, zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as zout:
        picture = zin.read('xl/media/image1.png')
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == 'xl/drawings/drawing1.xml':
                data = drawing()
            elif item.filename == 'xl/drawings/_rels/drawing1.xml.rels':
                data = rels([('rId1', IMAGE_REL, '../media/image1.png'), ('rId2', WEBEXT_REL, '../webextensions/webextension1.xml')])
            elif item.filename == '[Content_Types].xml':
                data = data.replace(b'</Types>', b'<Override PartName="/xl/webextensions/webextension1.xml" '
                                    b'ContentType="application/vnd.ms-office.webextension+xml"/></Types>')
            zout.writestr(item, data)
        # The web extension's part with its snapshot.
        zout.writestr('xl/webextensions/webextension1.xml', extension)
        zout.writestr('xl/webextensions/_rels/webextension1.xml.rels',
                      rels([('rId1', IMAGE_REL, '../media/snapshot1.png')]))
        zout.writestr('xl/media/snapshot1.png', picture)


if __name__ == '__main__':
    main()
