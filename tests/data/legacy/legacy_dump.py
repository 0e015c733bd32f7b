#!/usr/bin/python3
"""What xlrd reads from an .xls of any version, one fact a line, for the
older-format loader tests to compare a source with our BIFF8 save.

  legacy_dump.py cells FILE   per cell: row, column, type, value (texts as
                              the hex of their UTF-16LE bytes), format string,
                              font height, bold, italic; then the width of
                              every column that has one
  legacy_dump.py notes FILE   per note: row, column, text (hex)
  legacy_dump.py names FILE   per defined name: name, built-in flag, scope,
                              and the area it refers to
"""

import sys

import xlrd


def text(value):
    return value.encode('utf-16-le').hex()


def cells(book):
    sheet = book.sheet_by_index(0)
    out = []
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            font = book.font_list[xf.font_index]
            value = text(cell.value) if cell.ctype == xlrd.XL_CELL_TEXT else repr(cell.value)
            out.append('cell %d %d type %d value %s format %s font %d %d %d' % (
                r, c, cell.ctype, value, text(fmt), font.height, font.bold, font.italic))
    for col, info in sorted(sheet.colinfo_map.items()):
        if col < 8:
            out.append('col %d width %d' % (col, info.width))
    return out


def notes(book):
    sheet = book.sheet_by_index(0)
    return ['note %d %d %s' % (r, c, text(n.text)) for (r, c), n in sorted(sheet.cell_note_map.items())]


def names(book):
    out = []
    for n in book.name_obj_list:
        area = n.area2d(clipped=False)[1:] if n.result is not None else ()
        out.append('name %s builtin %d scope %d area %s' % (n.name, n.builtin, n.scope, list(area)))
    return out


def main(kind, path):
    book = xlrd.open_workbook(path, formatting_info=True)
    print('\n'.join({'cells': cells, 'notes': notes, 'names': names}[kind](book)))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
