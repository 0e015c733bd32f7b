#!/usr/bin/python3
"""Helpers of the chart part writer tests, on zipfile, ElementTree and
openpyxl.

  chart_writer_check.py parts SRC
      The chart part names of SRC, one a line, in the order the chart reader
      tests walk them (xlsx_chart_tree.py): sheets, their drawings' graphic
      frames, each frame's chart part.
  chart_writer_check.py assemble SRC TREE DEST
      DEST is SRC with every file of the folder TREE put in place (a chart
      part, its relationships, the parts they need), parts new to the
      package declared from TREE/content_types.txt ("NAME TYPE" lines).
  chart_writer_check.py compare SRC DEST
      Each chart part of SRC against the same part of DEST as ElementTree
      sees them: the elements (with attributes and texts) one has and the
      other has not, caches left out, minus the differences the writer makes
      on purpose (ALLOWED_ADDED, ALLOWED_DROPPED). Prints "ok" or the rest.
  chart_writer_check.py caches DEST
      Every cache of every chart part of DEST against the cells its formula
      names, as openpyxl reads them with data_only; prints "ok" or the rest.
  chart_writer_check.py refs FILE
      Per chart part (ElementTree) the formulas of its series, one chart a
      line: what LibreOffice keeps of a chart when it converts a package.
  chart_writer_check.py summary FILE [refs]
      Per sheet (openpyxl) the charts' types, combined groups, series
      references, titles and axis ids; with refs only the types, groups and
      series references.
"""
import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, posixpath.dirname(posixpath.abspath(__file__)))
import xlsx_chart_tree  # noqa: E402

C = xlsx_chart_tree.C
A = xlsx_chart_tree.A
R = xlsx_chart_tree.R
PR = xlsx_chart_tree.PR
CT = '{http://schemas.openxmlformats.org/package/2006/content-types}'
CACHES = ('strCache', 'numCache', 'multiLvlStrCache')

# Elements the writer adds where the source left the schema's default to the
# reader (value elements written always, the plot area's empty layout, the
# shape of 3-D bars), and the leader lines of series labels, which move to
# the 2012 extension with a "0" in the chart namespace.
ALLOWED_ADDED = set('''
date1904 roundedCorners style plotVisOnly dispBlanksAs varyColors invertIfNegative smooth bubble3D delete
crossBetween auto lblAlgn lblOffset noMultiLvlLbl majorTickMark minorTickMark tickLblPos axPos orientation
gapWidth grouping rAngAx rotX rotY thickness dispRSqr dispEq noEndCap errBarType val bubbleScale
showNegBubbles firstSliceAng holeSize symbol crosses layout order idx barDir wireframe scatterStyle
radarStyle applyToFront applyToSides applyToEnd pictureFormat pictureStackUnit showLegendKey showVal
showCatName showSerName showPercent showBubbleSize autoTitleDeleted overlay shape showLeaderLines
'''.split())
# Values at their defaults that the writer leaves out: explosion, overlap and
# forward and backward of 0, a gap depth of 150 %, a line group's markers
# off; what the reader does not keep of a date axis; the leader-line flag
# (replaced, see above).
ALLOWED_DROPPED = set('''
explosion overlap forward backward gapDepth marker noMultiLvlLbl showLeaderLines
'''.split())
# Elements the writer leaves out when they hold nothing.
ALLOWED_DROPPED_EMPTY = set('''
floor sideWall backWall layout pageSetup headerFooter legendEntry
'''.split())
# Attributes at the DrawingML defaults that the text writer leaves out.
DEFAULT_ATTRIBUTES = {('pPr', 'rtl', '0')}


def local(tag):
    return tag.split('}', 1)[-1]


def norm(value):
    if re.fullmatch(r'[0-9a-fA-F]{6}', value) and not value.isdigit():
        return value.upper()
    if value in ('true', 'false'):
        return '1' if value == 'true' else '0'
    try:
        return repr(float(value))
    except ValueError:
        return value


def chart_parts(z):
    book = None
    for r in ET.fromstring(z.read('_rels/.rels')).iter(PR + 'Relationship'):
        if r.get('Type').endswith('/officeDocument'):
            book = r.get('Target').lstrip('/')
    book_rels = xlsx_chart_tree.rels(z, book)
    out = []
    for sheet in ET.fromstring(z.read(book)).iter('{http://schemas.openxmlformats.org/spreadsheetml/2006/main}sheet'):
        part = book_rels[sheet.get(R + 'id')]
        sheet_rels = xlsx_chart_tree.rels(z, part)
        for e in ET.fromstring(z.read(part)):
            if e.tag.endswith('}drawing'):
                drawing = sheet_rels[e.get(R + 'id')]
                drawing_rels = xlsx_chart_tree.rels(z, drawing)
                for chart in ET.fromstring(z.read(drawing)).iter(C + 'chart'):
                    out.append(drawing_rels[chart.get(R + 'id')])
    return out


def assemble(src, tree, dest):
    import os
    files = {}
    for root, _, names in os.walk(tree):
        for n in names:
            path = os.path.join(root, n)
            rel = os.path.relpath(path, tree).replace(os.sep, '/')
            if rel != 'content_types.txt':
                files[rel] = open(path, 'rb').read()
    types = {}
    ct_path = os.path.join(tree, 'content_types.txt')
    if os.path.exists(ct_path):
        for line in open(ct_path, encoding='utf-8'):
            if line.strip():
                name, kind = line.split(' ', 1)
                types[name.lstrip('/')] = kind.strip()
    zin = zipfile.ZipFile(src)
    names = zin.namelist()
    # The drawing of a chart's user shapes is the package writer's to write:
    # here the one the source chart related to is copied to the name the
    # written part relates to.
    for rel_name in [n for n in files if n.endswith('.rels') and '/charts/_rels/' in n]:
        part = rel_name.replace('_rels/', '').rsplit('.rels', 1)[0]
        folder = posixpath.dirname(part)
        for r in ET.fromstring(files[rel_name]).iter(PR + 'Relationship'):
            if not r.get('Type').endswith('/chartUserShapes'):
                continue
            target = posixpath.normpath(posixpath.join(folder, r.get('Target')))
            if target in names or target in files:
                continue
            for old in ET.fromstring(zin.read(rel_name)).iter(PR + 'Relationship'):
                if old.get('Type').endswith('/chartUserShapes'):
                    files[target] = zin.read(posixpath.normpath(posixpath.join(folder, old.get('Target'))))
                    types[target] = 'application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml'
    ct = ET.fromstring(zin.read('[Content_Types].xml'))
    known = {o.get('PartName').lstrip('/') for o in ct.iter(CT + 'Override')}
    defaults = {d.get('Extension').lower() for d in ct.iter(CT + 'Default')}
    for name, kind in types.items():
        if name not in known and name.rsplit('.', 1)[-1].lower() not in defaults:
            ET.SubElement(ct, CT + 'Override', PartName='/' + name, ContentType=kind)
    ET.register_namespace('', CT[1:-1])
    with zipfile.ZipFile(dest, 'w', zipfile.ZIP_DEFLATED) as zout:
        for n in names:
            if n == '[Content_Types].xml':
                zout.writestr(n, ET.tostring(ct, xml_declaration=True, encoding='UTF-8'))
            elif n in files:
                zout.writestr(n, files.pop(n))
            else:
                zout.writestr(n, zin.read(n))
        for n, data in files.items():
            zout.writestr(n, data)


def elements(root):
    """Each element as PATH[attributes]=text, caches left out."""
    out = []

    def walk(e, path):
        name = local(e.tag)
        if name in CACHES:
            return
        p = path + '/' + name
        # Relationship ids are numbered anew.
        attrs = ','.join('%s=%s' % (local(k), 'rel' if k.startswith(R) else norm(v))
                         for k, v in sorted(e.attrib.items()) if (name, local(k), v) not in DEFAULT_ATTRIBUTES)
        text = (e.text or '').strip() if len(e) == 0 else ''
        if name == 'f':
            text = xlsx_chart_tree.formula(text)
        out.append('%s[%s]=%s' % (p, attrs, norm(text) if text else ''))
        for child in e:
            walk(child, p)
    walk(root, '')
    return out


def compare(src, dest):
    zs, zd = zipfile.ZipFile(src), zipfile.ZipFile(dest)
    problems = []
    for part in chart_parts(zs):
        a = elements(ET.fromstring(zs.read(part)))
        b = elements(ET.fromstring(zd.read(part)))
        rest_a, rest_b = list(a), list(b)
        for item in a:
            if item in rest_b:
                rest_b.remove(item)
                rest_a.remove(item)
        for item in rest_b:
            tag = item.split('[', 1)[0].rsplit('/', 1)[-1]
            if tag not in ALLOWED_ADDED:
                problems.append('%s added %s' % (part, item))
        for item in rest_a:
            tag = item.split('[', 1)[0].rsplit('/', 1)[-1]
            if tag not in ALLOWED_DROPPED and not (tag in ALLOWED_DROPPED_EMPTY and item.endswith('[]=')):
                problems.append('%s dropped %s' % (part, item))
    print('\n'.join(problems) if problems else 'ok')


def cell_values(wb, formula):
    """The values of a chart formula's cells as openpyxl reads them."""
    values = []
    for piece in formula.strip('()').split(','):
        m = re.match(r"^(?:'((?:[^']|'')+)'|([^!]+))!\$?([A-Z]+)\$?(\d+)(?::\$?([A-Z]+)\$?(\d+))?$", piece)
        if not m:
            return None
        sheet = (m.group(1) or '').replace("''", "'") or m.group(2)
        ws = wb[sheet]
        c1, r1 = m.group(3), int(m.group(4))
        c2, r2 = m.group(5) or c1, int(m.group(6) or r1)
        rows = list(ws.iter_rows(min_row=r1, max_row=r2, min_col=openpyxl_col(c1), max_col=openpyxl_col(c2),
                                 values_only=True))
        if len(rows) == 1:
            values += list(rows[0])
        else:
            values += [r[-1] if len(r) > 1 else r[0] for r in rows]
    return values


def openpyxl_col(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n


def caches(dest):
    import openpyxl
    import openpyxl.reader.excel
    # The cells alone: openpyxl's chart reader fails on a chart's data
    # workbook (it looks for an id without namespace).
    openpyxl.reader.excel.find_images = lambda *args, **kwargs: ([], [])
    z = zipfile.ZipFile(dest)
    wb = openpyxl.load_workbook(dest, data_only=True)
    problems = []
    count = 0
    for part in chart_parts(z):
        root = ET.fromstring(z.read(part))
        for ref in list(root.iter(C + 'numRef')) + list(root.iter(C + 'strRef')):
            f = ref.find(C + 'f')
            cache = ref.find(C + 'numCache')
            if cache is None:
                cache = ref.find(C + 'strCache')
            if f is None or not f.text or cache is None:
                continue
            cells = cell_values(wb, f.text)
            if cells is None:
                continue
            count += 1
            got = {int(p.get('idx')): p.find(C + 'v').text for p in cache.iter(C + 'pt')}
            n = int(cache.find(C + 'ptCount').get('val'))
            if n != len(cells):
                problems.append('%s %s ptCount %d, cells %d' % (part, f.text, n, len(cells)))
            for i, cell in enumerate(cells):
                if cell is None:
                    if i in got:
                        problems.append('%s %s point %d of an empty cell' % (part, f.text, i))
                    continue
                v = got.get(i)
                if cache.tag == C + 'numCache' and isinstance(cell, str):
                    # Text that reads as no number is 0 in a number cache.
                    try:
                        cell = float(cell)
                    except ValueError:
                        cell = 0
                if isinstance(cell, (int, float)) and not isinstance(cell, bool):
                    ok = v is not None and abs(float(v) - cell) <= 1e-9 * max(1, abs(cell))
                else:
                    ok = v == str(cell)
                if not ok:
                    problems.append('%s %s point %d: %r, cell %r' % (part, f.text, i, v, cell))
    print('\n'.join(problems) if problems else 'ok %d' % count)


def summary(path, refs_only=False):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    lines = []
    for ws in wb.worksheets + getattr(wb, 'chartsheets', []):
        for chart in ws._charts:
            lines.append('%s %s' % (ws.title, type(chart).__name__))
            title = chart.title
            if title is not None and title.tx is not None and not refs_only:
                if title.tx.strRef is not None:
                    lines.append(' title =' + title.tx.strRef.f)
                elif title.tx.rich is not None:
                    lines.append(' title ' + ''.join(r.t for p in title.tx.rich.p for r in (p.r or [])))
            for group in [chart] + list(getattr(chart, '_charts', [])):
                x_axis, y_axis = getattr(group, 'x_axis', None), getattr(group, 'y_axis', None)
                if refs_only:
                    lines.append(' group %s' % type(group).__name__)
                else:
                    lines.append(' group %s axes %s %s' % (type(group).__name__, getattr(x_axis, 'axId', '-'),
                                                           getattr(y_axis, 'axId', '-')))
                for s in group.series:
                    refs = []
                    for name in ('tx', 'cat', 'val', 'xVal', 'yVal', 'bubbleSize'):
                        src = getattr(s, name, None)
                        if src is None:
                            continue
                        for kind in ('strRef', 'numRef', 'multiLvlStrRef'):
                            r = getattr(src, kind, None)
                            if r is not None and r.f:
                                refs.append('%s%s' % (name, xlsx_chart_tree.formula(r.f)))
                    lines.append('  ser ' + ' '.join(refs))
    print('\n'.join(lines))


def refs(path):
    z = zipfile.ZipFile(path)
    for part in chart_parts(z):
        root = ET.fromstring(z.read(part))
        formulas = []
        for ser in root.iter(C + 'ser'):
            for f in ser.iter(C + 'f'):
                # A literal name LibreOffice writes as a formula is no reference.
                if not (f.text or '').startswith('"'):
                    formulas.append(xlsx_chart_tree.formula(f.text))
        print(' '.join(formulas))


def main():
    cmd = sys.argv[1]
    if cmd == 'parts':
        print('\n'.join(chart_parts(zipfile.ZipFile(sys.argv[2]))))
    elif cmd == 'assemble':
        assemble(sys.argv[2], sys.argv[3], sys.argv[4])
    elif cmd == 'compare':
        compare(sys.argv[2], sys.argv[3])
    elif cmd == 'caches':
        caches(sys.argv[2])
    elif cmd == 'refs':
        refs(sys.argv[2])
    elif cmd == 'summary':
        summary(sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == 'refs')


if __name__ == '__main__':
    main()
