# LibreOffice adjusts the formulas of a workbook to inserted and deleted rows
# and columns and to a moved block; the texts before and after each change
# go to libreoffice_adjust.csv (operation, formula row and column 0-based,
# before, after). openpyxl writes the workbook and reads LibreOffice's
# results, so both texts are in the file format's own syntax.
#
#   /usr/bin/python3 libreoffice_adjust.py    (run in this folder)
import csv, os, sys

import openpyxl
import uno
from com.sun.star.table import CellAddress, CellRangeAddress

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from headless_office import Office, prop  # noqa: E402

# Formulas go to column Z from row 31 on, away from every change below.
FORMULAS = [
    '=A10', '=$A$10', '=A3', '=A4', '=A5', '=A6', '=A7', '=A8', '=$A6', '=A$6',
    '=B2', '=C3', '=F6', '=E5', '=$C$3', '=B10', '=D10', '=C1', '=D1', '=E1',
    '=SUM(A3:A20)', '=SUM(A6:A7)', '=SUM(A6:A20)', '=SUM(A3:A6)', '=SUM(A3:A4)',
    '=SUM(A1:C20)', '=SUM(B1:C20)', '=SUM(B2:C3)', '=SUM(E5:F6)', '=SUM(A1:C3)',
    '=SUM(A:A)', '=SUM(3:10)', '=SUM(5:7)', '=SUM(C:D)', '=SUM(A1:E1)',
    '=SUM(C1:C9)', '=SUM($A$3:$B$20)', '=A10+B10*C10', '=IF(A6>0,A10,A3)',
    '=VLOOKUP(A1,B2:D20,2,FALSE)', '=INDEX(A1:E20,3,2)', '=COUNT(B:C)',
    '=SUM(A1:A4,A8:A9)', '=AVERAGE(D4:H12)', '=MAX(C5:D8)', '=A1&B7',
    '=SUM(B4:B6)', '=SUM(C2:C3)', '=E6-B3', '=SUM(1:1)',
]

OPERATIONS = [
    ('insert_rows', lambda s: s.Rows.insertByIndex(4, 2)),
    ('delete_rows', lambda s: s.Rows.removeByIndex(4, 3)),
    ('insert_cols', lambda s: s.Columns.insertByIndex(2, 2)),
    ('delete_cols', lambda s: s.Columns.removeByIndex(2, 2)),
    ('insert_cells_bc', lambda s: s.insertCells(CellRangeAddress(0, 1, 4, 2, 5), DOWN)),
    ('move_b2c3_e5', lambda s: s.moveRange(CellAddress(0, 4, 4), CellRangeAddress(0, 1, 1, 2, 2))),
]
DOWN = uno.Enum('com.sun.star.sheet.CellInsertMode', 'DOWN')


def formulas_of(path):
    """(row, column, text) of every formula, 0-based, in row order."""
    sheet = openpyxl.load_workbook(path).worksheets[0]
    return [(c.row - 1, c.column - 1, c.value) for row in sheet.iter_rows() for c in row
            if isinstance(c.value, str) and c.value.startswith('=')]


def main():
    with Office('dzvadjust') as office:
        source = os.path.join(office.work, 'source.xlsx')
        book = openpyxl.Workbook()
        for i, f in enumerate(FORMULAS):
            book.active.cell(row=31 + i, column=26, value=f)
        book.save(source)
        original = formulas_of(source)
        rows = []
        for name, change in OPERATIONS:
            doc = office.load(source)
            change(doc.Sheets.getByIndex(0))
            target = os.path.join(office.work, name + '.xlsx')
            doc.storeToURL(uno.systemPathToFileUrl(target), (prop('FilterName', 'Calc Office Open XML'),))
            doc.close(True)
            after = formulas_of(target)
            assert len(after) == len(original), name
            for (r, c, before), (_, _, text) in zip(original, after):
                rows.append((name, r, c, before, text))
    with open(os.path.join(HERE, 'libreoffice_adjust.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(('operation', 'row', 'col', 'before', 'after'))
        w.writerows(rows)


if __name__ == '__main__':
    main()
