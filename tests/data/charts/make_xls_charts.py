#!/usr/bin/python3
"""Makes xls_charts.xls: xlsxwriter writes an .xlsx with a data sheet
"Data", an embedded pie chart and an embedded line chart with a linear trend
line on it, and a chart sheet "BarChart" (clustered bar chart, three series,
a title, value data labels); LibreOffice headless, with a profile of its own,
converts it to .xls. LibreOffice has no chart sheets: the chart sheet comes
out as a worksheet "BarChart" that holds the bar chart as an embedded
chart.

Usage: make_xls_charts.py [OUTDIR]   (default: this script's folder)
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


def convert(source, outdir):
    tmp = tempfile.mkdtemp(prefix='xls_charts_')
    try:
        subprocess.run(['soffice', '-env:UserInstallation=file://%s/profile' % tmp, '--headless',
                        '--convert-to', 'xls', '--outdir', outdir, source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    tmp = tempfile.mkdtemp(prefix='xls_charts_src_')
    try:
        source = os.path.join(tmp, 'xls_charts.xlsx')
        build_xlsx(source)
        convert(source, outdir)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    main()
