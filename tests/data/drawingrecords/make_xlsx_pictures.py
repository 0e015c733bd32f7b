#!/usr/bin/python3
"""Makes small .xlsx workbooks with pictures in a folder and describes them as
openpyxl reads them.

Usage: make_xlsx_pictures.py OUTDIR
       make_xlsx_pictures.py --damaged OUTDIR   also damaged copies

  xlsxwriter.xlsx  picture.png placed three times by python3-xlsxwriter: at B3
                   with offsets of 15 and 5 pixels, at E10 with a
                   description and a hyperlink, at H2 neither moving nor
                   sizing with cells
  openpyxl.xlsx    photo.jpg with a one-cell anchor at C5 (offsets 5 and 3
                   pixels) and picture.png with an absolute anchor at 300,
                   150 pixels, by python3-openpyxl

  camera.xlsx      xlsxwriter.xlsx whose first picture is a camera-tool
                   picture of Sheet1!A1:C3
  huge.xlsx        xlsxwriter.xlsx whose second picture is a one-cell anchor
                   with an extent past 32 bits of pixels
  damaged_N.xlsx   (with --damaged) xlsxwriter.xlsx with its drawing part
                   cut short or with bytes changed, 48 of them

Prints one line per picture of each workbook as openpyxl reads it back:
"FILE KIND ROW COL ROWOFF COLOFF CX CY X Y MD5" (kind one, two or absolute;
rows and columns 0-based; offsets, extents and positions in EMU, 0 where the
anchor has none; the md5 of the picture's bytes). Tests run it; it needs
no network.
"""

import hashlib
import os
import random
import sys
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.drawing.image import Image
from openpyxl.drawing.spreadsheet_drawing import AbsoluteAnchor, AnchorMarker, OneCellAnchor
from openpyxl.drawing.xdr import XDRPoint2D, XDRPositiveSize2D
from openpyxl.utils.units import pixels_to_EMU

HERE = os.path.dirname(os.path.abspath(__file__))
PNG = os.path.join(HERE, 'picture.png')
JPEG = os.path.join(HERE, 'photo.jpg')


def make_xlsxwriter(path):
    book = xlsxwriter.Workbook(path)
    sheet = book.add_worksheet('Sheet1')
    sheet.write('A1', 'pictures')
    sheet.insert_image('B3', PNG, {'x_offset': 15, 'y_offset': 5})
    sheet.insert_image('E10', PNG, {'description': 'A small picture', 'url': 'https://example.com/'})
    sheet.insert_image('H2', PNG, {'object_position': 3})
    book.close()


def make_openpyxl(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Sheet1'
    sheet['A1'] = 'pictures'
    photo = Image(JPEG)
    photo.anchor = OneCellAnchor(
        _from=AnchorMarker(col=2, row=4, colOff=pixels_to_EMU(5), rowOff=pixels_to_EMU(3)),
        ext=XDRPositiveSize2D(pixels_to_EMU(photo.width), pixels_to_EMU(photo.height)))
    sheet.add_image(photo)
    picture = Image(PNG)
    picture.anchor = AbsoluteAnchor(pos=XDRPoint2D(pixels_to_EMU(300), pixels_to_EMU(150)),
                                    ext=XDRPositiveSize2D(pixels_to_EMU(picture.width),
                                                          pixels_to_EMU(picture.height)))
    sheet.add_image(picture)
    book.save(path)


def with_drawing(source, path, change):
    """A copy of source whose drawing part is change(text)."""
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == 'xl/drawings/drawing1.xml':
                data = change(data)
            zout.writestr(item, data)


def camera(data):
    text = data.decode('utf-8')
    locks = '<a:picLocks noChangeAspect="1"/></xdr:cNvPicPr>'
    tool = ('<a:picLocks noChangeAspect="1"/><a:extLst><a:ext uri="{84589F7E-364E-4C9E-8A38-B11213B215E9}">'
            '<a14:cameraTool xmlns:a14="http://schemas.microsoft.com/office/drawing/2010/main" '
            'cellRange="Sheet1!A1:C3"/></a:ext></a:extLst></xdr:cNvPicPr>')
    return text.replace(locks, tool, 1).encode('utf-8')


def huge(data):
    text = data.decode('utf-8')
    start = text.index('<xdr:twoCellAnchor', text.index('</xdr:twoCellAnchor>'))
    end = text.index('</xdr:twoCellAnchor>', start) + len('</xdr:twoCellAnchor>')
    anchor = text[start:end]
    pic = anchor[anchor.index('<xdr:pic>'):anchor.index('<xdr:clientData/>')]
    one = ('<xdr:oneCellAnchor><xdr:from><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>9</xdr:row>'
           '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx="90000000000000000" cy="76200"/>' + pic +
           '<xdr:clientData/></xdr:oneCellAnchor>')
    return (text[:start] + one + text[end:]).encode('utf-8')


def damaged(source, out):
    rng = random.Random(1234)
    with zipfile.ZipFile(source) as z:
        part = z.read('xl/drawings/drawing1.xml')
    for n in range(48):
        if n < 24:
            cut = len(part) * (n + 1) // 25
            change = (lambda data, cut=cut: data[:cut])
        else:
            flips = [(rng.randrange(len(part)), rng.randrange(256)) for _ in range(1 + n % 4)]

            def change(data, flips=flips):
                b = bytearray(data)
                for at, value in flips:
                    b[at] = value
                return bytes(b)
        with_drawing(source, os.path.join(out, 'damaged_%d.xlsx' % n), change)


def describe(path):
    name = os.path.basename(path)
    for image in openpyxl.load_workbook(path).active._images:
        anchor = image.anchor
        kind = {'OneCellAnchor': 'one', 'TwoCellAnchor': 'two', 'AbsoluteAnchor': 'absolute'}[
            type(anchor).__name__]
        marker = getattr(anchor, '_from', None)
        ext = getattr(anchor, 'ext', None)
        pos = getattr(anchor, 'pos', None)
        fields = [name, kind]
        fields += [marker.row, marker.col, marker.rowOff, marker.colOff] if marker is not None else [0, 0, 0, 0]
        fields += [ext.width, ext.height] if ext is not None else [0, 0]
        fields += [pos.x, pos.y] if pos is not None else [0, 0]
        fields.append(hashlib.md5(image._data()).hexdigest())
        print(' '.join(str(f) for f in fields))


def main():
    out = sys.argv[-1]
    make_xlsxwriter(os.path.join(out, 'xlsxwriter.xlsx'))
    make_openpyxl(os.path.join(out, 'openpyxl.xlsx'))
    with_drawing(os.path.join(out, 'xlsxwriter.xlsx'), os.path.join(out, 'camera.xlsx'), camera)
    with_drawing(os.path.join(out, 'xlsxwriter.xlsx'), os.path.join(out, 'huge.xlsx'), huge)
    if '--damaged' in sys.argv:
        damaged(os.path.join(out, 'xlsxwriter.xlsx'), out)
    describe(os.path.join(out, 'xlsxwriter.xlsx'))
    describe(os.path.join(out, 'openpyxl.xlsx'))


if __name__ == '__main__':
    main()
