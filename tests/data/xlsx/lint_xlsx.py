#!/usr/bin/python3
"""Checks the package structure of an .xlsx file and prints each fault, one a
line (nothing when the package is sound):

    /usr/bin/python3 lint_xlsx.py FILE

Every part has a content type, part names and relationship ids are unique,
each r:id of a part names one of the part's relationships, every internal
relationship target exists, the worksheet children come in schema order,
the shared strings count matches the cells and the dimension is the used
range of the cells.
"""

import posixpath
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

MAIN = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
REL_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = '{http://schemas.openxmlformats.org/package/2006/relationships}'
CT = '{http://schemas.openxmlformats.org/package/2006/content-types}'
ORDER = ['sheetPr', 'dimension', 'sheetViews', 'sheetFormatPr', 'cols', 'sheetData', 'sheetCalcPr',
         'sheetProtection', 'protectedRanges', 'scenarios', 'autoFilter', 'sortState', 'dataConsolidate',
         'customSheetViews', 'mergeCells', 'phoneticPr', 'conditionalFormatting', 'dataValidations',
         'hyperlinks', 'printOptions', 'pageMargins', 'pageSetup', 'headerFooter', 'rowBreaks', 'colBreaks',
         'customProperties', 'cellWatches', 'ignoredErrors', 'smartTags', 'drawing', 'legacyDrawing',
         'legacyDrawingHF', 'drawingHF', 'picture', 'oleObjects', 'controls', 'webPublishItems', 'tableParts',
         'extLst']


def cell_index(ref):
    m = re.match(r'([A-Z]+)(\d+)$', ref)
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)), col


def main(path):
    faults = []
    z = zipfile.ZipFile(path)
    names = z.namelist()
    if len(names) != len(set(names)):
        faults.append('duplicate part names')
    ct = ET.fromstring(z.read('[Content_Types].xml'))
    defaults = {e.get('Extension').lower() for e in ct.iter(CT + 'Default')}
    overrides = {e.get('PartName') for e in ct.iter(CT + 'Override')}
    for name in names:
        if name == '[Content_Types].xml':
            continue
        if '/' + name not in overrides and name.rsplit('.', 1)[-1].lower() not in defaults:
            faults.append('no content type: ' + name)
    rels = {}
    for name in names:
        if not name.endswith('.rels'):
            continue
        folder, base = posixpath.split(name)
        source = posixpath.join(posixpath.dirname(folder), base[:-5])
        ids = {}
        for r in ET.fromstring(z.read(name)).iter(PKG + 'Relationship'):
            if r.get('Id') in ids:
                faults.append('duplicate id %s in %s' % (r.get('Id'), name))
            ids[r.get('Id')] = r
            if r.get('TargetMode') != 'External':
                target = r.get('Target')
                full = target[1:] if target.startswith('/') else posixpath.normpath(
                    posixpath.join(posixpath.dirname(source), target))
                if full not in names:
                    faults.append('missing target %s of %s' % (full, name))
        rels[source] = ids
    shared_cells = 0
    unique = None
    for name in names:
        if not name.endswith('.xml') or name == '[Content_Types].xml':
            continue
        root = ET.fromstring(z.read(name))
        for e in root.iter():
            for key, value in e.attrib.items():
                if key.startswith('{%s}' % REL_NS) and value not in rels.get(name, {}):
                    faults.append('r:id %s of %s does not resolve' % (value, name))
        if root.tag == MAIN + 'worksheet':
            kids = [c.tag[len(MAIN):] for c in root if c.tag.startswith(MAIN)]
            positions = [ORDER.index(k) for k in kids]
            # conditionalFormatting is the one child that may repeat.
            single = [k for k in kids if k != 'conditionalFormatting']
            if positions != sorted(positions) or len(set(single)) != len(single):
                faults.append('worksheet children out of order in %s: %s' % (name, kids))
            cells = [c for c in root.iter(MAIN + 'c')]
            shared_cells += sum(1 for c in cells if c.get('t') == 's')
            dim = root.find(MAIN + 'dimension')
            if cells:
                rows = [cell_index(c.get('r'))[0] for c in cells]
                cols = [cell_index(c.get('r'))[1] for c in cells]
                ref = dim.get('ref') if dim is not None else ''
                want = (min(rows), min(cols), max(rows), max(cols))
                parts = ref.split(':')
                got = cell_index(parts[0]) + cell_index(parts[-1])
                got = (got[0], got[1], got[2], got[3])
                if got[0] > want[0] or got[1] > want[1] or got[2] < want[2] or got[3] < want[3]:
                    faults.append('dimension %s does not hold the cells of %s' % (ref, name))
        if root.tag == MAIN + 'sst':
            unique = len(root.findall(MAIN + 'si'))
            if int(root.get('uniqueCount', -1)) != unique:
                faults.append('uniqueCount %s for %d items' % (root.get('uniqueCount'), unique))
            count = int(root.get('count', -1))
    if unique is not None and count != shared_cells:
        faults.append('count %d for %d cells' % (count, shared_cells))
    for fault in faults:
        print(fault)


if __name__ == '__main__':
    main(sys.argv[1])
