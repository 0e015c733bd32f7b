#!/usr/bin/python3
"""Writes frame.xlsx with openpyxl into the folder given: a sheet with frozen
panes at B2, zoom 85, a tab colour, a hidden column, column widths, a row of
20.25 points, landscape paper 9 fitted to one page wide, margins, the header
"&LA&RB", two manual row breaks and one column break, an external hyperlink
with a tooltip and an internal one; a second sheet with a split (not frozen)
pane, page layout view and a protected sheet with allowances.

    /usr/bin/python3 make_frame_workbook.py FOLDER

A copy is committed as frame.xlsx, a seed of the xlsx_workbook fuzz target.
"""

import os
import sys

import openpyxl
from openpyxl.worksheet.pagebreak import Break, ColBreak, RowBreak
from openpyxl.worksheet.properties import PageSetupProperties


def main():
    folder = sys.argv[1]
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = 'Frame'
    ws['A1'] = 'top left'
    ws['C3'] = 3
    ws['D20'] = 'link'
    ws['E20'] = 'inside'
    ws.freeze_panes = 'B2'
    ws.sheet_view.zoomScale = 85
    ws.sheet_properties.tabColor = 'FF00B050'
    ws.column_dimensions['B'].width = 20.5
    ws.column_dimensions['C'].hidden = True
    ws.column_dimensions['E'].width = 5.25
    ws.row_dimensions[3].height = 20.25
    ws.page_setup.orientation = 'landscape'
    ws.page_setup.paperSize = 9
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    ws.sheet_properties.pageSetUpPr = PageSetupProperties(fitToPage=True)
    ws.page_margins.left = 0.5
    ws.page_margins.right = 0.6
    ws.page_margins.top = 1.1
    ws.page_margins.bottom = 1.2
    ws.page_margins.header = 0.25
    ws.page_margins.footer = 0.35
    ws.oddHeader.left.text = 'A'
    ws.oddHeader.right.text = 'B'
    ws.print_options.gridLines = True
    ws.row_breaks.append(Break(id=10))
    ws.row_breaks.append(Break(id=25))
    ws.col_breaks.append(Break(id=4))
    ws['D20'].hyperlink = 'https://example.com/page?a=1&b=2'
    ws['D20'].hyperlink.tooltip = 'Go there'
    ws['E20'].hyperlink = '#Second!B5'
    ws['E20'].hyperlink.location = 'Second!B5'
    ws['E20'].hyperlink.target = None

    second = book.create_sheet('Second')
    second['B5'] = 'target'
    second.sheet_view.view = 'pageLayout'
    second.sheet_view.showGridLines = False
    second.sheet_view.pane = None
    from openpyxl.worksheet.views import Pane, Selection
    second.sheet_view.pane = Pane(xSplit=2000, ySplit=1500, topLeftCell='C4', activePane='bottomRight')
    second.sheet_view.selection = [Selection(pane='bottomRight', activeCell='D6', sqref='D6:E7')]
    second.protection.sheet = True
    second.protection.formatColumns = False
    second.protection.password = 'secret'
    book.save(os.path.join(folder, 'frame.xlsx'))


if __name__ == '__main__':
    main()
