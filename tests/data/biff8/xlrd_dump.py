#!/usr/bin/python3
"""What xlrd reads from an .xls (formatting_info=True), one fact a line, for
the workbook load and save tests to compare two files.

  xlrd_dump.py FILE    prints: datemode; per sheet its name, visibility,
                       merged cells, column widths, row heights, frozen panes
                       and notes; per cell its type, value (texts as the hex
                       of their UTF-16LE bytes), format string and font.
"""

import sys

import xlrd


def text(value):
    return value.encode('utf-16-le').hex()


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = ['datemode %d' % book.datemode, 'sheets %d' % book.nsheets]
    for sheet in book.sheets():
        out.append('sheet %s visibility %d rows %d cols %d' % (text(sheet.name), sheet.visibility, sheet.nrows,
                                                                 sheet.ncols))
        out.append('merged %s' % sorted(sheet.merged_cells))
        # No DEFCOLWIDTH record means the standard 8 characters.
        out.append('defcolwidth %s' % (8 if sheet.defcolwidth is None else sheet.defcolwidth))
        for col, info in sorted(sheet.colinfo_map.items()):
            out.append('col %d width %d hidden %d' % (col, info.width, info.hidden))
        for row, info in sorted(sheet.rowinfo_map.items()):
            out.append('row %d height %d custom %d' % (row, info.height, info.has_default_height == 0))
        out.append('panes %d %d %d' % (sheet.panes_are_frozen, sheet.horz_split_pos, sheet.vert_split_pos))
        for (r, c), note in sorted(sheet.cell_note_map.items()):
            out.append('note %d %d %s' % (r, c, text(note.text)))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                font = book.font_list[xf.font_index]
                value = text(cell.value) if cell.ctype == xlrd.XL_CELL_TEXT else repr(cell.value)
                out.append('cell %d %d type %d value %s format %s font %s %d %d %d %d' % (
                    r, c, cell.ctype, value, text(fmt), font.name, font.height, font.bold, font.italic,
                    font.colour_index))
    print('\n'.join(out))


if __name__ == '__main__':
    main(sys.argv[1])
