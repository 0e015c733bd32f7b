#!/usr/bin/python3
"""Prints what xlrd (.xls) or openpyxl (.xlsx, cached values) reads of a
workbook, in the lines the interop test prints through our workbook object:

  cell<TAB>sheet<TAB>row<TAB>col<TAB>value     every cell with a value (1-based)
  name<TAB>name<TAB>scope                      every defined name; scope is the
                                               sheet name, empty for the workbook

Values: a number as %.15g, t:text, b:TRUE or b:FALSE, e:#N/A. Built-in names
lose their "_xlnm." prefix. With --names-text the names are followed by the
formula text xlrd gives them (numbers without a trailing ".0"), except for
names whose formula xlrd reads as relative (it writes those in R1C1)."""

import re
import sys


def number(v):
    return '%.15g' % v


def dump_xls(path, names_text):
    import xlrd
    book = xlrd.open_workbook(path)
    for s in book.sheets():
        for r in range(s.nrows):
            for c in range(s.ncols):
                cell = s.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    v = number(cell.value)
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    v = 't:' + cell.value
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    v = 'b:TRUE' if cell.value else 'b:FALSE'
                else:
                    v = 'e:' + xlrd.error_text_from_code[cell.value]
                print('cell\t%s\t%d\t%d\t%s' % (s.name, r + 1, c + 1, v))
    for n in book.name_obj_list:
        scope = '' if n.scope < 0 else book.sheet_names()[n.scope]
        line = 'name\t%s\t%s' % (n.name, scope)
        if names_text and n.result is not None and n.result.kind != xlrd.oREL:
            line += '\t' + re.sub(r'(\d+)\.0\b', r'\1', n.result.text)
        print(line)


def dump_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path, data_only=True)
    for s in book.worksheets:
        for row in s.iter_rows():
            for cell in row:
                v = cell.value
                if v is None:
                    continue
                if isinstance(v, bool):
                    v = 'b:TRUE' if v else 'b:FALSE'
                elif isinstance(v, (int, float)):
                    v = number(v)
                elif isinstance(v, str) and cell.data_type == 'e':
                    v = 'e:' + v
                else:
                    v = 't:' + str(v)
                print('cell\t%s\t%d\t%d\t%s' % (s.title, cell.row, cell.column, v))
    sheets = book.sheetnames
    for n in book.defined_names.definedName:
        scope = '' if n.localSheetId is None else sheets[n.localSheetId]
        name = n.name[len('_xlnm.'):] if n.name.startswith('_xlnm.') else n.name
        print('name\t%s\t%s' % (name, scope))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    with open(args[0], 'rb') as f:
        zip_file = f.read(2) == b'PK'
    if zip_file:
        dump_xlsx(args[0])
    else:
        dump_xls(args[0], '--names-text' in sys.argv)


if __name__ == '__main__':
    main()
