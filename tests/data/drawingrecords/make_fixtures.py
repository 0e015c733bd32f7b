#!/usr/bin/python3
"""Makes the drawing fixtures: flat ODF spreadsheets with their pictures
inline, converted by LibreOffice to .xls and .xlsx.

  drawings.xls/.xlsx  a PNG placed twice, a JPEG, a rectangle with bold red
                      text, an ellipse, a group of two shapes, a connector,
                      comments on A1 (shown) and C5 (CJK text); the PNG again
                      on the second sheet
  many_shapes.xls/.xlsx  2,000 small pictures showing 40 distinct images
  gradient.xls/.xlsx  a rectangle filled with a two-colour linear gradient,
                      red to blue at 30 degrees
  shapes.xls/.xlsx    a right arrow, a five-point star, a dashed line with
                      arrowheads at both ends and a rectangle linked to a web
                      address

  make_fixtures.py gradient   makes the gradient workbooks alone
  make_fixtures.py shapes     makes the shape workbooks alone

The source pictures are written beside them (picture_*.png, photo.jpg), so
tests can compare what a workbook holds with what went in.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_fixtures.py
(LibreOffice comes from `scripts/install-deps --fixtures`; python3-pil draws
the JPEG.)
"""

import base64
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" '
      'xmlns:dc="http://purl.org/dc/elements/1.1/" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet"')


def png(width, height, seed):
    """A noisy RGB PNG, so that it does not shrink to nothing."""
    rnd = random.Random(seed)
    raw = b''.join(b'\0' + bytes(rnd.randrange(256) for _ in range(width * 3)) for _ in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def jpeg():
    image = Image.new('RGB', (24, 16))
    image.putdata([(x * 10 % 256, y * 15 % 256, (x * y) % 256) for y in range(16) for x in range(24)])
    out = io.BytesIO()
    image.save(out, 'JPEG', quality=90)
    return out.getvalue()


def frame(name, data, x, y, end_cell):
    return ('<draw:frame draw:name="%s" svg:width="1cm" svg:height="0.5cm" svg:x="%s" svg:y="%s" '
            'table:end-cell-address="%s" table:end-x="0.1cm" table:end-y="0.1cm">'
            '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
            % (name, x, y, end_cell, base64.b64encode(data).decode()))


def cell(content='', text=''):
    inner = '<text:p>%s</text:p>' % text if text else ''
    return '<table:table-cell%s>%s%s</table:table-cell>' % (
        ' office:value-type="string"' if text else '', inner, content)


def document(styles, tables):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s>'
            '<office:automatic-styles>%s</office:automatic-styles>'
            '<office:body><office:spreadsheet>%s</office:spreadsheet></office:body></office:document>\n'
            % (NS, styles, ''.join(tables)))


STYLES = ('<style:style style:name="redbold" style:family="text"><style:text-properties fo:color="#ff0000" '
          'fo:font-weight="bold"/></style:style>'
          '<style:style style:name="gr1" style:family="graphic"><style:graphic-properties '
          'draw:fill-color="#99ccff"/></style:style>')


def drawings_source(picture, photo):
    shapes = (
        '<draw:rect draw:name="Box" draw:style-name="gr1" svg:width="3cm" svg:height="1cm" svg:x="0cm" '
        'svg:y="0cm" table:end-cell-address="Sheet1.F4" table:end-x="0.1cm" table:end-y="0.1cm">'
        '<text:p><text:span text:style-name="redbold">Bold red</text:span></text:p></draw:rect>'
        '<draw:ellipse draw:name="Oval" draw:style-name="gr1" svg:width="2cm" svg:height="1cm" svg:x="0cm" '
        'svg:y="0cm" table:end-cell-address="Sheet1.F8" table:end-x="0.1cm" table:end-y="0.1cm"/>'
        '<draw:g draw:name="Pair">'
        '<draw:rect draw:style-name="gr1" svg:width="1cm" svg:height="1cm" svg:x="9cm" svg:y="5cm"/>'
        '<draw:ellipse draw:style-name="gr1" svg:width="1cm" svg:height="1cm" svg:x="10.5cm" svg:y="5.5cm"/>'
        '</draw:g>'
        '<draw:connector draw:style-name="gr1" svg:x1="9cm" svg:y1="8cm" svg:x2="12cm" svg:y2="9cm"/>')
    rows = [
        '<table:table-row>%s%s</table:table-row>' % (
            cell('<office:annotation office:display="true"><dc:creator>Dravix</dc:creator>'
                 '<text:p>Shown note</text:p></office:annotation>', 'A1'),
            cell(frame('Picture 1', picture, '0.1cm', '0.1cm', 'Sheet1.C2'))),
        '<table:table-row>%s%s%s</table:table-row>' % (
            cell(), cell(), cell(frame('Picture 2', picture, '0.1cm', '0.1cm', 'Sheet1.D4'))),
        '<table:table-row>%s%s%s</table:table-row>' % (
            cell(), cell(), cell(frame('Photo', photo, '0.1cm', '0.1cm', 'Sheet1.E5'))),
        '<table:table-row>%s</table:table-row>' % cell(),
        '<table:table-row>%s%s%s</table:table-row>' % (
            cell(), cell(),
            cell('<office:annotation><dc:creator>Dravix</dc:creator><text:p>注释：图形测试</text:p>'
                 '</office:annotation>', 'C5')),
        '<table:table-row>%s%s%s%s</table:table-row>' % (cell(), cell(), cell(), cell(shapes.replace(
            'table:end-cell-address="Sheet1.F4"', 'table:end-cell-address="Sheet1.G8"').replace(
            'table:end-cell-address="Sheet1.F8"', 'table:end-cell-address="Sheet1.G10"'))),
    ]
    sheet1 = '<table:table table:name="Sheet1"><table:table-column table:number-columns-repeated="8"/>%s</table:table>' % ''.join(rows)
    sheet2 = ('<table:table table:name="Sheet2"><table:table-column table:number-columns-repeated="3"/>'
              '<table:table-row>%s%s</table:table-row></table:table>'
              % (cell(text='x'), cell(frame('Picture 3', picture, '0.1cm', '0.1cm', 'Sheet2.C3'))))
    return document(STYLES, [sheet1, sheet2])


def gradient_source():
    styles = ('<office:styles><draw:gradient draw:name="RedBlue" draw:style="linear" draw:start-color="#ff0000" '
              'draw:end-color="#0000ff" draw:start-intensity="100%" draw:end-intensity="100%" draw:angle="300" '
              'draw:border="0%"/></office:styles>')
    auto = ('<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="gradient" '
            'draw:fill-gradient-name="RedBlue"/></style:style>')
    rect = ('<draw:rect draw:name="Gradient" draw:style-name="gr1" svg:width="4cm" svg:height="2cm" svg:x="0.2cm" '
            'svg:y="0.2cm" table:end-cell-address="Sheet1.D6" table:end-x="0.1cm" table:end-y="0.1cm"/>')
    sheet = ('<table:table table:name="Sheet1"><table:table-column table:number-columns-repeated="4"/>'
             '<table:table-row>%s</table:table-row></table:table>' % cell(rect))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s>%s'
            '<office:automatic-styles>%s</office:automatic-styles>'
            '<office:body><office:spreadsheet>%s</office:spreadsheet></office:body></office:document>\n'
            % (NS, styles, auto, sheet))


SHAPES_URL = 'https://example.com/dravix/shapes'


def shapes_source():
    styles = ('<office:styles>'
              '<draw:stroke-dash draw:name="Dash1" draw:style="rect" draw:dots1="1" draw:dots1-length="0.2cm" '
              'draw:distance="0.1cm"/>'
              '<draw:marker draw:name="Arrow" svg:viewBox="0 0 20 30" svg:d="M10 0l-10 30h20z"/>'
              '</office:styles>')
    auto = ('<style:style style:name="grShape" style:family="graphic"><style:graphic-properties '
            'draw:fill-color="#99ccff" svg:stroke-color="#336699" svg:stroke-width="0.05cm"/></style:style>'
            '<style:style style:name="grLine" style:family="graphic"><style:graphic-properties draw:stroke="dash" '
            'draw:stroke-dash="Dash1" svg:stroke-color="#000000" svg:stroke-width="0.1cm" '
            'draw:marker-start="Arrow" draw:marker-start-width="0.3cm" draw:marker-end="Arrow" '
            'draw:marker-end-width="0.3cm"/></style:style>')

    def custom(name, kind, y, end):
        return ('<draw:custom-shape draw:name="%s" draw:style-name="grShape" svg:width="4cm" svg:height="2cm" '
                'svg:x="0.2cm" svg:y="%s" table:end-cell-address="%s" table:end-x="0.1cm" table:end-y="0.1cm">'
                '<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="%s"/></draw:custom-shape>'
                % (name, y, end, kind))

    shapes = (custom('RightArrow', 'right-arrow', '0.2cm', 'Sheet1.D5') +
              custom('Star', 'star5', '3cm', 'Sheet1.D10') +
              '<draw:line draw:name="DashedLine" draw:style-name="grLine" svg:x1="0.5cm" svg:y1="6cm" '
              'svg:x2="5cm" svg:y2="7cm" table:end-cell-address="Sheet1.E14" table:end-x="0.1cm" '
              'table:end-y="0.1cm"/>'
              '<draw:a xlink:type="simple" xlink:href="%s">'
              '<draw:rect draw:name="LinkedBox" draw:style-name="grShape" svg:width="3cm" svg:height="1cm" '
              'svg:x="0.2cm" svg:y="8.5cm" table:end-cell-address="Sheet1.D18" table:end-x="0.1cm" '
              'table:end-y="0.1cm"/></draw:a>' % SHAPES_URL)
    sheet = ('<table:table table:name="Sheet1"><table:table-column table:number-columns-repeated="6"/>'
             '<table:table-row>%s</table:table-row></table:table>' % cell(shapes))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s>%s'
            '<office:automatic-styles>%s</office:automatic-styles>'
            '<office:body><office:spreadsheet>%s</office:spreadsheet></office:body></office:document>\n'
            % (NS, styles, auto, sheet))


def many_shapes_source(pictures):
    rows = []
    index = 0
    for r in range(200):
        cells = []
        for c in range(10):
            end = 'Shapes.%s%d' % ('ABCDEFGHIJK'[c + 1], r + 2)
            cells.append(cell(frame('P%d' % index, pictures[index % len(pictures)], '0.05cm', '0.05cm', end)))
            index += 1
        rows.append('<table:table-row>%s</table:table-row>' % ''.join(cells))
    sheet = ('<table:table table:name="Shapes"><table:table-column table:number-columns-repeated="11"/>%s'
             '</table:table>' % ''.join(rows))
    return document('', [sheet])


def convert(work, name, source):
    path = os.path.join(work, name + '.fods')
    with open(path, 'w', encoding='utf-8') as f:
        f.write(source)
    for target in ('xls:MS Excel 97', 'xlsx:Calc MS Excel 2007 XML'):
        subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless',
                        '--norestore', '--convert-to', target, path, '--outdir', work],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
        ext = target.split(':')[0]
        shutil.copy(os.path.join(work, name + '.' + ext), os.path.join(HERE, name + '.' + ext))


def main():
    alone = {'gradient': gradient_source, 'shapes': shapes_source}
    if len(sys.argv) == 2 and sys.argv[1] in alone:
        work = tempfile.mkdtemp()
        try:
            convert(work, sys.argv[1], alone[sys.argv[1]]())
        finally:
            shutil.rmtree(work)
        return
    picture = png(12, 8, 1)
    photo = jpeg()
    pictures = [png(10, 10, 100 + i) for i in range(40)]
    with open(os.path.join(HERE, 'picture.png'), 'wb') as f:
        f.write(picture)
    with open(os.path.join(HERE, 'photo.jpg'), 'wb') as f:
        f.write(photo)
    with open(os.path.join(HERE, 'pictures_40.bin'), 'wb') as f:
        for p in pictures:
            f.write(struct.pack('<I', len(p)) + p)
    work = tempfile.mkdtemp()
    try:
        convert(work, 'drawings', drawings_source(picture, photo))
        convert(work, 'many_shapes', many_shapes_source(pictures))
        convert(work, 'gradient', gradient_source())
        convert(work, 'shapes', shapes_source())
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
