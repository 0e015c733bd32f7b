#!/usr/bin/python3
"""Makes xlsx_chart_options.xlsx for the tests of the chart objects of .xlsx
charts: openpyxl writes charts with known options, then a chart drawing with
two shapes (the second a group of two) is added to the last chart.

Sheet "Data" holds A1:D4 (a header row, categories in A2:A4, numbers in B, C
and D), the text "Title from cell" in A6, and these charts, in this order:
 1. a clustered column: gapWidth 150, overlap 100, its series' labels at
    bestFit showing values, the title taken from Data!$A$6, a value axis with orientation
    maxMin and logBase 10 and a title without rotation, the category axis
    deleted;
 2. a doughnut with holeSize 50;
 3. a bubble chart with bubbleScale 150 and sizeRepresents "w";
 4. a pie whose series' labels are at bestFit;
 5. a line chart over a date axis (the numbers of D2:D4) without
    baseTimeUnit and with majorUnit 0;
 6-8. columns whose rich titles have the body rotations -90 and 30 degrees
    and vertical text;
 9. a column of two series and a line of one on the same axes, with a second
    line on secondary axes; the first line's series shows its labels.
The other categories are text references (openpyxl makes them number
references).
Sheet "Second" holds its own cells (A1:B4) and a column chart whose title
comes from Second!$A$6 and whose series has labels with one label of its own
for point 1.

Usage: make_xlsx_chart_options.py OUTDIR
"""
import os, sys, zipfile

from openpyxl import Workbook
from openpyxl.chart import BarChart, BubbleChart, DoughnutChart, LineChart, PieChart, Reference, Series
from openpyxl.chart.axis import DateAxis
from openpyxl.chart.data_source import AxDataSource, StrRef
from openpyxl.chart.label import DataLabel, DataLabelList
from openpyxl.chart.text import RichText, Text
from openpyxl.chart.title import Title
from openpyxl.drawing.text import Paragraph, ParagraphProperties, RegularTextRun, RichTextProperties

import item_table


def cell_title(ref):
    return Title(tx=Text(strRef=StrRef(f=ref)))


def rich_title(text, **body):
    rich = RichText(bodyPr=RichTextProperties(**body), p=[Paragraph(pPr=ParagraphProperties(), r=[RegularTextRun(t=text)])])
    return Title(tx=Text(rich=rich))


def text_categories(chart):
    """openpyxl refers to categories as numbers; these are texts."""
    for series in chart.series:
        if series.cat is not None and series.cat.numRef is not None:
            series.cat = AxDataSource(strRef=StrRef(f=series.cat.numRef.f))


def build(path):
    wb = Workbook()
    ws = wb.active
    cats, values = item_table.fill(ws, 'Data')
    ws['A6'] = 'Title from cell'

    place = iter('F%d' % (1 + 16 * i) for i in range(20))

    column = BarChart()
    column.type = 'col'
    column.grouping = 'clustered'
    column.gapWidth = 150
    column.overlap = 100
    column.add_data(values(2), titles_from_data=True)
    column.set_categories(cats)
    column.series[0].dLbls = DataLabelList(showVal=True, dLblPos='bestFit')
    column.title = cell_title("'Data'!$A$6")
    column.y_axis.scaling.orientation = 'maxMin'
    column.y_axis.scaling.logBase = 10
    column.y_axis.title = 'Units'
    column.x_axis.delete = True
    ws.add_chart(column, next(place))

    doughnut = DoughnutChart()
    doughnut.holeSize = 50
    doughnut.add_data(values(3), titles_from_data=True)
    doughnut.set_categories(cats)
    ws.add_chart(doughnut, next(place))

    bubble = BubbleChart()
    bubble.bubbleScale = 150
    bubble.sizeRepresents = 'w'
    xs = Reference(ws, min_col=2, min_row=2, max_row=4)
    bubble.series.append(Series(values=Reference(ws, min_col=3, min_row=2, max_row=4), xvalues=xs,
                                zvalues=Reference(ws, min_col=4, min_row=2, max_row=4), title='Bubbles'))
    ws.add_chart(bubble, next(place))

    pie = PieChart()
    pie.add_data(values(2), titles_from_data=True)
    pie.set_categories(cats)
    pie.series[0].dLbls = DataLabelList(showPercent=True, dLblPos='bestFit')
    ws.add_chart(pie, next(place))

    line = LineChart()
    line.add_data(values(2), titles_from_data=True)
    line.set_categories(Reference(ws, min_col=4, min_row=2, max_row=4))
    line.x_axis = DateAxis(crossAx=100)
    line.x_axis.majorUnit = 0
    line.x_axis.number_format = 'd-mmm'
    ws.add_chart(line, next(place))

    for body in ({'rot': -5400000}, {'rot': 1800000}, {'vert': 'vert'}):
        turned = BarChart()
        turned.add_data(values(2), titles_from_data=True)
        turned.title = rich_title('Turned', **body)
        ws.add_chart(turned, next(place))

    mixed = BarChart()
    mixed.add_data(values(2), titles_from_data=True)
    mixed.add_data(values(3), titles_from_data=True)
    mixed.set_categories(cats)
    same = LineChart()
    same.add_data(values(4), titles_from_data=True)
    same.series[0].dLbls = DataLabelList(showVal=True)
    secondary = LineChart()
    secondary.add_data(values(4), titles_from_data=True)
    secondary.y_axis.axId = 200
    secondary.y_axis.crosses = 'max'
    mixed += same
    mixed += secondary
    ws.add_chart(mixed, next(place))

    second = wb.create_sheet('Second')
    for row in (['Month', 'Sales'], ['Jan', 4], ['Feb', 6], ['Mar', 5]):
        second.append(row)
    second['A6'] = 'Sales by month'
    sales = BarChart()
    sales.add_data(Reference(second, min_col=2, min_row=1, max_row=4), titles_from_data=True)
    sales.set_categories(Reference(second, min_col=1, min_row=2, max_row=4))
    sales.title = cell_title("'Second'!$A$6")
    sales.series[0].dLbls = DataLabelList(showVal=True, dLbl=[DataLabel(idx=1, showVal=True, showCatName=True)])
    second.add_chart(sales, 'D2')
    for sheet in (ws, second):
        for chart in sheet._charts:
            if isinstance(getattr(chart, 'x_axis', None), DateAxis):
                continue  # dates are numbers
            text_categories(chart)
            for part in getattr(chart, '_charts', []):
                text_categories(part)
    wb.save(path)


SHAPE = ('<cdr:sp macro="" textlink=""><cdr:nvSpPr><cdr:cNvPr id="%d" name="%s"/><cdr:cNvSpPr/></cdr:nvSpPr>'
         '<cdr:spPr><a:xfrm><a:off x="%d" y="0"/><a:ext cx="100000" cy="100000"/></a:xfrm>'
         '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></cdr:spPr>'
         '<cdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>%s</a:t></a:r></a:p></cdr:txBody></cdr:sp>')


def user_shapes():
    first = SHAPE % (2, 'First box', 0, 'First')
    inner = SHAPE % (4, 'Inner one', 0, 'One') + SHAPE % (5, 'Inner two', 200000, 'Two')
    group = ('<cdr:grpSp><cdr:nvGrpSpPr><cdr:cNvPr id="3" name="Pair"/><cdr:cNvGrpSpPr/></cdr:nvGrpSpPr>'
             '<cdr:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="300000" cy="100000"/>'
             '<a:chOff x="0" y="0"/><a:chExt cx="300000" cy="100000"/></a:xfrm></cdr:grpSpPr>%s</cdr:grpSp>' % inner)

    def anchor(x1, y1, x2, y2, body):
        return ('<cdr:relSizeAnchor><cdr:from><cdr:x>%s</cdr:x><cdr:y>%s</cdr:y></cdr:from>'
                '<cdr:to><cdr:x>%s</cdr:x><cdr:y>%s</cdr:y></cdr:to>%s</cdr:relSizeAnchor>' % (x1, y1, x2, y2, body))

    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<c:userShapes xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"'
            ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
            ' xmlns:cdr="http://schemas.openxmlformats.org/drawingml/2006/chartDrawing">'
            + anchor('0.1', '0.1', '0.3', '0.2', first) + anchor('0.25', '0.5', '0.75', '0.625', group)
            + '</c:userShapes>')


def add_user_shapes(path, chart_number):
    """The chart drawing part, its relationship and content type, and the
    chart's c:userShapes element, for chart chart_number."""
    with zipfile.ZipFile(path) as source:
        parts = {name: source.read(name) for name in source.namelist()}
    chart = 'xl/charts/chart%d.xml' % chart_number
    rels = 'xl/charts/_rels/chart%d.xml.rels' % chart_number
    drawing = 'xl/drawings/drawing90.xml'
    xml = parts[chart].decode('utf-8')
    # openpyxl writes the chart namespace as the default one.
    xml = xml.replace('</chartSpace>', '<userShapes xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/'
                      'relationships" r:id="rIdShapes"/></chartSpace>', 1)
    parts[chart] = xml.encode('utf-8')
    parts[rels] = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rIdShapes" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/chartUserShapes" Target="../drawings/drawing90.xml"/></Relationships>').encode()
    parts[drawing] = user_shapes().encode('utf-8')
    types = parts['[Content_Types].xml'].decode('utf-8')
    types = types.replace('</Types>', '<Override PartName="/xl/drawings/drawing90.xml" ContentType="application/'
                          'vnd.openxmlformats-officedocument.drawingml.chartshapes+xml"/></Types>')
    parts['[Content_Types].xml'] = types.encode('utf-8')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:
        for name, data in parts.items():
            out.writestr(name, data)


if __name__ == '__main__':
    target = os.path.join(sys.argv[1], 'xlsx_chart_options.xlsx')
    build(target)
    add_user_shapes(target, 9)
