#!/usr/bin/python3
"""Prints every cell of an .xlsx workbook with a value as openpyxl reads it,
one tab-separated line per cell, the lines the xlsx reading test prints from
our reader:

    sheet, cell, formula (data_only False), value (data_only True),
    number format, font, fill, border, alignment, protection
"""

import datetime
import json
import sys

import openpyxl
from openpyxl.styles import Side
from openpyxl.utils.datetime import to_excel


def number(value):
    value = float(value)
    if value.is_integer() and abs(value) < 1e15:
        return str(int(value))
    return repr(value)


def text(value):
    return json.dumps(value, ensure_ascii=False)


def value_text(cell, epoch):
    v = cell.value
    if v is None:
        return ''
    if isinstance(v, bool):
        return 'b:' + ('1' if v else '0')
    if cell.data_type == 'e':
        return 'e:' + v
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return 'n:' + number(to_excel(v, epoch))
    if isinstance(v, (int, float)):
        return 'n:' + number(v)
    return 's:' + text(str(v))


def color(c):
    if c is None:
        return ''
    if c.type == 'theme':
        tint = '' if not c.tint else '%+.6f' % c.tint
        return 'theme%d%s' % (c.theme, tint)
    if c.type == 'indexed':
        return 'idx%d' % c.indexed
    if c.type == 'rgb':
        return 'rgb' + c.rgb[2:].upper()
    return ''


def font(f):
    return '%s|%g|%d%d|%s|%d|%s' % (f.name, f.sz or 0, bool(f.b), bool(f.i), f.u or '', bool(f.strike),
                                  color(f.color))


def fill(f):
    kind = f.fill_type or 'none'
    if kind == 'none':
        return kind
    return '%s|%s|%s' % (kind, color(f.fgColor), color(f.bgColor) if kind != 'solid' else '')


def border(b):
    sides = [s if s is not None else Side() for s in (b.left, b.right, b.top, b.bottom)]
    return '|'.join('%s:%s' % (s.style or 'none', color(s.color) if s.style else '') for s in sides)


def alignment(a):
    return '%s|%s|%d|%d|%d' % (a.horizontal or 'general', a.vertical or 'bottom', bool(a.wrap_text),
                               int(a.text_rotation or 0), int(a.indent or 0))


def main():
    path = sys.argv[1]
    formulas = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    epoch = formulas.epoch
    for ws in formulas.worksheets:
        wv = values[ws.title]
        for row in ws.iter_rows():
            for cell in row:
                cached = wv[cell.coordinate]
                if cell.value is None and cached.value is None:
                    continue
                f = ''
                if cell.data_type == 'f':
                    attributes = ws.formula_attributes.get(cell.coordinate, {})
                    f = str(cell.value)
                    if attributes.get('t') == 'array':
                        f = 'array:%s:%s' % (attributes.get('ref', cell.coordinate), f)
                print('\t'.join([ws.title, cell.coordinate, f, value_text(cached, epoch), cell.number_format,
                                 font(cell.font), fill(cell.fill), border(cell.border),
                                 alignment(cell.alignment),
                                 '%d%d' % (bool(cell.protection.locked), bool(cell.protection.hidden))]))


if __name__ == '__main__':
    main()
