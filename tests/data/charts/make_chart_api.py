#!/usr/bin/python3
"""Makes chart_api.xlsx and chart_api.xls for the chart API tests.

openpyxl writes chart_api.xlsx: a sheet "Sheet1" with a header row and three
rows of numbers (A1:D4; categories in A2:A4, series in B, C and D), and seven
embedded charts over those cells, in this order: a clustered horizontal bar
(gap 80, two series B and C), a 100 % stacked column (overlap 100, B and C),
a line (B, C and D), a pie (first slice at 30 degrees, B), a doughnut (hole
size 50, first slice at 45 degrees, C), a scatter (x from B, y from C) and a
bubble chart (x from B, y from C, sizes from D). A second sheet "Second"
holds its own cells (A1:B4) and a column chart over them whose title and
axis titles come from cells of that sheet (A6, A7 and A8) and whose series
show their values as data labels. LibreOffice headless, with a profile of its
own, converts the workbook to chart_api.xls.

Usage: make_chart_api.py [OUTDIR]   (default: this script's folder)
"""
import os, shutil, subprocess, sys, tempfile

from openpyxl import Workbook
from openpyxl.chart import (BarChart, BubbleChart, DoughnutChart, LineChart, PieChart, Reference, ScatterChart,
                            Series)
from openpyxl.chart.label import DataLabelList
from openpyxl.chart.text import RichText, Text
from openpyxl.chart.data_source import StrRef
from openpyxl.chart.title import Title

import item_table


def cell_title(ref):
    return Title(tx=Text(strRef=StrRef(f=ref)))


def build(path):
    wb = Workbook()
    ws = wb.active
    cats, values = item_table.fill(ws, 'Sheet1')

    place = iter('F%d' % (1 + 16 * i) for i in range(7))

    bar = BarChart()
    bar.type = 'bar'
    bar.grouping = 'clustered'
    bar.gapWidth = 80
    bar.add_data(values(2), titles_from_data=True)
    bar.add_data(values(3), titles_from_data=True)
    bar.set_categories(cats)
    ws.add_chart(bar, next(place))

    stacked = BarChart()
    stacked.type = 'col'
    stacked.grouping = 'percentStacked'
    stacked.overlap = 100
    stacked.add_data(values(2), titles_from_data=True)
    stacked.add_data(values(3), titles_from_data=True)
    stacked.set_categories(cats)
    ws.add_chart(stacked, next(place))

    line = LineChart()
    for col in (2, 3, 4):
        line.add_data(values(col), titles_from_data=True)
    line.set_categories(cats)
    ws.add_chart(line, next(place))

    pie = PieChart()
    pie.firstSliceAng = 30
    pie.add_data(values(2), titles_from_data=True)
    pie.set_categories(cats)
    ws.add_chart(pie, next(place))

    doughnut = DoughnutChart()
    doughnut.holeSize = 50
    doughnut.firstSliceAng = 45
    doughnut.add_data(values(3), titles_from_data=True)
    doughnut.set_categories(cats)
    ws.add_chart(doughnut, next(place))

    scatter = ScatterChart()
    xs = Reference(ws, min_col=2, min_row=2, max_row=4)
    scatter.series.append(Series(Reference(ws, min_col=3, min_row=1, max_row=4), xs, title_from_data=True))
    ws.add_chart(scatter, next(place))

    bubble = BubbleChart()
    bubble.series.append(Series(values=Reference(ws, min_col=3, min_row=2, max_row=4), xvalues=xs,
                                zvalues=Reference(ws, min_col=4, min_row=2, max_row=4), title='Bubbles'))
    ws.add_chart(bubble, next(place))

    second = wb.create_sheet('Second')
    for row in (['Month', 'Sales'], ['Jan', 4], ['Feb', 6], ['Mar', 5]):
        second.append(row)
    second['A6'] = 'Sales by month'
    second['A7'] = 'Months'
    second['A8'] = 'Units'
    column = BarChart()
    column.type = 'col'
    column.add_data(Reference(second, min_col=2, min_row=1, max_row=4), titles_from_data=True)
    column.set_categories(Reference(second, min_col=1, min_row=2, max_row=4))
    column.title = cell_title("'Second'!$A$6")
    column.x_axis.title = cell_title("'Second'!$A$7")
    column.y_axis.title = cell_title("'Second'!$A$8")
    column.series[0].dLbls = DataLabelList(showVal=True)
    second.add_chart(column, 'D2')
    wb.save(path)


def convert(source, outdir):
    tmp = tempfile.mkdtemp(prefix='chart_api_')
    try:
        subprocess.run(['soffice', '-env:UserInstallation=file://%s/profile' % tmp, '--headless',
                        '--convert-to', 'xls', '--outdir', outdir, source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    source = os.path.join(outdir, 'chart_api.xlsx')
    build(source)
    convert(source, outdir)


if __name__ == '__main__':
    main()
