#!/usr/bin/python3
"""Prints the frame of every sheet of an .xlsx workbook as openpyxl reads it,
one "sheet: name value" line per setting, so two workbooks can be compared:

    /usr/bin/python3 dump_frame.py FILE

Views (pane, selection, zoom, grid lines, view), tab colour, column widths
(to 1/256 of a character) and hidden columns, row heights, page setup,
margins, header and footer, print options, breaks, hyperlinks and sheet
protection.
"""

import sys

import openpyxl


def main(path):
    book = openpyxl.load_workbook(path)
    out = []
    for ws in book.worksheets:
        def put(name, value):
            out.append('%s: %s %r' % (ws.title, name, value))
        view = ws.sheet_view
        put('freeze_panes', ws.freeze_panes)
        if view.pane is not None:
            p = view.pane
            put('pane', (p.xSplit, p.ySplit, p.topLeftCell, p.activePane, p.state))
        # The selection of the active pane: the other panes' selections may
        # be written or left out.
        active = view.pane.activePane if view.pane is not None else 'topLeft'
        put('selection', [(s.activeCell, str(s.sqref)) for s in view.selection if (s.pane or 'topLeft') == active])
        put('zoom', view.zoomScale)
        put('showGridLines', view.showGridLines)
        put('view', view.view)
        color = ws.sheet_properties.tabColor
        put('tabColor', color.rgb if color is not None else None)
        fit = ws.sheet_properties.pageSetUpPr
        put('fitToPage', fit.fitToPage if fit is not None else None)
        for key, dim in sorted(ws.column_dimensions.items()):
            if dim.customWidth or dim.hidden:
                width = round(dim.width * 256) if dim.customWidth else None
                put('col ' + key, (dim.min, dim.max, width, dim.hidden))
        for key, dim in sorted(ws.row_dimensions.items()):
            if dim.height is not None:
                put('row %d' % key, dim.height)
        s = ws.page_setup
        # An absent fitToWidth or fitToHeight is 1.
        fit_width = s.fitToWidth if s.fitToWidth is not None else 1
        fit_height = s.fitToHeight if s.fitToHeight is not None else 1
        put('page', (s.orientation, s.paperSize, fit_width, fit_height))
        m = ws.page_margins
        put('margins', (m.left, m.right, m.top, m.bottom, m.header, m.footer))
        put('oddHeader', (ws.oddHeader.left.text, ws.oddHeader.center.text, ws.oddHeader.right.text))
        put('gridLines', ws.print_options.gridLines)
        put('rowBreaks', [(b.id, b.man) for b in ws.row_breaks.brk])
        put('colBreaks', [(b.id, b.man) for b in ws.col_breaks.brk])
        for row in ws.iter_rows():
            for cell in row:
                if cell.hyperlink is not None:
                    h = cell.hyperlink
                    put('hyperlink ' + cell.coordinate, (h.target, h.location, h.tooltip))
        pr = ws.protection
        put('protection', (pr.sheet, pr.password, pr.formatColumns, pr.formatCells, pr.selectLockedCells,
                           pr.selectUnlockedCells))
    print('\n'.join(out))


if __name__ == '__main__':
    main(sys.argv[1])
