#!/usr/bin/python3
"""Writes names.xls with LibreOffice: three sheets, a reference to another
sheet, a 3-D sum over the three, a reference into another file, global and
local names, a print area and a name with a comment. Then LibreOffice
inserts a sheet before the first and deletes the third (Sheet2, the middle
of Sheet1:Sheet3) and saves the result as xlsx; the formulas and names that
openpyxl reads from it go to names_after.json."""

import json
import os
import shutil
import sys
import tempfile

import openpyxl
import uno  # noqa: F401  (python3-uno)
from com.sun.star.table import CellAddress, CellRangeAddress

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import headless_office  # noqa: E402
from headless_office import prop  # noqa: E402

# The linked file lives here while the fixture is made; the name is what the
# file keeps.
EXTERNAL = '/tmp/dravix-names/ext.xls'


def save(doc, path, filt):
    doc.storeToURL(uno.systemPathToFileUrl(path), (prop('FilterName', filt),))


def area(sheet, c1, r1, c2, r2):
    a = CellRangeAddress()
    a.Sheet, a.StartColumn, a.StartRow, a.EndColumn, a.EndRow = sheet, c1, r1, c2, r2
    return a


def at(sheet):
    a = CellAddress()
    a.Sheet, a.Column, a.Row = sheet, 0, 0
    return a


def make(office, work):
    os.makedirs(os.path.dirname(EXTERNAL), exist_ok=True)
    ext = office.desktop.loadComponentFromURL('private:factory/scalc', '_blank', 0, (prop('Hidden', True),))
    ext.Sheets.getByIndex(0).getCellByPosition(0, 0).setValue(42)
    save(ext, EXTERNAL, 'MS Excel 97')
    ext.close(True)

    doc = office.desktop.loadComponentFromURL('private:factory/scalc', '_blank', 0, (prop('Hidden', True),))
    sheets = doc.Sheets
    while sheets.Count < 3:
        sheets.insertNewByName('Sheet%d' % (sheets.Count + 1), sheets.Count)
    for i in range(3):
        sheets.getByIndex(i).Name = 'Sheet%d' % (i + 1)
        sheets.getByIndex(i).getCellByPosition(0, 0).setValue(i + 1)
    s1, s2, s3 = (sheets.getByIndex(i) for i in range(3))
    s1.getCellByPosition(1, 0).setFormula('=Sheet2.A1')
    s1.getCellByPosition(1, 1).setFormula('=SUM(Sheet1.A1:Sheet3.A1)')
    s1.getCellByPosition(1, 2).setFormula("='file://%s'#$Sheet1.A1" % EXTERNAL)

    names = doc.NamedRanges
    names.addNewByName('Total', '$Sheet1.$A$1:$A$3', at(0), 0)
    names.addNewByName('Rng', '$Sheet3.$A$1', at(0), 0)
    names.addNewByName('Note', '$Sheet1.$B$1', at(0), 0)
    s2.NamedRanges.addNewByName('Rng', '$Sheet2.$A$1', at(1), 0)
    s1.setPrintAreas((area(0, 0, 0, 2, 4),))
    s1.getCellByPosition(2, 0).setFormula('=Total')
    s2.getCellByPosition(2, 0).setFormula('=Rng')
    s3.getCellByPosition(2, 0).setFormula('=Rng')
    s3.getCellByPosition(1, 0).setFormula('=Sheet1.A1+Sheet2.A1')
    doc.calculateAll()
    target = os.path.join(HERE, 'names.xls')
    save(doc, target, 'MS Excel 97')
    doc.close(True)

    # The steps the test repeats: a sheet before the first, then the third deleted.
    doc = office.load(target)
    doc.Sheets.insertNewByName('New', 0)
    doc.Sheets.removeByName(doc.Sheets.getByIndex(2).Name)
    after = os.path.join(work, 'after.xlsx')
    save(doc, after, 'Calc MS Excel 2007 XML')
    doc.close(True)
    return after


def describe(path):
    wb = openpyxl.load_workbook(path)
    out = {'sheets': wb.sheetnames, 'names': [], 'formulas': {}}
    for dn in wb.defined_names.definedName:
        scope = None if dn.localSheetId is None else wb.sheetnames[int(dn.localSheetId)]
        out['names'].append({'name': dn.name, 'scope': scope, 'hidden': bool(dn.hidden), 'text': dn.attr_text})
    for ws in wb.worksheets:
        if ws.print_area:
            out['names'].append({'name': '_xlnm.Print_Area', 'scope': ws.title, 'hidden': False,
                                 'text': ws.print_area})
        for row in ws.iter_rows():
            for c in row:
                if isinstance(c.value, str) and c.value.startswith('='):
                    out['formulas']['%s!%s' % (ws.title, c.coordinate)] = c.value
    return out


def main():
    work = tempfile.mkdtemp()
    try:
        with headless_office.Office('dvxnames', attempts=900) as office:
            after = make(office, work)
        with open(os.path.join(HERE, 'names_after.json'), 'w') as f:
            json.dump(describe(after), f, indent=1, sort_keys=True)
            f.write('\n')
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
