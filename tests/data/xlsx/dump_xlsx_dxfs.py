#!/usr/bin/python3
"""Prints the differential formats and the sheet autofilters of an .xlsx
workbook as openpyxl reads them, the lines the xlsx reading test prints from
our reader:

    dxf, index, font (bold italic|colour), fill (pattern|fg|bg),
        border (left|right|top|bottom as style:colour), number format (id|code),
        alignment (horizontal|wrap), protection (locked hidden); "-" for an
        absent part
    filter, sheet, range, number of filtered columns, sort state present
"""

import sys

import openpyxl

sys.path.insert(0, __file__.rsplit('/', 1)[0])
from dump_xlsx_cells import color  # noqa: E402


def part(value, text):
    return '-' if value is None else text(value)


def flag(value):
    return '' if value is None else str(int(bool(value)))


def side(s):
    return 'none:' if s is None or s.style is None else '%s:%s' % (s.style, color(s.color))


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    for i, dxf in enumerate(book._differential_styles.dxf):
        print('\t'.join([
            'dxf', str(i),
            part(dxf.font, lambda f: '%s%s|%s' % (flag(f.b), flag(f.i), color(f.color))),
            part(dxf.fill, lambda f: '%s|%s|%s' % (f.patternType or '', color(f.fgColor) if f.fgColor.rgb != '00000000' else '',
                                                   color(f.bgColor) if f.bgColor.rgb != '00000000' else '')),
            part(dxf.border, lambda b: '|'.join(side(s) for s in (b.left, b.right, b.top, b.bottom))),
            part(dxf.numFmt, lambda n: '%d|%s' % (n.numFmtId, n.formatCode)),
            part(dxf.alignment, lambda a: '%s|%s' % (a.horizontal or '', flag(a.wrap_text))),
            part(dxf.protection, lambda p: '%s%s' % (flag(p.locked), flag(p.hidden))),
        ]))
    for ws in book.worksheets:
        f = ws.auto_filter
        if f.ref:
            print('\t'.join(['filter', ws.title, f.ref, str(len(f.filterColumn)), str(int(f.sortState is not None))]))


if __name__ == '__main__':
    main()
