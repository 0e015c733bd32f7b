#!/usr/bin/python3
"""Writes extensions.xlsx into the folder given: an openpyxl workbook of two
sheets ("Data", "Other") whose first sheet part gets, through zipfile, an
extension list as a spreadsheet program of the Office 2010 generation writes
it:

- x14 conditional formats: a data bar whose main rule names its x14 twin
  (border, gradient off, negative colours, axis), a 3Stars icon set, an
  expression on another sheet, a text rule whose operand is a cell, and a
  colour scale that the main form could hold as well;
- sparkline groups (the sparkline extension);
- a slicer list naming a slicer part by relationship id (the part is not in
  the package: a reader that keeps nothing of it is right);
- an extension of an unknown kind with content of its own namespace;

and whose workbook part gets an extension list inside its workbookView and one of
its own.
A copy is committed, a seed of the xlsx_workbook fuzz target."""

import os
import sys
import zipfile

import openpyxl

X14 = 'http://schemas.microsoft.com/office/spreadsheetml/2009/9/main'
XM = 'http://schemas.microsoft.com/office/excel/2006/main'

BAR_ID = '{6B3F2D1A-0C4E-4A55-9E21-7D0C5B1A0001}'

# An extension of the workbook part that no reader knows: kept as it stands.
WORKBOOK_EXT = ('<extLst><ext uri="{D2C3A1B0-5E4F-4A3B-9C8D-7E6F5A4B3C2D}" xmlns:xyz="urn:example:kept">'
                '<xyz:kept a="1">text</xyz:kept></ext></extLst>')

MAIN_CF = (
    '<conditionalFormatting sqref="B2:B9"><cfRule type="dataBar" priority="1"><dataBar>'
    '<cfvo type="min"/><cfvo type="max"/><color rgb="FF638EC6"/></dataBar>'
    '<extLst><ext uri="{B025F937-C7B1-47D3-B67F-A62EFF666E3E}" xmlns:x14="' + X14 + '">'
    '<x14:id>' + BAR_ID + '</x14:id></ext></extLst></cfRule></conditionalFormatting>')

EXT_LIST = (
    '<extLst>'
    '<ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}" xmlns:x14="' + X14 + '"><x14:conditionalFormattings>'
    '<x14:conditionalFormatting xmlns:xm="' + XM + '">'
    '<x14:cfRule type="dataBar" id="' + BAR_ID + '">'
    '<x14:dataBar minLength="0" maxLength="100" border="1" gradient="0" negativeBarBorderColorSameAsPositive="0">'
    '<x14:cfvo type="autoMin"/><x14:cfvo type="autoMax"/><x14:borderColor rgb="FF638EC6"/>'
    '<x14:negativeFillColor rgb="FFFF0000"/><x14:negativeBorderColor rgb="FFFF0000"/>'
    '<x14:axisColor rgb="FF000000"/></x14:dataBar></x14:cfRule>'
    '<xm:sqref>B2:B9</xm:sqref></x14:conditionalFormatting>'
    '<x14:conditionalFormatting xmlns:xm="' + XM + '">'
    '<x14:cfRule type="iconSet" priority="2" id="{6B3F2D1A-0C4E-4A55-9E21-7D0C5B1A0002}">'
    '<x14:iconSet iconSet="3Stars"><x14:cfvo type="percent"><xm:f>0</xm:f></x14:cfvo>'
    '<x14:cfvo type="percent"><xm:f>33</xm:f></x14:cfvo><x14:cfvo type="percent"><xm:f>67</xm:f></x14:cfvo>'
    '</x14:iconSet></x14:cfRule><xm:sqref>C2:C9</xm:sqref></x14:conditionalFormatting>'
    '<x14:conditionalFormatting xmlns:xm="' + XM + '">'
    '<x14:cfRule type="expression" priority="3" id="{6B3F2D1A-0C4E-4A55-9E21-7D0C5B1A0003}">'
    '<xm:f>D2&gt;Other!$A$1</xm:f><x14:dxf><font><b/><color rgb="FF9C0006"/></font></x14:dxf></x14:cfRule>'
    '<xm:sqref>D2:D9</xm:sqref></x14:conditionalFormatting>'
    '<x14:conditionalFormatting xmlns:xm="' + XM + '">'
    '<x14:cfRule type="containsText" priority="4" operator="containsText" '
    'id="{6B3F2D1A-0C4E-4A55-9E21-7D0C5B1A0004}"><xm:f>NOT(ISERROR(SEARCH($F$1,E2)))</xm:f><xm:f>$F$1</xm:f>'
    '<x14:dxf><fill><patternFill><bgColor rgb="FFFFEB9C"/></patternFill></fill></x14:dxf></x14:cfRule>'
    '<xm:sqref>E2:E9</xm:sqref></x14:conditionalFormatting>'
    '<x14:conditionalFormatting xmlns:xm="' + XM + '">'
    '<x14:cfRule type="colorScale" priority="5" id="{6B3F2D1A-0C4E-4A55-9E21-7D0C5B1A0005}">'
    '<x14:colorScale><x14:cfvo type="min"/><x14:cfvo type="max"/>'
    '<x14:color rgb="FFF8696B"/><x14:color rgb="FF63BE7B"/></x14:colorScale></x14:cfRule>'
    '<xm:sqref>G2:G9</xm:sqref></x14:conditionalFormatting>'
    '</x14:conditionalFormattings></ext>'
    '<ext uri="{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}" '
    'xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main">'
    '<x14:slicerList xmlns:x14="' + X14 + '" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x14:slicer r:id="rId9"/>'
    '</x14:slicerList></ext>'
    '<ext uri="{05C60535-1F16-4FD2-B633-F4F36F0B64E0}" xmlns:x14="' + X14 + '">'
    '<x14:sparklineGroups xmlns:xm="' + XM + '">'
    '<x14:sparklineGroup displayEmptyCellsAs="gap" markers="1">'
    '<x14:colorSeries rgb="FF376092"/><x14:colorNegative rgb="FFD00000"/><x14:colorAxis rgb="FF000000"/>'
    '<x14:colorMarkers rgb="FFD00000"/><x14:colorFirst rgb="FFD00000"/><x14:colorLast rgb="FFD00000"/>'
    '<x14:colorHigh rgb="FFD00000"/><x14:colorLow rgb="FFD00000"/>'
    '<x14:sparklines><x14:sparkline><xm:f>Data!B2:G2</xm:f><xm:sqref>H2</xm:sqref></x14:sparkline>'
    '<x14:sparkline><xm:f>Data!B3:G3</xm:f><xm:sqref>H3</xm:sqref></x14:sparkline></x14:sparklines>'
    '</x14:sparklineGroup></x14:sparklineGroups></ext>'
    '<ext uri="{D2C1A7F0-5E3B-4C9A-8F6D-0A1B2C3D4E5F}" xmlns:dvx="urn:dravix:test:extension">'
    '<dvx:note kind="kept">An item no reader here knows &amp; keeps</dvx:note></ext>'
    '</extLst>')

VIEW_EXT = ('<extLst><ext uri="{7C1A9B2E-3D4F-4E5A-8B6C-9D0E1F2A3B4C}" xmlns:dvx="urn:dravix:test:extension">'
            '<dvx:view zoom="lots"/></ext></extLst>')


def main():
    folder = sys.argv[1]
    book = openpyxl.Workbook()
    data = book.active
    data.title = 'Data'
    for r in range(2, 10):
        for c in range(2, 8):
            data.cell(r, c, (r * 7 + c * 3) % 11 - 3)
    data['E2'] = 'apple'
    data['E3'] = 'pear'
    data['F1'] = 'app'
    book.create_sheet('Other')['A1'] = 2
    path = os.path.join(folder, 'extensions.xlsx')
    book.save(path)
    with zipfile.ZipFile(path) as source:
        items = [(info, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as target:
        for info, content in items:
            if info.filename == 'xl/worksheets/sheet1.xml':
                text = content.decode()
                # The main rule goes after the cells (and the page margins
                # openpyxl writes), the list at the end of the sheet.
                text = text.replace('<pageMargins', MAIN_CF + '<pageMargins', 1)
                text = text.replace('</worksheet>', EXT_LIST + '</worksheet>')
                content = text.encode()
            elif info.filename == 'xl/workbook.xml':
                text = content.decode()
                start = text.index('<workbookView')
                end = text.index('/>', start)
                text = text[:end] + '>' + VIEW_EXT + '</workbookView>' + text[end + 2:]
                text = text.replace('</workbook>', WORKBOOK_EXT + '</workbook>')
                content = text.encode()
            target.writestr(info, content)


if __name__ == '__main__':
    main()
