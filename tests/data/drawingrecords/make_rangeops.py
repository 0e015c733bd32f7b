#!/usr/bin/python3
"""Makes rangeops.xls with LibreOffice, for the tests of drawing objects
that follow inserted, deleted, copied and moved rows.

Sheet1 (rows and columns 0-based):
  - "Sized": a rectangle anchored to its cells, inside rows 1-3, columns 1-2;
  - "Kept": the same inside rows 1-3, columns 4-5;
  - "Fixed": a rectangle anchored to its cells and resized with them inside
    rows 1-3, columns 7-8;
  - a comment on B3 (row 2, column 1), text "inside";
  - "Low": a rectangle anchored to its cells inside rows 20-21;
  - a check box in rows 30-31 linked to Sheet2!C1.
LibreOffice writes the anchors of the rectangles anchored to cells with
flags 0 (move and size with the cells), the resized one and the check box
with flags 3.
Sheet2: the number 1 in C1.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_rangeops.py
"""

import os
import shutil
import sys
import tempfile

import uno  # noqa: F401  (python3-uno)
from com.sun.star.awt import Point, Size
from com.sun.star.beans import NamedValue
from com.sun.star.table import CellAddress

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import headless_office  # noqa: E402
from headless_office import prop  # noqa: E402


def cell_box(sheet, col1, row1, col2, row2):
    """Position and size (1/100 mm) from inside (col1, row1) to inside (col2, row2)."""
    first = sheet.getCellByPosition(col1, row1)
    last = sheet.getCellByPosition(col2, row2)
    x = first.Position.X + first.Size.Width // 4
    y = first.Position.Y + first.Size.Height // 4
    right = last.Position.X + last.Size.Width * 3 // 4
    bottom = last.Position.Y + last.Size.Height * 3 // 4
    return Point(x, y), Size(right - x, bottom - y)


def add_rect(doc, sheet, name, box, resize):
    shape = doc.createInstance('com.sun.star.drawing.RectangleShape')
    sheet.DrawPage.add(shape)
    shape.Position, shape.Size = cell_box(sheet, *box)
    shape.Name = name
    shape.Anchor = sheet.getCellByPosition(box[0], box[1])
    if resize:
        shape.ResizeWithCell = True
    return shape


def add_check_box(doc, sheet, box, linked_sheet, col, row):
    shape = doc.createInstance('com.sun.star.drawing.ControlShape')
    shape.Position, shape.Size = cell_box(sheet, *box)
    model = doc.createInstance('com.sun.star.form.component.CheckBox')
    model.Name = 'Check'
    model.Label = 'Check'
    shape.Control = model
    sheet.DrawPage.add(shape)
    binding = doc.createInstanceWithArguments(
        'com.sun.star.table.CellValueBinding', (NamedValue('BoundCell', CellAddress(linked_sheet, col, row)),))
    model.setValueBinding(binding)


def build(office, target):
    doc = office.desktop.loadComponentFromURL('private:factory/scalc', '_blank', 0, (prop('Hidden', True),))
    doc.Sheets.insertNewByName('Sheet2', 1)
    sheet = doc.Sheets.getByIndex(0)
    other = doc.Sheets.getByIndex(1)
    other.getCellByPosition(2, 0).Value = 1
    for row in range(0, 32):
        sheet.getCellByPosition(0, row).Value = row
    add_rect(doc, sheet, 'Sized', (1, 1, 2, 3), False)
    add_rect(doc, sheet, 'Kept', (4, 1, 5, 3), False)
    add_rect(doc, sheet, 'Fixed', (7, 1, 8, 3), True)
    add_rect(doc, sheet, 'Low', (1, 20, 2, 21), False)
    sheet.Annotations.insertNew(CellAddress(0, 1, 2), 'inside')
    add_check_box(doc, sheet, (1, 30, 2, 31), 1, 2, 0)
    doc.storeToURL(uno.systemPathToFileUrl(target), (prop('FilterName', 'MS Excel 97'),))
    doc.close(True)


def main():
    work = tempfile.mkdtemp()
    try:
        with headless_office.Office('dravix_rangeops') as office:
            build(office, os.path.join(work, 'rangeops.xls'))
        shutil.copy(os.path.join(work, 'rangeops.xls'), os.path.join(HERE, 'rangeops.xls'))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
