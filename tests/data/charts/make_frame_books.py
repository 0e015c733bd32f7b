"""Workbooks with chart frames for the drawing writer's tests, made with
xlsxwriter into the folder given:

frames.xlsx  Sheet1 with data in A1:C4 and a clustered column chart of two
             series (B2:B4, C2:C4) anchored at E2; a chart sheet "Chart1"
             holding a line chart of B2:B4, zoomed to 80 % and fitted to
             the window. The column chart carries a drawing of two user
             shapes: a rectangle, and a chart frame (which no reader takes
             on a chart, so the anchor holds no shape).
"""
import os
import sys

import xlsxwriter


def frames(path):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('Sheet1')
    ws.write_row('A1', ['', 'Alpha', 'Beta'])
    for i, row in enumerate([['x', 1, 4], ['y', 2, 5], ['z', 3, 6]]):
        ws.write_row(1 + i, 0, row)
    column = wb.add_chart({'type': 'column'})
    for col in 'BC':
        column.add_series({'name': '=Sheet1!$%s$1' % col, 'categories': '=Sheet1!$A$2:$A$4',
                           'values': '=Sheet1!$%s$2:$%s$4' % (col, col)})
    ws.insert_chart('E2', column)
    sheet = wb.add_chartsheet('Chart1')
    line = wb.add_chart({'type': 'line'})
    line.add_series({'name': 'Line', 'values': '=Sheet1!$B$2:$B$4'})
    sheet.set_chart(line)
    sheet.set_zoom(80)
    wb.close()
    # xlsxwriter has no switch for zoomToFit (set on the chart sheet's view)
    # nor for user shapes (a drawing of the column chart).
    import zipfile
    tmp = path + '.tmp'
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(tmp, 'w', zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == 'xl/chartsheets/sheet1.xml':
                data = data.replace(b'<sheetView ', b'<sheetView zoomToFit="1" ', 1)
            elif item.filename == 'xl/charts/chart1.xml':
                data = data.replace(b'</c:chartSpace>', b'<c:userShapes r:id="rIdShapes"/></c:chartSpace>', 1)
                if b'xmlns:r=' not in data:
                    data = data.replace(b'<c:chartSpace ', b'<c:chartSpace xmlns:r="http://schemas.openxmlformats.org/'
                                                           b'officeDocument/2006/relationships" ', 1)
            elif item.filename == '[Content_Types].xml':
                data = data.replace(b'</Types>', b'<Override PartName="/xl/drawings/shapes1.xml" ContentType="'
                                                 b'application/vnd.openxmlformats-officedocument.drawingml.'
                                                 b'chartshapes+xml"/></Types>')
            dst.writestr(item, data)
        dst.writestr('xl/charts/_rels/chart1.xml.rels',
                     '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                     '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                     '<Relationship Id="rIdShapes" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                     'relationships/chartUserShapes" Target="../drawings/shapes1.xml"/></Relationships>')
        dst.writestr('xl/drawings/shapes1.xml',
                     '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                     '<c:userShapes xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
                     'xmlns:cdr="http://schemas.openxmlformats.org/drawingml/2006/chartDrawing" '
                     'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
                     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                     '<cdr:relSizeAnchor><cdr:from><cdr:x>0.25</cdr:x><cdr:y>0.5</cdr:y></cdr:from>'
                     '<cdr:to><cdr:x>0.75</cdr:x><cdr:y>1</cdr:y></cdr:to>'
                     '<cdr:sp macro="" textlink=""><cdr:nvSpPr><cdr:cNvPr id="2" name="Note"/><cdr:cNvSpPr/>'
                     '</cdr:nvSpPr><cdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></cdr:spPr></cdr:sp>'
                     '</cdr:relSizeAnchor>'
                     '<cdr:relSizeAnchor><cdr:from><cdr:x>0.1</cdr:x><cdr:y>0.1</cdr:y></cdr:from>'
                     '<cdr:to><cdr:x>0.2</cdr:x><cdr:y>0.2</cdr:y></cdr:to>'
                     '<cdr:graphicFrame macro=""><cdr:nvGraphicFramePr><cdr:cNvPr id="3" name="Inner"/>'
                     '<cdr:cNvGraphicFramePr/></cdr:nvGraphicFramePr><cdr:xfrm><a:off x="0" y="0"/>'
                     '<a:ext cx="0" cy="0"/></cdr:xfrm><a:graphic><a:graphicData '
                     'uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart r:id="rIdNone"/>'
                     '</a:graphicData></a:graphic></cdr:graphicFrame></cdr:relSizeAnchor></c:userShapes>')
    os.replace(tmp, path)


if __name__ == '__main__':
    frames(os.path.join(sys.argv[1], 'frames.xlsx'))
