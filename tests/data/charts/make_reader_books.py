#!/usr/bin/python3
"""Writes the workbooks the chart reader tests read, into the folder given.

  writer.xlsx   python3-xlsxwriter: a column chart titled "Sales" (value
                labels, a linear trendline, fixed y error bars, inverted
                fill for negative values, style 12, a log-10 value axis)
                combined with a line group with markers on the secondary
                axis; a scatter chart with x and y error bars; a chart sheet
                with a pie chart whose second point is red.
  openpyxl.xlsx openpyxl: a bubble chart, a 3-D bar chart and a surface chart.
  edited.xlsx   writer.xlsx with its first chart part edited: an unknown
                series extension beside the inverted-fill one, a number cache
                value "abc", points with the indexes -1 and 1048576, string
                points out of order, the chart's own data workbook
                (externalData) and a chart drawing part with a relSizeAnchor
                from (0.25, 0.5) to (0.75, 1).
"""
import os
import re
import sys
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.chart import BarChart3D, BubbleChart, Reference, Series, SurfaceChart

out = sys.argv[1]

book = xlsxwriter.Workbook(os.path.join(out, 'writer.xlsx'))
sheet = book.add_worksheet('Data')
rows = [['Month', 'Sales', 'Costs'], ['Jan', 10, 4], ['Feb', -5, 6], ['Mar', 20, 9], ['Apr', 40, 12]]
for r, row in enumerate(rows):
    sheet.write_row(r, 0, row)
column = book.add_chart({'type': 'column'})
column.add_series({'name': '=Data!$B$1', 'categories': '=Data!$A$2:$A$5', 'values': '=Data!$B$2:$B$5',
                   'data_labels': {'value': True}, 'trendline': {'type': 'linear'},
                   'y_error_bars': {'type': 'fixed', 'value': 2}, 'invert_if_negative': True,
                   'fill': {'color': '#4F81BD'}})
column.set_title({'name': 'Sales'})
column.set_style(12)
column.set_y_axis({'log_base': 10, 'min': 1, 'max': 100})
line = book.add_chart({'type': 'line'})
line.add_series({'name': '=Data!$C$1', 'categories': '=Data!$A$2:$A$5', 'values': '=Data!$C$2:$C$5',
                 'marker': {'type': 'diamond', 'size': 7}, 'y2_axis': True})
column.combine(line)
sheet.insert_chart('E2', column)
scatter = book.add_chart({'type': 'scatter'})
scatter.add_series({'categories': '=Data!$B$2:$B$5', 'values': '=Data!$C$2:$C$5',
                    'x_error_bars': {'type': 'percentage', 'value': 5},
                    'y_error_bars': {'type': 'standard_error'}})
sheet.insert_chart('E20', scatter)
pie_sheet = book.add_chartsheet('Pie')
pie = book.add_chart({'type': 'pie'})
pie.add_series({'categories': '=Data!$A$2:$A$5', 'values': '=Data!$C$2:$C$5',
                'points': [None, {'fill': {'color': 'red'}}]})
pie_sheet.set_chart(pie)
book.close()

wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Numbers'
for r in [['x', 'y', 'size'], [1, 2, 3], [2, 4, 5], [3, 1, 2], [4, 3, 4]]:
    ws.append(r)
bubble = BubbleChart()
bubble.series.append(Series(values=Reference(ws, min_col=2, min_row=2, max_row=5),
                            xvalues=Reference(ws, min_col=1, min_row=2, max_row=5),
                            zvalues=Reference(ws, min_col=3, min_row=2, max_row=5), title='Bubbles'))
ws.add_chart(bubble, 'E1')
bar3d = BarChart3D()
bar3d.add_data(Reference(ws, min_col=2, min_row=1, max_row=5), titles_from_data=True)
bar3d.set_categories(Reference(ws, min_col=1, min_row=2, max_row=5))
bar3d.title = '3-D'
ws.add_chart(bar3d, 'E16')
surface = SurfaceChart()
surface.add_data(Reference(ws, min_col=2, max_col=3, min_row=1, max_row=5), titles_from_data=True)
ws.add_chart(surface, 'E31')
wb.save(os.path.join(out, 'openpyxl.xlsx'))

# The edited copy.
source = zipfile.ZipFile(os.path.join(out, 'writer.xlsx'))
edited = zipfile.ZipFile(os.path.join(out, 'edited.xlsx'), 'w', zipfile.ZIP_DEFLATED)
C14 = 'http://schemas.microsoft.com/office/drawing/2007/8/2/chart'
for item in source.infolist():
    data = source.read(item.filename)
    if item.filename == 'xl/charts/chart1.xml':
        text = data.decode('utf-8')
        ext = ('<c:extLst><c:ext uri="{6F2FDCE9-48DA-4B69-8628-5D25D57E5C99}" xmlns:c14="%s">'
               '<c14:invertSolidFillFmt><c14:spPr><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>'
               '</c14:spPr></c14:invertSolidFillFmt></c:ext>'
               '<c:ext uri="{01234567-89AB-CDEF-0123-456789ABCDEF}"><x:unknown xmlns:x="urn:x"/></c:ext>'
               '</c:extLst></c:ser>' % C14)
        text = text.replace('</c:ser>', ext, 1)
        # The values: "abc" for the second, points out of range.
        text = re.sub(r'(<c:val>.*?<c:pt idx="1"><c:v>)[^<]*', r'\1abc', text, count=1, flags=re.S)
        text = text.replace('<c:pt idx="0"><c:v>Jan</c:v></c:pt><c:pt idx="1"><c:v>Feb</c:v></c:pt>',
                            '<c:pt idx="1"><c:v>Feb</c:v></c:pt><c:pt idx="0"><c:v>Jan</c:v></c:pt>'
                            '<c:pt idx="-1"><c:v>Neg</c:v></c:pt><c:pt idx="1048576"><c:v>Far</c:v></c:pt>', 1)
        text = text.replace('</c:chart>', '</c:chart><c:externalData r:id="rIdData"><c:autoUpdate val="0"/>'
                                          '</c:externalData>', 1)
        text = text.replace('</c:chartSpace>', '<c:userShapes r:id="rIdShapes"/></c:chartSpace>')
        if 'xmlns:r=' not in text:
            text = text.replace('<c:chartSpace ', '<c:chartSpace xmlns:r="http://schemas.openxmlformats.org/'
                                                  'officeDocument/2006/relationships" ', 1)
        data = text.encode('utf-8')
    elif item.filename == '[Content_Types].xml':
        data = data.replace(b'</Types>', b'<Default Extension="bin" ContentType="application/octet-stream"/>'
                                         b'<Override PartName="/xl/drawings/drawing9.xml" ContentType="application/'
                                         b'vnd.openxmlformats-officedocument.drawingml.chartshapes+xml"/></Types>')
    edited.writestr(item, data)
edited.writestr('xl/charts/_rels/chart1.xml.rels',
                '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rIdData" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                'package" Target="../embeddings/data.bin"/>'
                '<Relationship Id="rIdShapes" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                'relationships/chartUserShapes" Target="../drawings/drawing9.xml"/></Relationships>')
edited.writestr('xl/embeddings/data.bin', b'embedded data workbook')
edited.writestr('xl/drawings/drawing9.xml',
                '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<c:userShapes xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
                'xmlns:cdr="http://schemas.openxmlformats.org/drawingml/2006/chartDrawing" '
                'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">'
                '<cdr:relSizeAnchor><cdr:from><cdr:x>0.25</cdr:x><cdr:y>0.5</cdr:y></cdr:from>'
                '<cdr:to><cdr:x>0.75</cdr:x><cdr:y>1</cdr:y></cdr:to>'
                '<cdr:sp macro="" textlink=""><cdr:nvSpPr><cdr:cNvPr id="2" name="Note"/><cdr:cNvSpPr/></cdr:nvSpPr>'
                '<cdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></cdr:spPr></cdr:sp>'
                '</cdr:relSizeAnchor></c:userShapes>')
edited.close()
