#!/usr/bin/python3
"""Prints what an .xlsx package says of its pivot caches, pivot tables,
slicers and timelines, one fact a line, read with zipfile and ElementTree:

  part <name>                                   pivot, slicer and timeline parts
  wb pivotCache <cacheId> <part>                the workbook's pivotCaches
  wbext <uri> <part> ...                        parts named by a workbook ext
  cache <part> attrs=<a,b,...> rels=<n> source=<xml>
  sheet <name> pivot <part> name=<n> cacheId=<id> location=<ref> cache=<part>
  sheet <name> ext <uri> <part> ...             parts named by a sheet ext

    dump_pivots.py <file.xlsx>
"""

import posixpath
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

REL_NS = ('http://schemas.openxmlformats.org/officeDocument/2006/relationships',
          'http://purl.oclc.org/ooxml/officeDocument/relationships')
PKG = '{http://schemas.openxmlformats.org/package/2006/relationships}'


def local(tag):
    return tag.rsplit('}', 1)[-1]


def rels_of(z, part):
    folder, name = posixpath.split(part)
    path = posixpath.join(folder, '_rels', name + '.rels')
    if path not in z.namelist():
        return {}
    out = {}
    for r in ET.fromstring(z.read(path)).iter(PKG + 'Relationship'):
        out[r.get('Id')] = posixpath.normpath(posixpath.join(folder, r.get('Target')))
    return out


def rel_id(element):
    for ns in REL_NS:
        value = element.get('{%s}id' % ns)
        if value is not None:
            return value
    return None


def strip_ns(text):
    return re.sub(r' xmlns(:\w+)?="[^"]*"', '', text).replace('ns0:', '')


def ext_parts(z, ext, rels):
    ids = [rel_id(e) for e in ext.iter() if rel_id(e) is not None]
    return ' '.join(rels.get(i, '?' + i) for i in ids)


def main():
    z = zipfile.ZipFile(sys.argv[1])
    for name in sorted(z.namelist()):
        if re.search(r'pivot|slicer|timeline', name, re.I):
            print('part', name)
    wb_part = 'xl/workbook.xml'
    wb_rels = rels_of(z, wb_part)
    wb = ET.fromstring(z.read(wb_part))
    for element in wb:
        if local(element.tag) == 'pivotCaches':
            for cache in element:
                print('wb pivotCache', cache.get('cacheId'), wb_rels.get(rel_id(cache), '?'))
        if local(element.tag) == 'extLst':
            for ext in element:
                print('wbext', ext.get('uri'), ext_parts(z, ext, wb_rels))
    for name in sorted(z.namelist()):
        if re.match(r'xl/pivotCache/pivotCacheDefinition\d+\.xml$', name):
            root = ET.fromstring(z.read(name))
            attrs = ','.join(local(a) if a.startswith('{') else a for a in root.attrib)
            source = [c for c in root if local(c.tag) == 'cacheSource']
            text = strip_ns(ET.tostring(source[0], encoding='unicode')) if source else '-'
            print('cache', name, 'attrs=' + attrs, 'rels=%d' % len(rels_of(z, name)), 'source=' + text.strip())
    sheets = {s.get('name'): wb_rels.get(rel_id(s)) for s in wb.iter() if local(s.tag) == 'sheet'}
    for sheet_name, part in sheets.items():
        rels = rels_of(z, part)
        for rid, target in sorted(rels.items(), key=lambda item: int(re.sub(r'\D', '', item[0]) or 0)):
            if 'pivotTables/' not in target:
                continue
            root = ET.fromstring(z.read(target))
            location = [c for c in root if local(c.tag) == 'location']
            cache = list(rels_of(z, target).values())
            print('sheet', sheet_name, 'pivot', target, 'name=' + str(root.get('name')),
                  'cacheId=' + str(root.get('cacheId')),
                  'location=' + (location[0].get('ref') if location else '-'),
                  'cache=' + (cache[0] if cache else '-'))
        sheet_root = ET.fromstring(z.read(part))
        for element in sheet_root:
            if local(element.tag) == 'extLst':
                for ext in element:
                    print('sheet', sheet_name, 'ext', ext.get('uri'), ext_parts(z, ext, rels))


if __name__ == '__main__':
    main()
