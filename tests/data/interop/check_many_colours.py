#!/usr/bin/python3
"""Checks the colours of an .xls save of a make_many_colours.py workbook:

  check_many_colours.py ORIGINAL.xlsx SAVED.xls SAVED.ods

ORIGINAL is read by openpyxl, SAVED.xls by xlrd (the 64 colours the file
holds: the fixed ones 0 to 7 and the palette) and SAVED.ods, LibreOffice's
conversion of SAVED.xls, as a zip of XML. For every colour shown (the font,
fill or borders of each cell as xlrd reads them; the conditional format's
fill and the tab colour as LibreOffice reads them) the drift is the RGB
distance between the colour wanted and the colour saved. A line "FAIL ..."
for each colour saved farther than the nearest of the 64 colours of the
file; for each fixed colour, and, when the other colours fit into the 56
palette entries, for every colour, that is not saved exactly; and for each
cell whose colour LibreOffice reads otherwise than xlrd. The last line:

  colours N cells C exact E median M max X

  check_many_colours.py --wanted WANTED SAVED.xls

checks any .xls save the same way against the colours WANTED lists, in
the lines of read_colors.py (sheet, row, column, font=#rrggbb or
fill=#rrggbb): each as xlrd reads the font or the pattern of the cell."""

import math
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl
import xlrd

FIXED = {'FF0000', '00FF00', '0000FF', 'FFFF00', '000000', 'FFFFFF', 'FF00FF', '00FFFF'}
NS = {'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
      'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
      'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0',
      'calcext': 'urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0',
      }


def q(prefix, name):
    return '{%s}%s' % (NS[prefix], name)


def rgb_of(color):
    if color is None or color.type != 'rgb' or color.rgb is None:
        return None
    return color.rgb[-6:].upper()


def distance(a, b):
    pa = [int(a[i:i + 2], 16) for i in (0, 2, 4)]
    pb = [int(b[i:i + 2], 16) for i in (0, 2, 4)]
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(pa, pb)))


def wanted(path):
    """(row, kind) -> colour of the cells of column A; the CF and tab colours."""
    sheet = openpyxl.load_workbook(path).active
    cells = {}
    for row in sheet.iter_rows(min_col=1, max_col=1):
        cell = row[0]
        if cell.value is None:
            continue
        if rgb_of(cell.font.color):
            cells[(cell.row, 'font')] = rgb_of(cell.font.color)
        if cell.fill.fill_type == 'solid':
            cells[(cell.row, 'fill')] = rgb_of(cell.fill.fgColor)
        if cell.border.left.style:
            cells[(cell.row, 'border')] = rgb_of(cell.border.left.color)
    cf = None
    for rng in sheet.conditional_formatting:
        for rule in rng.rules:
            cf = rgb_of(rule.dxf.fill.fgColor) or rgb_of(rule.dxf.fill.bgColor)
    return cells, cf, rgb_of(sheet.sheet_properties.tabColor)


def saved_xls(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    held = {}
    for i in range(64):
        c = book.colour_map.get(i)
        if c is not None:
            held[i] = '%02X%02X%02X' % c
    sheet = book.sheet_by_index(0)
    cells = {}
    for r in range(sheet.nrows):
        if sheet.cell_type(r, 0) == xlrd.XL_CELL_EMPTY:
            continue
        xf = book.xf_list[sheet.cell_xf_index(r, 0)]
        cells[(r + 1, 'font')] = held.get(book.font_list[xf.font_index].colour_index)
        if xf.background.fill_pattern:
            cells[(r + 1, 'fill')] = held.get(xf.background.pattern_colour_index)
        if xf.border.left_line_style:
            sides = {xf.border.left_colour_index, xf.border.right_colour_index, xf.border.top_colour_index,
                     xf.border.bottom_colour_index}
            cells[(r + 1, 'border')] = held.get(sides.pop()) if len(sides) == 1 else None
    return held, cells


def saved_ods(path):
    """(row, kind) -> colour of column A, the CF fill and the tab colour."""
    z = zipfile.ZipFile(path)
    content = ET.fromstring(z.read('content.xml'))
    styles, tabs = {}, {}
    for root in (ET.fromstring(z.read('styles.xml')), content):
        for st in root.iter(q('style', 'style')):
            cell = st.find(q('style', 'table-cell-properties'))
            text = st.find(q('style', 'text-properties'))
            border = None
            if cell is not None:
                border = cell.get(q('fo', 'border-left')) or cell.get(q('fo', 'border'))
            entry = (cell.get(q('fo', 'background-color')) if cell is not None else None,
                     text.get(q('fo', 'color')) if text is not None else None,
                     border, st.get(q('style', 'parent-style-name')))
            # Conditions name a style by its shown name.
            for key in (st.get(q('style', 'name')), st.get(q('style', 'display-name'))):
                if key:
                    styles[key] = entry
            table = st.find(q('style', 'table-properties'))
            if table is not None and table.get(q('table', 'tab-color')):
                tabs[st.get(q('style', 'name'))] = table.get(q('table', 'tab-color'))

    def resolve(name):
        got = [None, None, None]
        for _ in range(16):
            if not name or name not in styles:
                break
            entry = styles[name]
            got = [g or e for g, e in zip(got, entry[:3])]
            name = entry[3]
        return got

    def hex_of(text):
        m = re.search(r'#([0-9a-fA-F]{6})', text or '')
        return m.group(1).upper() if m else None

    cells = {}
    table = next(content.iter(q('table', 'table')))
    r = 0
    for row in table.iter(q('table', 'table-row')):
        first = next(iter(row), None)
        repeat = int(row.get(q('table', 'number-rows-repeated'), '1'))
        if first is not None and len(first):
            fill, font, border = resolve(first.get(q('table', 'style-name')) or
                                         row.get(q('table', 'default-cell-style-name')))
            cells[(r + 1, 'font')] = hex_of(font) or '000000'
            if fill and fill != 'transparent':
                cells[(r + 1, 'fill')] = hex_of(fill)
            if border and border != 'none':
                cells[(r + 1, 'border')] = hex_of(border)
        r += repeat
    cf = None
    for cond in content.iter(q('calcext', 'condition')):
        cf = hex_of(resolve(cond.get(q('calcext', 'apply-style-name')))[0])
    return cells, cf, hex_of(tabs.get(table.get(q('table', 'style-name'))))


def check_wanted(wanted_path, saved_path):
    book = xlrd.open_workbook(saved_path, formatting_info=True)
    held = {i: '%02X%02X%02X' % book.colour_map[i] for i in range(64) if book.colour_map.get(i) is not None}
    drifts = []
    exact = 0
    for line in open(wanted_path):
        sheet_name, row, col, what = line.rstrip('\n').split('\t')
        kind, want = what.split('=#')
        want = want.upper()
        sheet = book.sheet_by_name(sheet_name)
        xf = book.xf_list[sheet.cell_xf_index(int(row) - 1, int(col) - 1)]
        index = book.font_list[xf.font_index].colour_index if kind == 'font' else xf.background.pattern_colour_index
        got = held.get(index)
        if got is None:
            continue  # a system colour, which the palette checks leave alone
        d = distance(want, got)
        nearest = min(distance(want, h) for h in held.values())
        drifts.append(d)
        exact += d == 0
        if d > nearest + 1e-9:
            print('FAIL %s %s %s %s #%s saved as #%s (%.1f) though the file holds one %.1f away' % (
                sheet_name, row, col, kind, want, got, d, nearest))
        elif d > 0 and want in FIXED:
            print('FAIL %s %s %s %s #%s saved as #%s, not exactly' % (sheet_name, row, col, kind, want, got))
    drifts.sort()
    print('cells %d exact %d median %.1f max %.1f' % (
        len(drifts), exact, drifts[len(drifts) // 2] if drifts else 0, drifts[-1] if drifts else 0))


def main():
    if sys.argv[1] == '--wanted':
        return check_wanted(sys.argv[2], sys.argv[3])
    want_cells, want_cf, want_tab = wanted(sys.argv[1])
    held, xls_cells = saved_xls(sys.argv[2])
    ods_cells, ods_cf, ods_tab = saved_ods(sys.argv[3])
    distinct = set(want_cells.values()) | {c for c in (want_cf, want_tab) if c}
    fit = len(distinct - FIXED) <= 56
    shown = [('cell %d %s' % key, want, xls_cells.get(key)) for key, want in sorted(want_cells.items())]
    if want_cf:
        shown.append(('conditional format', want_cf, ods_cf))
    if want_tab:
        shown.append(('tab', want_tab, ods_tab))
    drifts = []
    exact = 0
    for what, want, got in shown:
        if got is None:
            print('FAIL %s #%s: no colour saved' % (what, want))
            continue
        d = distance(want, got)
        nearest = min(distance(want, h) for h in held.values())
        drifts.append(d)
        exact += d == 0
        if d > nearest + 1e-9:
            print('FAIL %s #%s saved as #%s (%.1f) though the file holds one %.1f away' % (what, want, got, d, nearest))
        elif d > 0 and (fit or want in FIXED):
            print('FAIL %s #%s saved as #%s (%.1f), not exactly' % (what, want, got, d))
    for key, got in sorted(xls_cells.items()):
        if key[1] != 'font' or key in want_cells:
            if ods_cells.get(key) != got:
                print('FAIL cell %d %s: xlrd #%s, LibreOffice #%s' % (key[0], key[1], got, ods_cells.get(key)))
    drifts.sort()
    median = drifts[len(drifts) // 2] if drifts else 0
    print('colours %d cells %d exact %d median %.1f max %.1f' % (
        len(distinct), len(shown), exact, median, drifts[-1] if drifts else 0))


if __name__ == '__main__':
    main()
