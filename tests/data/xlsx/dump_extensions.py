#!/usr/bin/python3
"""Prints what the extension lists of an .xlsx package hold, with zipfile
and ElementTree, one line an item, elements written in a form that does not
depend on namespace prefixes (namespace URI and name, sorted attributes,
text, children):

  ext <uri>                  each ext of the first sheet's extLst, in order
  cf <element>               each x14 conditionalFormatting of the list
  spark <element>            each sparklineGroup of the sparkline item
  item <uri> <element>       the content of each other ext
  mainbar <ranges> <x14:id>  each data bar of the main form with its twin id
  view <element>             each child of the first workbookView

With "summary" as second argument the cf, spark and item lines give what a
reader of the rules sees instead: the rule type and icon set, the formulas
and the ranges (cf); the number of sparklines and their formulas and cells
(spark)."""

import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
X14 = '{http://schemas.microsoft.com/office/spreadsheetml/2009/9/main}'
XM = '{http://schemas.microsoft.com/office/excel/2006/main}'
CF_URI = '{78C0D931-6437-407d-A8EE-F0AAD7539E65}'
SPARK_URI = '{05C60535-1F16-4FD2-B633-F4F36F0B64E0}'


def form(e):
    attrs = ','.join('%s=%s' % kv for kv in sorted(e.attrib.items()))
    text = (e.text or '').strip()
    return '%s[%s]%s(%s)' % (e.tag, attrs, text, ''.join(form(c) for c in e))


def cf_summary(e):
    rules = []
    for r in e.iter(X14 + 'cfRule'):
        icons = r.find(X14 + 'iconSet')
        bar = r.find(X14 + 'dataBar')
        extra = icons.get('iconSet') if icons is not None else ''
        if bar is not None:
            neg = bar.find(X14 + 'negativeFillColor')
            extra = 'negative:%s' % (neg.get('rgb') if neg is not None else '')
        rules.append('%s:%s:%s' % (r.get('type'), extra, '|'.join(f.text for f in r.findall(XM + 'f'))))
    return '%s %s' % (' '.join(rules), e.findtext(XM + 'sqref'))


def main():
    path = sys.argv[1]
    summary = len(sys.argv) > 2 and sys.argv[2] == 'summary'
    with zipfile.ZipFile(path) as z:
        sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
        book = ET.fromstring(z.read('xl/workbook.xml'))
    for c in sheet.findall(MAIN + 'conditionalFormatting'):
        for r in c.findall(MAIN + 'cfRule'):
            if r.get('type') == 'dataBar':
                ids = [i.text for i in r.iter(X14 + 'id')]
                print('mainbar', c.get('sqref'), ids[0] if ids else '-')
    ext_list = sheet.find(MAIN + 'extLst')
    for ext in ext_list if ext_list is not None else []:
        uri = ext.get('uri', '')
        print('ext', uri.upper())
        if uri.upper() == CF_URI.upper():
            for e in ext.iter(X14 + 'conditionalFormatting'):
                print('cf', cf_summary(e) if summary else form(e))
        elif uri.upper() == SPARK_URI.upper():
            for g in ext.iter(X14 + 'sparklineGroup'):
                if summary:
                    lines = [(s.findtext(XM + 'f'), s.findtext(XM + 'sqref')) for s in g.iter(X14 + 'sparkline')]
                    print('spark', len(lines), ' '.join('%s>%s' % l for l in lines))
                else:
                    print('spark', form(g))
        else:
            for child in ext:
                print('item', uri, form(child))
    view = book.find(MAIN + 'bookViews/' + MAIN + 'workbookView')
    for child in view if view is not None else []:
        print('view', form(child))


if __name__ == '__main__':
    main()
