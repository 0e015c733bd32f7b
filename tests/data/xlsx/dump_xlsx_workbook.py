#!/usr/bin/python3
"""Prints the workbook protection, the workbook views and the calculation
properties of an .xlsx workbook as openpyxl reads them, the lines the xlsx
reading test prints from our reader:

    protection, lock structure, lock windows, password hash (upper-case hex)
    view, index, x, y, width, height, tab ratio, active tab, first sheet,
        minimized / horizontal scroll / vertical scroll / sheet tabs / date grouping, visibility
    calc, calc id, mode, R1C1, iterate, count, delta, full precision, calc on save,
        concurrent, force full
"""

import sys

import openpyxl


def b(value):
    return str(int(bool(value)))


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    p = book.security
    if p is not None:
        print('\t'.join(['protection', b(p.lockStructure), b(p.lockWindows), (p.workbookPassword or '').upper()]))
    for i, v in enumerate(book.views):
        flags = ''.join(b(x) for x in (v.minimized, v.showHorizontalScroll, v.showVerticalScroll, v.showSheetTabs,
                                       v.autoFilterDateGrouping))
        print('\t'.join(str(x) for x in ['view', i, v.xWindow or 0, v.yWindow or 0, v.windowWidth or 0,
                                         v.windowHeight or 0, v.tabRatio if v.tabRatio is not None else 600,
                                         v.activeTab or 0, v.firstSheet or 0, flags, v.visibility or 'visible']))
    c = book.calculation
    print('\t'.join(str(x) for x in ['calc', c.calcId or 0, c.calcMode or 'auto', b(c.refMode == 'R1C1'),
                                     b(c.iterate), c.iterateCount if c.iterateCount is not None else 100,
                                     repr(float(c.iterateDelta if c.iterateDelta is not None else 0.001)),
                                     b(c.fullPrecision is not False), b(c.calcOnSave is not False),
                                     b(c.concurrentCalc is not False), b(c.forceFullCalc)]))


if __name__ == '__main__':
    main()
