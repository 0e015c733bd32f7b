#!/usr/bin/python3
"""Makes autofit.xlsx (texts in Liberation Sans 10: one line, three lines
through line feeds, three lines wrapped at blanks in a narrow column) and
autofit_lo_heights.txt, the optimal heights LibreOffice gives its rows:
"row points lines" per line, rows 1-based.

Run from this folder: /usr/bin/python3 make_autofit_fixture.py (needs
python3-xlsxwriter, LibreOffice and python3-uno: install-deps --fixtures)."""
import os, sys

import xlsxwriter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import headless_office

HERE = os.path.dirname(os.path.abspath(__file__))
BOOK = os.path.join(HERE, 'autofit.xlsx')

# (row, column, text, wraps, lines)
CELLS = [
    (1, 0, 'One line of text', False, 1),
    (2, 0, 'alpha\nbeta\ngamma', True, 3),
    (3, 0, 'first line\nsecond line\nthird line', True, 3),
    (4, 1, 'wide wide wide', True, 3),
    (5, 0, 'short', True, 1),
    (6, 0, 'Two\nlines', True, 2),
]


def make_book():
    book = xlsxwriter.Workbook(BOOK, {'default_format_properties': {'font_name': 'Liberation Sans', 'font_size': 10}})
    sheet = book.add_worksheet('Sheet1')
    plain = book.add_format({'font_name': 'Liberation Sans', 'font_size': 10})
    wrap = book.add_format({'font_name': 'Liberation Sans', 'font_size': 10, 'text_wrap': True})
    sheet.set_column(0, 0, 30)
    sheet.set_column(1, 1, 7)
    for row, col, text, wraps, _ in CELLS:
        sheet.write_string(row, col, text, wrap if wraps else plain)
    book.close()


def measure():
    with headless_office.Office('autofit') as office:
        doc = office.load(BOOK)
        sheet = doc.Sheets.getByIndex(0)
        lines = []
        for row, _, _, _, count in CELLS:
            r = sheet.Rows.getByIndex(row)
            r.OptimalHeight = True
            points = r.Height / 100.0 / 25.4 * 72
            lines.append('%d %.2f %d' % (row + 1, points, count))
        doc.close(True)
    with open(os.path.join(HERE, 'autofit_lo_heights.txt'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    make_book()
    measure()
