#!/usr/bin/python3
"""Writes, with openpyxl, a workbook of N distinct colours for the palette
checks of .xls saves:

  make_many_colours.py N OUT.xlsx

Four of the colours are fixed colours of the file formats (red, green,
blue, yellow); the others are drawn from a seeded generator, none of them
black, white or another fixed colour. Colour i shows, in turn, as the font,
the solid fill or the four borders of 1 to 5 cells of column A (i * 7 mod 5
+ 1 cells, the text "cI"), so that the colours are used by different
numbers of cells; the second last colour is only the fill of a conditional
format over the cells' column B (numbers, greater than 0) and the last only
the sheet's tab colour."""

import random
import sys

import openpyxl
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Border, Font, PatternFill, Side

FIXED = ['FF0000', '00FF00', '0000FF', 'FFFF00']
NOT_DRAWN = set(FIXED) | {'000000', 'FFFFFF', 'FF00FF', '00FFFF'}


def colours(n):
    rnd = random.Random(7919 + n)
    out = FIXED[:min(n, len(FIXED))]
    seen = set(out)
    while len(out) < n:
        c = '%06X' % rnd.randrange(0x1000000)
        if c in seen or c in NOT_DRAWN:
            continue
        seen.add(c)
        out.append(c)
    return out


def main():
    n, path = int(sys.argv[1]), sys.argv[2]
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Colours'
    all_colours = colours(n)
    shown = all_colours[:-2] if n > 2 else all_colours
    row = 1
    for i, c in enumerate(shown):
        for _ in range(i * 7 % 5 + 1):
            cell = sheet.cell(row=row, column=1, value='c%d' % i)
            kind = i % 3
            if kind == 0:
                cell.font = Font(color='FF' + c)
            elif kind == 1:
                cell.fill = PatternFill(fill_type='solid', fgColor='FF' + c)
            else:
                side = Side(style='thin', color='FF' + c)
                cell.border = Border(left=side, right=side, top=side, bottom=side)
            sheet.cell(row=row, column=2, value=row)
            row += 1
    if n > 2:
        fill = PatternFill(fill_type='solid', start_color='FF' + all_colours[-2], end_color='FF' + all_colours[-2])
        sheet.conditional_formatting.add('B1:B%d' % (row - 1), CellIsRule(operator='greaterThan', formula=['0'],
                                                                          fill=fill))
        sheet.sheet_properties.tabColor = 'FF' + all_colours[-1]
    book.save(path)


if __name__ == '__main__':
    main()
