#!/usr/bin/python3
"""Prints the font and fill colours of the cells of a workbook as another
reader sees them, one line per colour:

  sheet<TAB>row<TAB>col<TAB>font=#rrggbb | fill=#rrggbb     (1-based)

With --openpyxl, an .xlsx as openpyxl reads it: the RGB and indexed
colours of the font and of a solid fill of each cell with a value (indexes
through the package's palette; 65, the system window background, as white;
automatic and theme colours, which openpyxl does not resolve, have no line).
A solid fill without a pattern colour prints "fill=none".

An .ods (LibreOffice's conversion): every cell with text, its fill
("transparent" for none) and font colour (an automatic one as #000000), from
the cell's style and the styles it inherits from. An .xls: xlrd's colours of
the font and of the pattern of each cell, where xlrd gives the index a colour
(automatic ones have none) and the cell has a pattern."""

import sys
import xml.etree.ElementTree as ET
import zipfile

NS = {'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
      'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
      'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0',
      'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0'}


def q(prefix, name):
    return '{%s}%s' % (NS[prefix], name)


def dump_ods(path):
    z = zipfile.ZipFile(path)
    styles = {}
    content = ET.fromstring(z.read('content.xml'))
    for root in (ET.fromstring(z.read('styles.xml')), content):
        for st in root.iter(q('style', 'style')):
            cell = st.find(q('style', 'table-cell-properties'))
            text = st.find(q('style', 'text-properties'))
            styles[st.get(q('style', 'name'))] = (
                cell.get(q('fo', 'background-color')) if cell is not None else None,
                text.get(q('fo', 'color')) if text is not None else None,
                st.get(q('style', 'parent-style-name')))

    def resolve(name):
        fill = font = None
        for _ in range(16):
            if not name:
                break
            f, c, name = styles.get(name, (None, None, None))
            fill, font = fill or f, font or c
        font = font or '#000000'
        return (fill or 'transparent').lower(), font.lower()

    for t in content.iter(q('table', 'table')):
        sheet = t.get(q('table', 'name'))
        r = 0
        for row in t.iter(q('table', 'table-row')):
            c = 0
            for cell in row:
                if cell.tag not in (q('table', 'table-cell'), q('table', 'covered-table-cell')):
                    continue
                if cell.find(q('text', 'p')) is not None:
                    fill, font = resolve(cell.get(q('table', 'style-name')) or
                                         row.get(q('table', 'default-cell-style-name')))
                    print('%s\t%d\t%d\tfont=%s' % (sheet, r + 1, c + 1, font))
                    print('%s\t%d\t%d\tfill=%s' % (sheet, r + 1, c + 1, fill))
                c += int(cell.get(q('table', 'number-columns-repeated'), '1'))
            r += int(row.get(q('table', 'number-rows-repeated'), '1'))


def dump_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)

    def rgb(index):
        c = book.colour_map.get(index)
        return None if c is None else '#%02x%02x%02x' % c

    for s in book.sheets():
        for r in range(s.nrows):
            for c in range(s.ncols):
                if s.cell_type(r, c) == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[s.cell_xf_index(r, c)]
                font = rgb(book.font_list[xf.font_index].colour_index)
                if font:
                    print('%s\t%d\t%d\tfont=%s' % (s.name, r + 1, c + 1, font))
                fill = rgb(xf.background.pattern_colour_index)
                if fill and xf.background.fill_pattern:
                    print('%s\t%d\t%d\tfill=%s' % (s.name, r + 1, c + 1, fill))


def dump_xlsx(path):
    import openpyxl
    from openpyxl.styles.colors import COLOR_INDEX
    book = openpyxl.load_workbook(path)
    palette = book._colors or COLOR_INDEX

    def rgb(color):
        if color is None:
            return None
        if color.type == 'rgb':
            return '#' + color.rgb[-6:].lower()
        if color.type == 'indexed':
            if color.indexed == 65:
                return '#ffffff'
            if color.indexed < len(palette):
                return '#' + palette[color.indexed][-6:].lower()
        return None

    for s in book.worksheets:
        for row in s.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                at = '%s\t%d\t%d\t' % (s.title, cell.row, cell.column)
                font = rgb(cell.font.color)
                if font:
                    print(at + 'font=' + font)
                if cell.fill.fill_type == 'solid':
                    fg = cell.fill.fgColor
                    # A missing element reads as openpyxl's default colour.
                    if fg.type == 'rgb' and fg.rgb == '00000000':
                        print(at + 'fill=none')
                    elif rgb(fg):
                        print(at + 'fill=' + rgb(fg))


if __name__ == '__main__':
    with open(sys.argv[1], 'rb') as f:
        zipped = f.read(2) == b'PK'
    if '--openpyxl' in sys.argv[2:]:
        dump_xlsx(sys.argv[1])
    else:
        dump_ods(sys.argv[1]) if zipped else dump_xls(sys.argv[1])
