#!/usr/bin/python3
"""Writes pivot_lo.xlsx with LibreOffice: a sheet "Data" holding A1:C20 (a
header row Region, Product, Amount and 19 rows), and a sheet "Report" with
a pivot table (DataPilot) over Data.A1:C20 at Report.A3: regions down,
the sum of the amounts as data.

    make_pivot_lo.py [output folder]   (default: this script's folder)
"""

import os
import sys

import uno  # noqa: F401  (python3-uno)
from com.sun.star.sheet.DataPilotFieldOrientation import ROW, DATA
from com.sun.star.sheet.GeneralFunction import SUM
from com.sun.star.table import CellAddress, CellRangeAddress

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import headless_office  # noqa: E402
from headless_office import prop  # noqa: E402


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else HERE)
    with headless_office.Office('pivot', attempts=900) as office:
        doc = office.desktop.loadComponentFromURL('private:factory/scalc', '_blank', 0, (prop('Hidden', True),))
        sheets = doc.Sheets
        sheets.getByIndex(0).Name = 'Data'
        sheets.insertNewByName('Report', 1)
        data = sheets.getByName('Data')
        for col, title in enumerate(('Region', 'Product', 'Amount')):
            data.getCellByPosition(col, 0).setString(title)
        regions = ('North', 'South', 'East', 'West')
        products = ('Apples', 'Pears', 'Plums')
        for row in range(1, 20):
            data.getCellByPosition(0, row).setString(regions[row % 4])
            data.getCellByPosition(1, row).setString(products[row % 3])
            data.getCellByPosition(2, row).setValue(row * 10)
        source = CellRangeAddress()
        source.Sheet, source.StartColumn, source.StartRow, source.EndColumn, source.EndRow = 0, 0, 0, 2, 19
        report = sheets.getByName('Report')
        tables = report.getDataPilotTables()
        descriptor = tables.createDataPilotDescriptor()
        descriptor.setSourceRange(source)
        fields = descriptor.getDataPilotFields()
        region = fields.getByIndex(0)
        region.Orientation = ROW
        amount = fields.getByIndex(2)
        amount.Orientation = DATA
        amount.Function = SUM
        at = CellAddress()
        at.Sheet, at.Column, at.Row = 1, 0, 2
        tables.insertNewByName('Sales', at, descriptor)
        doc.storeToURL(uno.systemPathToFileUrl(os.path.join(out, 'pivot_lo.xlsx')),
                       (prop('FilterName', 'Calc Office Open XML'),))
        doc.close(True)


if __name__ == '__main__':
    main()
