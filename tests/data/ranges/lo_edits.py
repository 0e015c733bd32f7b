#!/usr/bin/python3
"""Rows and columns inserted and deleted across merged areas by LibreOffice.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 lo_edits.py

Opens xlwt_merged.xls, applies the steps below one after the other, and after
each step saves the workbook and reads its merged areas with xlrd. Writes
lo_edits.txt: a line "s STEP KIND INDEX COUNT" per step (KIND: insert-rows,
delete-rows, insert-cols, delete-cols; 0-based), then a line
"a STEP FIRSTROW LASTROW FIRSTCOL LASTCOL" per merged area after it
(0-based, inclusive), areas sorted.
"""

import os
import sys
import tempfile

import uno  # noqa: F401
import xlrd

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from headless_office import Office, prop  # noqa: E402

STEPS = [
    ('insert-rows', 1, 2),   # inside A1:C2
    ('delete-rows', 4, 2),   # across the row area and the top of the column area
    ('insert-cols', 1, 1),   # inside most areas
    ('delete-cols', 0, 2),   # cuts areas on the left
    ('delete-rows', 10, 4),  # the top of the last area
    ('insert-rows', 0, 3),   # above everything
    ('delete-cols', 2, 1),   # a column through the last area
]


def main():
    lines = []
    with Office('loedits') as office:
        doc = office.load(os.path.join(HERE, 'xlwt_merged.xls'))
        sheet = doc.Sheets.getByIndex(0)
        work = tempfile.mkdtemp()
        for step, (kind, index, count) in enumerate(STEPS):
            lines.append('s %d %s %d %d' % (step, kind, index, count))
            if kind == 'insert-rows':
                sheet.Rows.insertByIndex(index, count)
            elif kind == 'delete-rows':
                sheet.Rows.removeByIndex(index, count)
            elif kind == 'insert-cols':
                sheet.Columns.insertByIndex(index, count)
            else:
                sheet.Columns.removeByIndex(index, count)
            path = os.path.join(work, 'step%d.xls' % step)
            doc.storeToURL(uno.systemPathToFileUrl(path), (prop('FilterName', 'MS Excel 97'),))
            book = xlrd.open_workbook(path, formatting_info=True)
            for r1, r2, c1, c2 in sorted(book.sheet_by_index(0).merged_cells):
                lines.append('a %d %d %d %d %d' % (step, r1, r2 - 1, c1, c2 - 1))
        doc.close(True)
    with open(os.path.join(HERE, 'lo_edits.txt'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
