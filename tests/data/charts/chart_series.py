#!/usr/bin/python3
"""Prints the series of every chart of an .xlsx file, read with zipfile and
ElementTree, and the cells their value ranges name, read by xlrd from the
.xls file given beside it.

Usage: chart_series.py FILE.xlsx FILE.xls
       chart_series.py --dataformats FILE.xls

With --dataformats, the .xls file's records are walked with olefile and
struct: for each chart "chart", then for each SERIES without a SERPARENT,
in file order, "YI ISS GROUP": the fields at 2 and 4 of its DATAFORMAT for
the whole series (xi 0xFFFF) and its SERTOCRT value (0 without one).

Charts come sheet by sheet in workbook order, each sheet's charts in the
order of its drawing's anchors. For each chart a line "chart", then for
each series, in the order of their values formulas, "series" (LibreOffice
numbers and orders series differently in its .xlsx and .xls files: the
series of a stock chart from 2 in one, from 0 in the other, those of an area
chart in reverse order; --dataformats reads them from the .xls itself), "title F", "categories F", "values F" (F the
c:f text, empty when the element has none) and "cells V V ..." (the cells of
the values range as xlrd reads them, numbers in %g form); then the chart's
"logbase B" for each value axis (empty without c:logBase) and "legend P"
(c:legendPos, "-" without a legend), and "titletext T" (the chart title's
text or formula, "-" without one).
"""
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

import xlrd

NS = {
    'main': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main',
    'c': 'http://schemas.openxmlformats.org/drawingml/2006/chart',
    'a': 'http://schemas.openxmlformats.org/drawingml/2006/main',
    'xdr': 'http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing',
    'rel': 'http://schemas.openxmlformats.org/package/2006/relationships',
}
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'


def rels(z, part):
    path = posixpath.join(posixpath.dirname(part), '_rels', posixpath.basename(part) + '.rels')
    if path not in z.namelist():
        return {}
    out = {}
    for r in ET.fromstring(z.read(path)).findall('rel:Relationship', NS):
        out[r.get('Id')] = posixpath.normpath(posixpath.join(posixpath.dirname(part), r.get('Target')))
    return out


def formula(element, path):
    if element is None:
        return ''
    f = element.find(path, NS)
    return f.text if f is not None and f.text else ''


def cells(book, ref):
    if not ref:
        return []
    sheet, area = ref.rsplit('!', 1)
    sheet = sheet.strip("'")
    parts = area.replace('$', '').split(':')
    def rc(a):
        col = 0
        i = 0
        while a[i].isalpha():
            col = col * 26 + ord(a[i].upper()) - 64
            i += 1
        return int(a[i:]) - 1, col - 1
    (r1, c1), (r2, c2) = rc(parts[0]), rc(parts[-1])
    ws = book.sheet_by_name(sheet)
    values = [ws.cell_value(r, c) for r in range(r1, r2 + 1) for c in range(c1, c2 + 1)]
    return ['%g' % v if isinstance(v, float) else str(v) for v in values]


def dataformats(path):
    import olefile
    import struct
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos = 0
    stack = []
    last = None
    series = None
    out = []
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x1002 and not stack:
            out.append('chart')
        if rid == 0x1033:
            stack.append(last)
            if last == 0x1003:
                series = {'yi': 0, 'iss': 0, 'group': 0, 'parent': False}
        elif rid == 0x1034:
            owner = stack.pop() if stack else None
            if owner == 0x1003 and series is not None:
                if not series['parent']:
                    out.append('%d %d %d' % (series['yi'], series['iss'], series['group']))
                series = None
        elif series is not None and len(stack) >= 1 and stack[-1] == 0x1003:
            if rid == 0x1006 and struct.unpack_from('<H', body, 0)[0] == 0xFFFF:
                series['yi'], series['iss'] = struct.unpack_from('<HH', body, 2)
            elif rid == 0x1045:
                series['group'] = struct.unpack_from('<H', body, 0)[0]
            elif rid == 0x104A:
                series['parent'] = True
        last = rid
    print('\n'.join(out))


def main():
    if sys.argv[1] == '--dataformats':
        return dataformats(sys.argv[2])
    z = zipfile.ZipFile(sys.argv[1])
    book = xlrd.open_workbook(sys.argv[2])
    wb_rels = rels(z, 'xl/workbook.xml')
    workbook = ET.fromstring(z.read('xl/workbook.xml'))
    for sheet in workbook.find('main:sheets', NS):
        part = wb_rels[sheet.get(R + 'id')]
        sheet_rels = rels(z, part)
        root = ET.fromstring(z.read(part))
        drawing = root.find('main:drawing', NS)
        if drawing is None:
            continue
        dpart = sheet_rels[drawing.get(R + 'id')]
        drels = rels(z, dpart)
        for chart_ref in ET.fromstring(z.read(dpart)).iter('{%s}chart' % NS['c']):
            chart = ET.fromstring(z.read(drels[chart_ref.get(R + 'id')]))
            print('chart')
            sers = list(chart.iter('{%s}ser' % NS['c']))
            sers.sort(key=lambda s: formula(s.find('c:val', NS) if s.find('c:val', NS) is not None
                                            else s.find('c:yVal', NS), './/c:f'))
            for ser in sers:
                print('series')
                print('title', formula(ser.find('c:tx', NS), './/c:f'))
                cat = ser.find('c:cat', NS)
                if cat is None:
                    cat = ser.find('c:xVal', NS)
                val = ser.find('c:val', NS)
                if val is None:
                    val = ser.find('c:yVal', NS)
                print('categories', formula(cat, './/c:f'))
                print('values', formula(val, './/c:f'))
                print('cells', ' '.join(cells(book, formula(val, './/c:f'))))
            for ax in chart.iter('{%s}valAx' % NS['c']):
                base = ax.find('c:scaling/c:logBase', NS)
                print('logbase', base.get('val') if base is not None else '')
            legend = chart.find('.//c:legend/c:legendPos', NS)
            print('legend', legend.get('val') if legend is not None else '-')
            title = chart.find('c:chart/c:title', NS)
            if title is None:
                print('titletext -')
            else:
                f = title.find('.//c:f', NS)
                text = ''.join(t.text or '' for t in title.iter('{%s}t' % NS['a']))
                print('titletext', f.text if f is not None else text)


if __name__ == '__main__':
    main()
