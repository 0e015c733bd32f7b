#!/usr/bin/python3
"""Prints the document properties of an xlsx package: the core properties as
openpyxl reads them (created and modified as "recent" when within a day of
now), then app.xml and custom.xml as ElementTree reads them from the zip.

    /usr/bin/python3 dump_props.py FILE
"""

import datetime
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

EP = '{http://schemas.openxmlformats.org/officeDocument/2006/extended-properties}'
CP = '{http://schemas.openxmlformats.org/officeDocument/2006/custom-properties}'
VT = '{http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes}'


def when(value):
    if value is None:
        return 'none'
    if abs((datetime.datetime.utcnow() - value).total_seconds()) < 86400:
        return 'recent'
    return value.isoformat()


def main():
    path = sys.argv[1]
    p = openpyxl.load_workbook(path).properties
    for name in ('title', 'creator', 'keywords', 'subject', 'description', 'category', 'lastModifiedBy'):
        print('%s: %s' % (name, getattr(p, name)))
    print('created: %s' % when(p.created))
    print('modified: %s' % when(p.modified))
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        if 'docProps/app.xml' in names:
            app = ET.fromstring(z.read('docProps/app.xml'))
            for child in app:
                tag = child.tag.replace(EP, '')
                if tag in ('HeadingPairs', 'TitlesOfParts'):
                    vector = child.find(VT + 'vector')
                    items = [e.text for e in vector.iter() if e.tag in (VT + 'lpstr', VT + 'i4')]
                    print('app %s: size %s %s' % (tag, vector.get('size'), items))
                else:
                    print('app %s: %s' % (tag, child.text))
        else:
            print('no app part')
        if 'docProps/custom.xml' in names:
            for prop in ET.fromstring(z.read('docProps/custom.xml')).findall(CP + 'property'):
                value = prop[0]
                print('custom %s pid %s fmtid %s link %s: %s %s' % (
                    prop.get('name'), prop.get('pid'), prop.get('fmtid'), prop.get('linkTarget'),
                    value.tag.replace(VT, 'vt:'), value.text))
        else:
            print('no custom part')


if __name__ == '__main__':
    main()
