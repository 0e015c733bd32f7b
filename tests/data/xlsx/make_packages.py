#!/usr/bin/python3
"""Writes the hand-made .xlsx packages of the reading tests into this folder
(or the folder given), with Python's zipfile:

    /usr/bin/python3 make_packages.py [FOLDER]

forms.xlsx: a shared formula group whose dependent cells carry text of their
own, a data table, t="d" and t="str" cells without formula, rows and cells
without r, a defined name whose formula does not parse, a macro sheet with a
macrosheet root and one with a root of the Office 2006 Excel namespace.
strict.xlsx: the same kind of workbook in the strict namespaces.
rows.xlsx: row heights, formats, hidden and outline rows, a repeated row, an indexed palette,
and a sheet whose relationship id is empty.
template.xltm: a main part with the macro-enabled template content type.
bad_sst_index.xlsx: a cell naming the string at the index equal to the count.
huge_array.xlsx: an array formula over the whole sheet.
missing_part.xlsx: a sheet relationship whose part is not in the package.
dtd.xlsx: a workbook part with a document type declaration.
table_styles.xlsx: two custom table styles over differential formats, with an element of an unknown
type, a repeated type, one without dxfId, a stripe size and a style that is not for pivot tables.
"""

import os
import sys
import zipfile

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships'
STRICT_MAIN = 'http://purl.oclc.org/ooxml/spreadsheetml/main'
STRICT_REL = 'http://purl.oclc.org/ooxml/officeDocument/relationships'
X2006 = 'http://schemas.microsoft.com/office/excel/2006/main'
WORKBOOK_CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml'
MACRO_TEMPLATE_CT = 'application/vnd.ms-excel.template.macroEnabled.main+xml'
SHEET_CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml'
MACROSHEET_CT = 'application/vnd.ms-excel.macrosheet+xml'


def package(path, sheets, workbook_extra='', main_ct=WORKBOOK_CT, strict=False, shared=None,
            drop_parts=(), workbook_head='', styles=None, sheets_extra=''):
    main = STRICT_MAIN if strict else MAIN
    rel = STRICT_REL if strict else REL
    office_doc = (STRICT_REL if strict else REL) + '/officeDocument'
    types = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>',
             '<Override PartName="/xl/workbook.xml" ContentType="%s"/>' % main_ct]
    book_rels = ['<Relationships xmlns="%s">' % PKG_REL]
    sheet_entries = []
    parts = {}
    for i, (name, root, body) in enumerate(sheets, 1):
        part = 'xl/worksheets/sheet%d.xml' % i
        ct = MACROSHEET_CT if 'macrosheet' in root else SHEET_CT
        types.append('<Override PartName="/%s" ContentType="%s"/>' % (part, ct))
        kind = 'xlMacrosheet' if 'macrosheet' in root else 'worksheet'
        book_rels.append('<Relationship Id="rId%d" Type="%s/%s" Target="worksheets/sheet%d.xml"/>'
                         % (i, rel, kind, i))
        sheet_entries.append('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (name, i, i))
        parts[part] = '<?xml version="1.0" encoding="UTF-8"?>\n' + root.format(main=main, x2006=X2006, body=body)
    if shared is not None:
        types.append('<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                     'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>')
        book_rels.append('<Relationship Id="rIdS" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % rel)
        parts['xl/sharedStrings.xml'] = ('<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>'
                                         % (main, len(shared), len(shared),
                                            ''.join('<si><t>%s</t></si>' % s for s in shared)))
    if styles is not None:
        types.append('<Override PartName="/xl/styles.xml" ContentType="application/'
                     'vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>')
        book_rels.append('<Relationship Id="rIdT" Type="%s/styles" Target="styles.xml"/>' % rel)
        parts['xl/styles.xml'] = '<styleSheet xmlns="%s">%s</styleSheet>' % (main, styles)
    types.append('</Types>')
    book_rels.append('</Relationships>')
    parts['[Content_Types].xml'] = ''.join(types)
    parts['_rels/.rels'] = ('<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s" '
                            'Target="xl/workbook.xml"/></Relationships>' % (PKG_REL, office_doc))
    parts['xl/_rels/workbook.xml.rels'] = ''.join(book_rels)
    parts['xl/workbook.xml'] = ('<?xml version="1.0" encoding="UTF-8"?>\n%s<workbook xmlns="%s" xmlns:r="%s">'
                                '<sheets>%s%s</sheets>%s</workbook>'
                                % (workbook_head, main, rel, ''.join(sheet_entries), sheets_extra,
                                   workbook_extra))
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            if name not in drop_parts:
                z.writestr(name, text.encode('utf-8'))


WORKSHEET = '<worksheet xmlns="{main}" xmlns:r="%s">{body}</worksheet>' % REL
MACROSHEET = '<xm:macrosheet xmlns="{main}" xmlns:xm="{x2006}">{body}</xm:macrosheet>'
X2006_ROOT = '<xm:worksheet xmlns="{main}" xmlns:xm="{x2006}">{body}</xm:worksheet>'

FORMS = ('<sheetData>'
         # Shared formula B1:B3 over A1:A3; B2 and B3 carry text of their own that must be ignored.
         '<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*10</f><v>10</v></c>'
         '<c r="C1" t="d"><v>2024-03-01T12:00:00</v></c><c r="D1" t="str"><v>plain text</v></c></row>'
         '<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0">A1*999</f><v>20</v></c>'
         '<c r="C2" t="d"><v>06:00:00</v></c></row>'
         '<row r="3"><c r="A3"><v>3</v></c><c r="B3"><f t="shared" si="0">A1*999</f><v>30</v></c></row>'
         # Rows and cells without r: the row after 3, cells from column A.
         '<row><c><v>41</v></c><c><v>42</v></c><c r="E4"><v>45</v></c><c><v>46</v></c></row>'
         # A data table over E6:E7 with row input A1.
         '<row r="6"><c r="D6"><v>1</v></c><c r="E6"><f t="dataTable" ref="E6:E7" dt2D="0" dtr="0" r1="A1"/>'
         '<v>10</v></c></row>'
         '<row r="7"><c r="D7"><v>2</v></c><c r="E7"><v>20</v></c></row>'
         '</sheetData><mergeCells count="1"><mergeCell ref="G1:H2"/></mergeCells>')
NAMES = ('<definedNames><definedName name="Good">10*2</definedName>'
         '<definedName name="Broken">SUM(((</definedName>'
         '<definedName name="_xlnm.Print_Area" localSheetId="0">Forms!$A$1:$B$3</definedName></definedNames>')
ROWS = ('<sheetData><row r="2" ht="20.25" customHeight="1"><c r="A2"><v>1</v></c></row>'
        '<row r="3" ht="500" customHeight="1" s="1"><c r="A3"><v>2</v></c></row>'
        '<row r="4" customFormat="1" s="1" hidden="1" outlineLevel="2"><c r="A4" s="1"><v>3</v></c></row>'
        '<row r="4" ht="30" customHeight="1"/></sheetData>')
STYLES = ('<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
          '<fills count="2"><fill><patternFill patternType="none"/></fill>'
          '<fill><patternFill patternType="gray125"/></fill></fills>'
          '<borders count="1"><border/></borders>'
          '<cellStyleXfs count="1"><xf/></cellStyleXfs>'
          '<cellXfs count="2"><xf/><xf fontId="0" fillId="0" applyFont="1"><alignment wrapText="1"/></xf></cellXfs>'
          '<colors><indexedColors>' + ''.join('<rgbColor rgb="FF%06X"/>' % (i * 0x010203) for i in range(64)) +
          '</indexedColors></colors>')
TABLE_STYLES = (STYLES.split('<colors>')[0] +
                '<dxfs count="3"><dxf><font><b/></font></dxf>'
                '<dxf><fill><patternFill><bgColor rgb="FFFFC000"/></patternFill></fill></dxf>'
                '<dxf><border><bottom style="thin"/></border></dxf></dxfs>'
                '<tableStyles count="2" defaultTableStyle="Banded" defaultPivotStyle="PivotStyleLight16">'
                '<tableStyle name="Banded" pivot="0" count="6">'
                '<tableStyleElement type="wholeTable" dxfId="2"/>'
                '<tableStyleElement type="headerRow" dxfId="0"/>'
                '<tableStyleElement type="firstRowStripe" size="2" dxfId="1"/>'
                '<tableStyleElement type="headerRow" dxfId="1"/>'
                '<tableStyleElement type="noSuchType" dxfId="1"/>'
                '<tableStyleElement type="totalRow"/></tableStyle>'
                '<tableStyle name="Plain" count="1"><tableStyleElement type="lastColumn" dxfId="0"/></tableStyle>'
                '</tableStyles>')
MACRO_BODY = '<sheetData><row r="1"><c r="A1"><v>7</v></c></row></sheetData>'


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    join = lambda name: os.path.join(folder, name)
    package(join('forms.xlsx'), [('Forms', WORKSHEET, FORMS), ('Macro1', MACROSHEET, MACRO_BODY),
                                 ('Macro2', X2006_ROOT, MACRO_BODY)], NAMES)
    package(join('strict.xlsx'), [('Strict', WORKSHEET.replace(REL, STRICT_REL), FORMS)], strict=True)
    package(join('rows.xlsx'), [('Rows', WORKSHEET, ROWS)], styles=STYLES,
            sheets_extra='<sheet name="NoPart" sheetId="9" r:id=""/>')
    package(join('table_styles.xlsx'), [('Sheet1', WORKSHEET, MACRO_BODY)], styles=TABLE_STYLES)
    package(join('template.xltm'), [('Sheet1', WORKSHEET, MACRO_BODY)], main_ct=MACRO_TEMPLATE_CT)
    package(join('bad_sst_index.xlsx'),
            [('Sheet1', WORKSHEET, '<sheetData><row r="1"><c r="A1" t="s"><v>2</v></c></row></sheetData>')],
            shared=['zero', 'one'])
    package(join('huge_array.xlsx'),
            [('Sheet1', WORKSHEET, '<sheetData><row r="1"><c r="A1"><f t="array" ref="A1:XFD1048576">1</f>'
                                   '</c></row></sheetData>')])
    package(join('missing_part.xlsx'), [('Sheet1', WORKSHEET, MACRO_BODY)], drop_parts=('xl/worksheets/sheet1.xml',))
    package(join('dtd.xlsx'), [('Sheet1', WORKSHEET, MACRO_BODY)],
            workbook_head='<!DOCTYPE workbook [<!ENTITY x "y">]>')


if __name__ == '__main__':
    main()
