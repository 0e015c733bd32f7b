#!/usr/bin/python3
"""Prints the chart parts of an .xlsx package as the chart reader tests
compare them, walked with zipfile and ElementTree only.

Usage: xlsx_chart_tree.py FILE

Charts come in workbook order: each sheet's drawing part (worksheets and
chart sheets alike), its graphic frames in document order (groups
included), each frame's chart part. Per chart:
  chart
  style N                       (the c14 choice, else c:style, else 2)
  title TEXT | title =FORMULA | title auto | title -
  legend POS | legend -
  group ELEMENT                 (in plot-area order)
  ser IDX ORDER NAME            (NAME: the literal, =FORMULA, or -)
  ref KIND =FORMULA             (cat/xVal as cat, val/yVal as val, bubbleSize,
                                 then each errBars' plus and minus)
  cache KIND IDX:VALUE|...      (points by index; numbers as %.15g, other texts
                                 of number caches #N/A unless error literals)
  errbars DIR ...               (one line per errBars, in file order)
  trendlines N
  axis KIND ID POS CROSSAX LOGBASE MIN MAX DELETE
Sheet names that need no quotes are printed without them.
"""
import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

C = '{http://schemas.openxmlformats.org/drawingml/2006/chart}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
PR = '{http://schemas.openxmlformats.org/package/2006/relationships}'
MC = '{http://schemas.openxmlformats.org/markup-compatibility/2006}'
C14 = '{http://schemas.microsoft.com/office/drawing/2007/8/2/chart}'
GROUPS = ('areaChart area3DChart lineChart line3DChart stockChart radarChart scatterChart pieChart pie3DChart '
          'doughnutChart ofPieChart barChart bar3DChart surfaceChart surface3DChart bubbleChart').split()
AXES = 'valAx catAx dateAx serAx'.split()
ERRORS = '#DIV/0! #N/A #NAME? #NULL! #NUM! #REF! #VALUE! #GETTING_DATA'.split()


def rels(z, part):
    d, b = posixpath.split(part)
    p = posixpath.join(d, '_rels', b + '.rels')
    out = {}
    if p not in z.namelist():
        return out
    for r in ET.fromstring(z.read(p)).iter(PR + 'Relationship'):
        if r.get('TargetMode') == 'External':
            continue
        t = r.get('Target')
        out[r.get('Id')] = t[1:] if t.startswith('/') else posixpath.normpath(posixpath.join(d, t))
    return out


def formula(text):
    return '=' + re.sub(r"'([A-Za-z_][A-Za-z0-9_]*)'!", r'\1!', text or '')


def num(text):
    return '%.15g' % float(text)


def val(e, name, default='-'):
    c = e.find(C + name)
    if c is None:
        return default
    return c.get('val', '')


def cache_line(kind, ref):
    cache = None
    for tag in ('strCache', 'numCache', 'strLit', 'numLit'):
        cache = ref.find(C + tag) if ref.tag != C + tag else ref
        if cache is not None:
            break
    if cache is None:
        return None
    numeric = cache.tag in (C + 'numCache', C + 'numLit')
    points = []
    for pt in cache.findall(C + 'pt'):
        v = pt.findtext(C + 'v') or ''
        if numeric:
            # A value that is neither a number nor an error literal is not
            # available.
            try:
                v = num(v)
            except ValueError:
                if v not in ERRORS:
                    v = '#N/A'
        points.append((int(pt.get('idx', '0')), v))
    points.sort(key=lambda p: p[0])
    return 'cache %s %s' % (kind, '|'.join('%d:%s' % p for p in points))


def source_lines(kind, source, out):
    if source is None:
        return
    for child in source:
        f = child.find(C + 'f')
        if f is not None:
            out.append('ref %s %s' % (kind, formula(f.text)))
        line = cache_line(kind, child)
        if line:
            out.append(line)


def chart_lines(xml):
    root = ET.fromstring(xml)
    out = ['chart']
    style = '2'
    for e in root:
        if e.tag == C + 'style':
            style = e.get('val', '2')
        elif e.tag == MC + 'AlternateContent':
            choice = e.find(MC + 'Choice')
            s = choice.find(C14 + 'style') if choice is not None else None
            if s is not None:
                style = s.get('val', '2')
            else:
                fb = e.find(MC + 'Fallback')
                s = fb.find(C + 'style') if fb is not None else None
                if s is not None:
                    style = s.get('val', '2')
    out.append('style ' + style)
    chart = root.find(C + 'chart')
    title = chart.find(C + 'title')
    if title is None:
        out.append('title -')
    else:
        tx = title.find(C + 'tx')
        if tx is None:
            out.append('title auto')
        elif tx.find(C + 'strRef') is not None:
            out.append('title ' + formula(tx.find(C + 'strRef').findtext(C + 'f')))
        else:
            out.append('title ' + ''.join(t.text or '' for t in tx.iter(A + 't')))
    legend = chart.find(C + 'legend')
    out.append('legend ' + ('-' if legend is None else val(legend, 'legendPos', 'r') or 'r'))
    plot = chart.find(C + 'plotArea')
    for group in plot:
        name = group.tag[len(C):]
        if name in GROUPS:
            out.append('group ' + name)
            for ser in group.findall(C + 'ser'):
                tx = ser.find(C + 'tx')
                label = '-'
                if tx is not None:
                    if tx.find(C + 'strRef') is not None:
                        label = formula(tx.find(C + 'strRef').findtext(C + 'f'))
                    elif tx.find(C + 'v') is not None:
                        label = tx.findtext(C + 'v')
                out.append('ser %s %s %s' % (val(ser, 'idx'), val(ser, 'order'), label))
                source_lines('cat', ser.find(C + 'cat') if ser.find(C + 'cat') is not None else ser.find(C + 'xVal'),
                             out)
                source_lines('val', ser.find(C + 'val') if ser.find(C + 'val') is not None else ser.find(C + 'yVal'),
                             out)
                source_lines('bubbleSize', ser.find(C + 'bubbleSize'), out)
                for bars in ser.findall(C + 'errBars'):
                    source_lines('plus', bars.find(C + 'plus'), out)
                    source_lines('minus', bars.find(C + 'minus'), out)
                for bars in ser.findall(C + 'errBars'):
                    out.append('errbars %s %s %s' % (val(bars, 'errDir', 'x') or 'x', val(bars, 'errValType', 'fixedVal') or 'fixedVal',
                                                     val(bars, 'errBarType', 'both') or 'both'))
                out.append('trendlines %d' % len(ser.findall(C + 'trendline')))
    for axis in plot:
        name = axis.tag[len(C):]
        if name not in AXES:
            continue
        scaling = axis.find(C + 'scaling')
        log = mn = mx = '-'
        if scaling is not None:
            if scaling.find(C + 'logBase') is not None:
                log = num(val(scaling, 'logBase'))
            if scaling.find(C + 'min') is not None:
                mn = num(val(scaling, 'min'))
            if scaling.find(C + 'max') is not None:
                mx = num(val(scaling, 'max'))
        deleted = axis.find(C + 'delete')
        d = '0' if deleted is None else ('0' if deleted.get('val', 'true') in ('0', 'false') else '1')
        pos = val(axis, 'axPos', 'l') or 'l'
        out.append('axis %s %s %s %s %s %s %s %s' % (name, val(axis, 'axId', '0'), pos[0], val(axis, 'crossAx', '0'),
                                                     log, mn, mx, d))
    return out


def main():
    z = zipfile.ZipFile(sys.argv[1])
    root_rels = rels(z, '')
    book = None
    for r in ET.fromstring(z.read('_rels/.rels')).iter(PR + 'Relationship'):
        if r.get('Type').endswith('/officeDocument'):
            book = r.get('Target').lstrip('/')
    book_rels = rels(z, book)
    wb = ET.fromstring(z.read(book))
    lines = []
    for sheet in wb.iter('{http://schemas.openxmlformats.org/spreadsheetml/2006/main}sheet'):
        part = book_rels[sheet.get(R + 'id')]
        sheet_rels = rels(z, part)
        for e in ET.fromstring(z.read(part)):
            if e.tag.endswith('}drawing'):
                drawing = sheet_rels[e.get(R + 'id')]
                drawing_rels = rels(z, drawing)
                for chart in ET.fromstring(z.read(drawing)).iter(C + 'chart'):
                    lines += chart_lines(z.read(drawing_rels[chart.get(R + 'id')]))
    print('\n'.join(lines))


if __name__ == '__main__':
    main()
