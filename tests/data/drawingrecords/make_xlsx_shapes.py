#!/usr/bin/python3
"""Makes an .xlsx workbook whose drawing part holds a group and a connector.

Usage: make_xlsx_shapes.py OUT.xlsx

python3-xlsxwriter writes a workbook with one text box; its drawing part is
then replaced by one holding a group of two rectangles ("Left" id 3, "Right"
id 4) anchored B2:H10, and a connector ("Link" id 5) anchored B12:H14 from
site 3 of "Left" to site 1 of "Right", with an arrowhead at its end. Tests
run it; it needs no network.
"""

import sys
import zipfile

import xlsxwriter

NS = ('xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"')


def marker(tag, col, row):
    return (f'<xdr:{tag}><xdr:col>{col}</xdr:col><xdr:colOff>0</xdr:colOff>'
            f'<xdr:row>{row}</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:{tag}>')


def rect(ident, name, x):
    return (f'<xdr:sp macro="" textlink=""><xdr:nvSpPr><xdr:cNvPr id="{ident}" name="{name}"/><xdr:cNvSpPr/>'
            f'</xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x="{x}" y="0"/><a:ext cx="1000000" cy="1000000"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr>'
            '<xdr:style><a:lnRef idx="2"><a:schemeClr val="accent1"/></a:lnRef>'
            '<a:fillRef idx="1"><a:schemeClr val="accent1"/></a:fillRef>'
            '<a:effectRef idx="0"><a:schemeClr val="accent1"/></a:effectRef>'
            '<a:fontRef idx="minor"><a:schemeClr val="lt1"/></a:fontRef></xdr:style></xdr:sp>')


def drawing():
    group = ('<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id="2" name="Pair"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>'
             '<xdr:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="3000000" cy="1000000"/>'
             '<a:chOff x="0" y="0"/><a:chExt cx="3000000" cy="1000000"/></a:xfrm></xdr:grpSpPr>'
             + rect(3, 'Left', 0) + rect(4, 'Right', 2000000) + '</xdr:grpSp>')
    connector = ('<xdr:cxnSp macro=""><xdr:nvCxnSpPr><xdr:cNvPr id="5" name="Link"/><xdr:cNvCxnSpPr>'
                 '<a:stCxn id="3" idx="3"/><a:endCxn id="4" idx="1"/></xdr:cNvCxnSpPr></xdr:nvCxnSpPr>'
                 '<xdr:spPr><a:prstGeom prst="straightConnector1"><a:avLst/></a:prstGeom>'
                 '<a:ln w="19050"><a:tailEnd type="triangle"/></a:ln></xdr:spPr></xdr:cxnSp>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<xdr:wsDr {NS}>'
            '<xdr:twoCellAnchor>' + marker('from', 1, 1) + marker('to', 7, 9) + group + '<xdr:clientData/>'
            '</xdr:twoCellAnchor>'
            '<xdr:twoCellAnchor>' + marker('from', 1, 11) + marker('to', 7, 13) + connector + '<xdr:clientData/>'
            '</xdr:twoCellAnchor></xdr:wsDr>').encode()


def main():
    out = sys.argv[1]
    plain = out + '.plain.xlsx'
    book = xlsxwriter.Workbook(plain)
    book.add_worksheet().insert_textbox('B2', 'Hello')
    book.close()
    with zipfile.ZipFile(plain) as zin, zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            zout.writestr(item, drawing() if item.filename == 'xl/drawings/drawing1.xml' else data)


if __name__ == '__main__':
    main()
