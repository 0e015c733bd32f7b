#!/usr/bin/python3
"""Writes workbooks of nested element-wise choices with openpyxl (no cached
results): cell B2 of the one sheet holds =SUM(e(d)) with e(0) = {1,2} and
e(k+1) = INDEX(CHOOSE(e(k),1,2),1,0), or with IF(e(k)=1,1,2) in place of the
CHOOSE. Each level evaluates the level below as CHOOSE's index, so a
calculation that evaluates the index twice per level takes 2^d steps.

    make_nested_choices.py [FOLDER [DEPTH...]]

writes nested_choose_<d>.xlsx and nested_if_<d>.xlsx into FOLDER (default
this folder) for each depth; without depths, nested_choose_24.xlsx and
nested_choose_40.xlsx, which the tests open. The bench (bench/NestedChoiceBench.cpp) uses depths 10, 20 and 40."""
import os
import sys

import openpyxl


def nested(depth, form):
    x = '{1,2}'
    for _ in range(depth):
        chosen = 'CHOOSE(%s,1,2)' % x if form == 'choose' else 'IF(%s=1,1,2)' % x
        x = 'INDEX(%s,1,0)' % chosen
    return '=SUM(%s)' % x


def write(path, formula):
    book = openpyxl.Workbook()
    book.active['B2'] = formula
    book.save(path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    depths = [int(d) for d in sys.argv[2:]] or [24, 40]
    # The tests open the choose files only.
    forms = ('choose', 'if') if sys.argv[2:] else ('choose',)
    os.makedirs(folder, exist_ok=True)
    for depth in depths:
        for form in forms:
            write(os.path.join(folder, 'nested_%s_%d.xlsx' % (form, depth)), nested(depth, form))


if __name__ == '__main__':
    main()
