#!/usr/bin/python3
"""What the independent tools read, for the name tests.

  names_tool.py xlrd XLS      xlrd's name_obj_list, one name a line:
                              NAME<TAB>SCOPE<TAB>HIDDEN<TAB>BUILTIN<TAB>FORMULA (hex)
  names_tool.py after JSON    the names and formulas that openpyxl read after
                              LibreOffice's sheet steps (make_names_fixture.py):
                              "name<TAB>SCOPE<TAB>NAME<TAB>TEXT" and
                              "formula<TAB>SHEET!CELL<TAB>TEXT" lines
"""

import json
import sys

import xlrd


def names(path):
    book = xlrd.open_workbook(path)
    for n in book.name_obj_list:
        print('%s\t%d\t%d\t%d\t%s' % (n.name, n.scope, n.hidden, n.builtin, n.raw_formula.hex()))


def after(path):
    with open(path) as f:
        data = json.load(f)
    for n in data['names']:
        text = n['text'] if isinstance(n['text'], str) else ','.join(n['text'])
        print('name\t%s\t%s\t%s' % (n['scope'] or '', n['name'], text))
    for cell, text in sorted(data['formulas'].items()):
        print('formula\t%s\t%s' % (cell, text))


if __name__ == '__main__':
    {'xlrd': names, 'after': after}[sys.argv[1]](sys.argv[2])
