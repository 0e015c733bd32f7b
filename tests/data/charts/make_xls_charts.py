#!/usr/bin/python3
"""Makes xls_charts.xls: xlsxwriter writes an .xlsx with a data sheet
"Data", an embedded pie chart and an embedded line chart with a linear trend
line on it, and a chart sheet "BarChart" (clustered bar chart, three series,
a title, value data labels); LibreOffice headless, with a profile of its own,
converts it to .xls. LibreOffice has no chart sheets: the chart sheet comes
out as a worksheet "BarChart" that holds the bar chart as an embedded
chart.

It also makes chart_kinds.xls and chart_kinds.xlsx: xlsxwriter writes a
workbook with a data sheet "Data" (a header row, four rows of numbers) and
one embedded chart of each kind the tests read (stacked and percent bars,
area, radar, doughnut, stock, line with a trend line on a secondary
logarithmic axis, pie with one formatted point, scatter with X and Y error
bars, titles from cells) and a chart sheet; LibreOffice converts it to .xls
and to .xlsx.

Usage: make_xls_charts.py [--kinds] [OUTDIR]   (default: this script's folder;
       --kinds makes only the chart_kinds files)
"""
import os, shutil, subprocess, sys, tempfile

import xlsxwriter


def build_xlsx(path):
    wb = xlsxwriter.Workbook(path)
    data = wb.add_worksheet('Data')
    data.write_row(0, 0, ['Item', 'North', 'South', 'East'])
    rows = [['A', 10, 7, 3], ['B', 20, 9, 6], ['C', 15, 11, 8], ['D', 25, 5, 12]]
    for i, row in enumerate(rows):
        data.write_row(1 + i, 0, row)

    pie = wb.add_chart({'type': 'pie'})
    pie.add_series({'name': '=Data!$B$1', 'categories': '=Data!$A$2:$A$5', 'values': '=Data!$B$2:$B$5'})
    pie.set_title({'name': 'Pie'})
    data.insert_chart('F2', pie)

    line = wb.add_chart({'type': 'line'})
    line.add_series({'name': '=Data!$C$1', 'categories': '=Data!$A$2:$A$5', 'values': '=Data!$C$2:$C$5',
                     'trendline': {'type': 'linear'}})
    data.insert_chart('F20', line)

    bar = wb.add_chart({'type': 'column'})
    for col, letter in ((1, 'B'), (2, 'C'), (3, 'D')):
        values = '=Data!$%s$2:$%s$5' % (letter, letter)
        bar.add_series({'name': '=Data!$%s$1' % letter, 'categories': '=Data!$A$2:$A$5', 'values': values,
                        'data_labels': {'value': True}})
    bar.set_title({'name': 'Sales by region'})
    sheet = wb.add_chartsheet('BarChart')
    sheet.set_chart(bar)
    wb.close()


def build_kinds_xlsx(path):
    wb = xlsxwriter.Workbook(path)
    data = wb.add_worksheet('Data')
    data.write_row(0, 0, ['Item', 'North', 'South', 'East', 'Low', 'Close'])
    rows = [['A', 10, 7, 3, 5, 8], ['B', 20, 9, 6, 6, 12], ['C', 15, 11, 8, 7, 9], ['D', 25, 5, 12, 4, 20]]
    for i, row in enumerate(rows):
        data.write_row(1 + i, 0, row)
    data.write(6, 0, 'Kinds of charts')
    cats = '=Data!$A$2:$A$5'

    def col(letter):
        return '=Data!$%s$2:$%s$5' % (letter, letter)

    def name(letter):
        return '=Data!$%s$1' % letter

    place = [0]

    def put(chart):
        data.insert_chart(8 + 16 * place[0], 8, chart)
        place[0] += 1

    for subtype in ('stacked', 'percent_stacked'):
        bar = wb.add_chart({'type': 'bar', 'subtype': subtype})
        for letter in 'BCD':
            bar.add_series({'name': name(letter), 'categories': cats, 'values': col(letter)})
        put(bar)

    area = wb.add_chart({'type': 'area'})
    area.add_series({'name': name('B'), 'categories': cats, 'values': col('B')})
    area.add_series({'name': name('C'), 'categories': cats, 'values': col('C')})
    put(area)

    radar = wb.add_chart({'type': 'radar'})
    radar.add_series({'name': name('D'), 'categories': cats, 'values': col('D')})
    put(radar)

    doughnut = wb.add_chart({'type': 'doughnut'})
    doughnut.add_series({'name': name('B'), 'categories': cats, 'values': col('B')})
    put(doughnut)

    stock = wb.add_chart({'type': 'stock'})
    for letter in 'BEF':
        stock.add_series({'name': name(letter), 'categories': cats, 'values': col(letter)})
    put(stock)

    line = wb.add_chart({'type': 'line'})
    line.add_series({'name': name('B'), 'categories': cats, 'values': col('B')})
    line.add_series({'name': name('C'), 'categories': cats, 'values': col('C'), 'y2_axis': True,
                     'trendline': {'type': 'linear'}})
    line.set_y2_axis({'log_base': 10})
    line.set_title({'name': '=Data!$A$7'})
    line.set_legend({'position': 'left'})
    put(line)

    pie = wb.add_chart({'type': 'pie'})
    pie.add_series({'name': name('C'), 'categories': cats, 'values': col('C'),
                    'points': [None, {'fill': {'color': '#FF0000'}}]})
    pie.set_title({'name': 'Shares'})
    put(pie)

    scatter = wb.add_chart({'type': 'scatter'})
    scatter.add_series({'name': name('D'), 'categories': col('B'), 'values': col('D'),
                        'x_error_bars': {'type': 'fixed', 'value': 1},
                        'y_error_bars': {'type': 'standard_deviation', 'value': 1}})
    put(scatter)

    column = wb.add_chart({'type': 'column'})
    for letter in 'BC':
        column.add_series({'name': name(letter), 'categories': cats, 'values': col(letter)})
    column.set_legend({'position': 'bottom'})
    sheet = wb.add_chartsheet('Columns')
    sheet.set_chart(column)
    wb.close()


def convert(source, outdir, kind='xls'):
    tmp = tempfile.mkdtemp(prefix='xls_charts_')
    try:
        subprocess.run(['soffice', '-env:UserInstallation=file://%s/profile' % tmp, '--headless',
                        '--convert-to', kind, '--outdir', outdir, source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    outdir = args[0] if args else os.path.dirname(os.path.abspath(__file__))
    tmp = tempfile.mkdtemp(prefix='xls_charts_src_')
    try:
        source = os.path.join(tmp, 'xls_charts.xlsx')
        if '--kinds' not in sys.argv:
            build_xlsx(source)
            convert(source, outdir)
        kinds = os.path.join(tmp, 'chart_kinds.xlsx')
        build_kinds_xlsx(kinds)
        convert(kinds, outdir, 'xls')
        convert(kinds, outdir, 'xlsx')
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    main()
