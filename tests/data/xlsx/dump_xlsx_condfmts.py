#!/usr/bin/python3
"""Prints the conditional formats of an .xlsx workbook as openpyxl reads
them, one line a rule, sorted: sheet, ranges (sorted), type, operator,
priority, stopIfTrue, text, timePeriod, rank, percent, bottom, aboveAverage,
equalAverage, stdDev, the formulas joined by "|", and the rule's
differential format (font bold italic|colour, fill pattern|fg|bg, border
sides, number format code; "-" for an absent part) or the colour scale,
data bar or icon set (thresholds, colours, settings). openpyxl leaves out the
extension list, so the x14 rules are printed from the sheet parts' XML with
"x14" in front: ranges, type, operator, the xm:f texts and the inline format's
children.

With "nopriority" as second argument priorities are not printed (a reader
that renumbers them still keeps their order, which the sorted dump does not
show)."""

import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

sys.path.insert(0, __file__.rsplit('/', 1)[0])
from dump_xlsx_cells import color  # noqa: E402

MAIN = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
REL = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
PKG = '{http://schemas.openxmlformats.org/package/2006/relationships}'
X14 = '{http://schemas.microsoft.com/office/spreadsheetml/2009/9/main}'
XM = '{http://schemas.microsoft.com/office/excel/2006/main}'


def part(value, text):
    return '-' if value is None else text(value)


def flag(value):
    return '' if value is None else str(int(bool(value)))


def side(s):
    return 'none:' if s is None or s.style is None else '%s:%s' % (s.style, color(s.color))


def fill_text(f):
    fg = color(f.fgColor) if f.fgColor is not None and f.fgColor.rgb != '00000000' else ''
    bg = color(f.bgColor) if f.bgColor is not None and f.bgColor.rgb != '00000000' else ''
    return '%s|%s|%s' % (f.patternType or '', fg, bg)


def cfvo_text(values):
    return ','.join('%s:%s%s' % (v.type, '' if v.val is None else v.val, '' if v.gte in (None, True) else ':gt')
                    for v in values or [])


def values_text(rule):
    if rule.colorScale is not None:
        c = rule.colorScale
        return 'scale %s %s' % (cfvo_text(c.cfvo), ','.join(color(x) for x in c.color))
    if rule.dataBar is not None:
        b = rule.dataBar
        return 'bar %s %s %s %s %s' % (cfvo_text(b.cfvo), color(b.color), b.minLength or '', b.maxLength or '',
                                       flag(b.showValue))
    if rule.iconSet is not None:
        i = rule.iconSet
        # An absent iconSet is the first traffic lights.
        return 'icons %s %s %s %s' % (i.iconSet or '3TrafficLights1', cfvo_text(i.cfvo), flag(i.showValue), flag(i.reverse))
    return None


def dxf_text(dxf):
    if dxf is None:
        return 'nodxf'
    return ' '.join([
        part(dxf.font, lambda f: '%s%s|%s' % (flag(f.b), flag(f.i), color(f.color))),
        part(dxf.fill, fill_text),
        part(dxf.border, lambda b: '|'.join(side(s) for s in (b.left, b.right, b.top, b.bottom))),
        part(dxf.numFmt, lambda n: n.formatCode),
    ])


def plain(element):
    """An element without namespaces: tag, sorted attributes, children."""
    attrs = ','.join('%s=%s' % kv for kv in sorted(element.attrib.items()))
    inner = ''.join(plain(child) for child in element)
    return '%s[%s]{%s}' % (element.tag.rsplit('}', 1)[-1], attrs, inner)


def x14_rules(path):
    lines = []
    with zipfile.ZipFile(path) as z:
        rels = {r.get('Id'): r.get('Target') for r in ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))
                .iter(PKG + 'Relationship')}
        for sheet in ET.fromstring(z.read('xl/workbook.xml')).iter(MAIN + 'sheet'):
            target = rels[sheet.get(REL + 'id')]
            part_name = target.lstrip('/') if target.startswith('/') else posixpath.normpath('xl/' + target)
            root = ET.fromstring(z.read(part_name))
            # The x14 halves of main data bars, known by the ids the main
            # rules name, are part of those rules.
            twins = {e.text for e in root.iter(X14 + 'id')}
            for block in root.iter(X14 + 'conditionalFormatting'):
                sqref = block.find(XM + 'sqref')
                ranges = ' '.join(sorted((sqref.text or '').split())) if sqref is not None else ''
                for rule in block.iter(X14 + 'cfRule'):
                    if rule.get('type') == 'dataBar' and rule.get('id') in twins:
                        continue
                    formulas = '|'.join(f.text or '' for f in rule.findall(XM + 'f'))
                    inline = rule.find(X14 + 'dxf')
                    dxf = ''
                    if inline is not None:
                        dxf = ' '.join(sorted(plain(child) for child in inline))
                    lines.append('\t'.join(['x14', sheet.get('name'), ranges, rule.get('type', ''),
                                            rule.get('operator', ''), formulas, dxf]))
    return lines


def main():
    priorities = not (len(sys.argv) > 2 and sys.argv[2] == 'nopriority')
    book = openpyxl.load_workbook(sys.argv[1])
    lines = []
    for ws in book.worksheets:
        for cf in ws.conditional_formatting:
            ranges = ' '.join(sorted(str(r) for r in cf.sqref.ranges))
            for rule in cf.rules:
                lines.append('\t'.join([
                    ws.title, ranges, rule.type or '', rule.operator or '',
                    str(rule.priority) if priorities else '', flag(rule.stopIfTrue),
                    rule.text or '', rule.timePeriod or '', str(rule.rank or 0), flag(rule.percent),
                    flag(rule.bottom), flag(rule.aboveAverage), flag(rule.equalAverage), str(rule.stdDev or 0),
                    '|'.join(rule.formula or []), values_text(rule) or dxf_text(rule.dxf)]))
    lines += x14_rules(sys.argv[1])
    for line in sorted(lines):
        print(line)


if __name__ == '__main__':
    main()
