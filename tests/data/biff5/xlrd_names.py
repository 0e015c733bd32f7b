#!/usr/bin/python3
"""What xlrd reads of a workbook's names: the BIFF version, then one line
"SCOPE NAME" per name, sorted (scope -1 for a name of the workbook)."""

import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
print(book.biff_version)
for scope, name in sorted((n.scope, n.name) for n in book.name_obj_list):
    print(scope, name)
