#!/usr/bin/python3
"""What xlrd reads of the older engine's records, for its tests.

  xlrd_legacy.py refs XLS OUT     one fact a line: "supbook TYPE" per SUPBOOK
                                  (xlrd's type number), "ref BOOK FIRST LAST"
                                  per EXTERNSHEET reference, "addin NAME" per
                                  add-in function name, "name NAME FIRST END"
                                  per defined 3-D reference (the sheets it
                                  spans, END past the last), "cell ROW COL
                                  VALUE" per number cell of the first sheet
  xlrd_legacy.py colinfo XLS OUT  "SHEET COL WIDTH XF HIDDEN LEVEL COLLAPSED"
                                  per entry of each sheet's colinfo_map
"""

import sys

import xlrd


def refs(book, out):
    for t in book._supbook_types:
        out.write('supbook %d\n' % t)
    for b, f, l in book._externsheet_info:
        out.write('ref %d %d %d\n' % (b, f, l))
    for n in book.addin_func_names:
        out.write('addin %s\n' % n)
    for n in book.name_obj_list:
        for ref in n.result.value:
            out.write('name %s %d %d\n' % (n.name, ref.coords[0], ref.coords[1]))
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            if sheet.cell_type(r, c) == xlrd.XL_CELL_NUMBER:
                out.write('cell %d %d %r\n' % (r, c, sheet.cell_value(r, c)))


def colinfo(book, out):
    for i, sheet in enumerate(book.sheets()):
        for col, c in sorted(sheet.colinfo_map.items()):
            out.write('%d %d %d %d %d %d %d\n' % (i, col, c.width, c.xf_index, c.hidden, c.outline_level, c.collapsed))


def main():
    book = xlrd.open_workbook(sys.argv[2], formatting_info=True)
    with open(sys.argv[3], 'w') as out:
        {'refs': refs, 'colinfo': colinfo}[sys.argv[1]](book, out)


if __name__ == '__main__':
    main()
