#!/usr/bin/python3
"""Writes the workbooks of other programs that the interop test opens.

  namesdemo.xls       copied from python3-xlrd's documentation (an Excel file:
                      34 names with unions, intersections, memory-function
                      tokens, local names, and a cell with a label reference;
                      its licence is namesdemo.xls.LICENSE)
  sheet_local.xlsx    openpyxl: a reference 'My Data'!Local to a sheet-scoped
                      name beside a workbook name of the same text
  table_ref.xlsx      xlsxwriter: a table Sales and SUM(Sales[Qty])
  addin_lo.xls        LibreOffice's .xls of addin.xlsx (openpyxl): IFERROR,
                      SUMIFS, COUNTIFS, AVERAGEIF, AVERAGEIFS
  cached_s.xlsx       a formula whose cached text is written t="s" (by hand,
                      as gnumeric writes it)
  gnumeric_calls.xls  gnumeric: a fixed call of ERROR in BIFF8
  gnumeric_b5.xls     gnumeric: the same cells in BIFF5
  gnumeric_xlfn.xls   gnumeric: SUMIFS written through its "_xlfn." name
                      without its arguments, and IFERROR with them
  xlwt_formats.xls    xlwt: built-in number formats 5 to 8
  xlwt_palette.xls    xlwt: palette entry 0x1E changed to #4472C4, a fill of it
  xw_charts.xlsx      xlsxwriter: a table Sales on Data with structured
                      references on its own sheet and on another, an
                      embedded chart, a chart sheet between the two
                      worksheets and a name on the sheet after it
  cross_list.xlsx     openpyxl: a list validation on Sheet B1:B5 whose list is
                      on the sheet Lists
  error_text.xlsx     an error text of gnumeric's own (#BOGUS!), by hand
  lo_union.xlsx       LibreOffice's union operator: SUM((A2~A3)), by hand
  xw_structured.xlsx  xlsxwriter: a table Sales on Data whose columns the
                      data validations, conditional formats and array
                      formulas of Data and of Use name (#This Row among
                      them)
  op_palette.xlsx, xls_palette.xls, sr_calc_at_bare.xlsx, cs_only_visible.xlsx
                      copied as measured, not made here: openpyxl's and
                      xlwt's changed palette (entry 10 #4472C4, 32 #70AD47)
                      with fills and fonts of it and of the fixed red (index
                      2); xlsxwriter's calculated column [@Qty]*2, written
                      as [[#This Row],Qty]*2; two hidden worksheets beside
                      a chart sheet, the only visible sheet
  op_fixed.xlsx       openpyxl: a changed palette whose entries 8 to 15 differ
                      from the fixed colours, with fonts and fills of both
  xlwt_fixed.xls      xlwt: the same as an .xls
  xw_colors.xlsx      xlsxwriter: fonts and fills of RGB colours
  xw_bare_column.xlsx xlsxwriter: the bare column after #This Row in a cell,
                      a validation and a conditional format
  xw_all.xlsx         xlsxwriter: a picture, a text box, a comment, a table
                      and a chart on one sheet
  xlwt_sysbg.xls      xlwt: a solid fill whose pattern colour is the system
                      window background (65) over index 8
  op_theme_colors.xlsx
                      openpyxl: fonts and fills of theme colours (the
                      hyperlink, an accent, a tinted accent), of the fixed
                      red and white, and of colours no palette entry holds
  pal8_black.xlsx, sr_data_qq.xlsx, sr_lambda_called.xlsx, sr_dv_bare.xlsx,
  lo_chart_column.xls
                      copied as measured, not made here: openpyxl's palette
                      whose entry 8 is #112233 with the default (theme)
                      font, an FF000000 font and an index 8 font; a table
                      Sales with SUM(Sales[[#Data],Qty:Qty]), with a called
                      LAMBDA, and with a validation of the bare column after
                      #This Row; LibreOffice's column chart on a sheet
  near_white_57.xlsx, n60.xlsx, op_many_colours.xlsx, op_rgb_theme.xlsx,
  lambda_min.xlsx, badname_leftover.xlsx, xw_bad_name.xlsx, xls_sys_fills.xls,
  op_solid_nocolour.xlsx
                      copied as measured, not made here: 56 dark fonts and
                      one #F0F0F0; 60 colours; openpyxl's 90 fills; 56 RGB
                      colours beside the six fixed ones and theme colours;
                      a called LAMBDA alone; formulas of undefined names that
                      do not parse (=Undefined1+*2); xlsxwriter's name BadOne
                      of 1+*2; xlwt's fonts and solid patterns of the system
                      colours 64 to 81 and 0x7F; openpyxl's solid fill
                      without a colour element under white text
  op_undefined_name.xlsx
                      openpyxl: formulas of a name no file defines (=FOO+1)
  op_fill_forms.xlsx  openpyxl: solid fills of the automatic colour (with a
                      tint, over a red background), of the system colours 64
                      and 65, of a theme colour and of no colour; patterns
                      whose foreground or background is automatic or a
                      system colour
  xlwt_bitmap_sheets.xls
                      xlwt: bitmaps (insert_bitmap) on the first and the
                      third of three sheets, one scaled, with offsets
  xlwt_bitmaps.xls, sys_idx.xlsx
                      copied as measured, not made here: xlwt's six bitmaps
                      (insert_bitmap) on sheet Bmp; fonts, solid fills and
                      gray125 patterns of the indexes 8, 9, 64, 65, 78, 80
                      and 81 and of the automatic colour

Run from anywhere; needs python3-openpyxl, python3-xlsxwriter, python3-xlwt,
LibreOffice (soffice) and gnumeric (ssconvert)."""

import os
import shutil
import subprocess
import tempfile
import zipfile

import openpyxl
import xlsxwriter
import xlwt
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation

HERE = os.path.dirname(os.path.abspath(__file__))
NAMESDEMO = '/usr/share/doc/python3-xlrd/examples/namesdemo.xls'


def out(name):
    return os.path.join(HERE, name)


def sheet_local():
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = 'My Data'
    data['A1'] = 100
    other = wb.create_sheet('Other')
    other['A1'] = 5
    use = wb.create_sheet('Use')
    use['A1'] = "='My Data'!Local"
    use['A2'] = '=Local'
    use['A3'] = "='My Data'!Local*2"
    wb.defined_names.append(DefinedName('Local', localSheetId=0, attr_text="'My Data'!$A$1"))
    wb.defined_names.append(DefinedName('Local', attr_text='Other!$A$1'))
    wb.save(out('sheet_local.xlsx'))


def table_ref():
    wb = xlsxwriter.Workbook(out('table_ref.xlsx'))
    ws = wb.add_worksheet('Data')
    ws.add_table('A1:B4', {'name': 'Sales', 'columns': [{'header': 'Item'}, {'header': 'Qty'}],
                           'data': [['a', 1], ['b', 2], ['c', 4]]})
    ws.write_formula('D1', '=SUM(Sales[Qty])', None, 7)
    ws.write_formula('D2', '=COUNTA(Sales[[#Headers],[Item]:[Qty]])', None, 2)
    ws.write_formula('D3', '=SUM(Sales[])', None, 7)
    wb.close()


def addin_lo(work):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Calc'
    for r, (k, v) in enumerate([('a', 1), ('b', 2), ('a', 3), ('b', 4), ('a', 5)], start=1):
        ws.cell(r, 1, k)
        ws.cell(r, 2, v)
    ws['D1'] = '=IFERROR(1/0,"none")'
    ws['D2'] = '=SUMIFS(B1:B5,A1:A5,"a")'
    ws['D3'] = '=COUNTIFS(A1:A5,"b",B1:B5,">2")'
    ws['D4'] = '=AVERAGEIF(A1:A5,"a",B1:B5)'
    ws['D5'] = '=AVERAGEIFS(B1:B5,A1:A5,"a",B1:B5,">1")'
    ws['D6'] = '=IFERROR(B1*2,0)'
    src = os.path.join(work, 'addin_lo.xlsx')
    wb.save(src)
    subprocess.run(['soffice', '-env:UserInstallation=file://' + work + '/profile', '--headless',
                    '--convert-to', 'xls:MS Excel 97', '--outdir', work, src], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.copy(os.path.join(work, 'addin_lo.xls'), out('addin_lo.xls'))


CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                 'spreadsheetml.sheet.main+xml"/>'
                 '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
                 'officedocument.spreadsheetml.worksheet+xml"/>'
                 '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-'
                 'officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="xl/workbook.xml"/></Relationships>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
WORKBOOK_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                 '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                 'relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                 '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                 'relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
SHEET = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         '<row r="1"><c r="A1" t="s"><f>"a"&amp;"b"</f><v>0</v></c><c r="B1"><v>2</v></c></row>'
         '<row r="2"><c r="A2" t="s"><f>UPPER("xy")</f><v>1</v></c></row>'
         '</sheetData></worksheet>')
STRINGS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
           '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">'
           '<si><t>ab</t></si><si><t>XY</t></si></sst>')


def xlwt_palette():
    wb = xlwt.Workbook()
    wb.set_colour_RGB(0x1E, 0x44, 0x72, 0xC4)
    ws = wb.add_sheet('Fill')
    style = xlwt.easyxf('pattern: pattern solid, fore_colour 0x1E')
    ws.write(0, 0, 'blue', style)
    wb.save(out('xlwt_palette.xls'))


def xw_charts():
    wb = xlsxwriter.Workbook(out('xw_charts.xlsx'))
    data = wb.add_worksheet('Data')
    data.add_table('A1:B4', {'name': 'Sales', 'columns': [{'header': 'Item'}, {'header': 'Qty'}],
                             'data': [['a', 1], ['b', 2], ['c', 4]]})
    data.write_formula('D1', '=SUM(Sales[Qty])', None, 7)
    data.write_formula('D2', '=MAX(Sales[[#Headers],[Item]:[Qty]])', None, 0)
    embedded = wb.add_chart({'type': 'column'})
    embedded.add_series({'name': 'Qty', 'categories': '=Data!$A$2:$A$4', 'values': '=Data!$B$2:$B$4'})
    data.insert_chart('F2', embedded)
    sheet_chart = wb.add_chart({'type': 'line'})
    sheet_chart.add_series({'values': '=Data!$B$2:$B$4'})
    chart_sheet = wb.add_chartsheet('Chart1')
    chart_sheet.set_chart(sheet_chart)
    use = wb.add_worksheet('Use')
    use.write_formula('A1', '=SUM(Sales[Qty])*2', None, 14)
    use.write_formula('A2', '=COUNTA(Sales[Item])', None, 3)
    use.write('B1', 'after')
    wb.define_name('Doubled', '=Use!$A$1')
    wb.close()


def xw_structured():
    wb = xlsxwriter.Workbook(out('xw_structured.xlsx'))
    data = wb.add_worksheet('Data')
    data.add_table('A1:B4', {'name': 'Sales', 'columns': [{'header': 'Item'}, {'header': 'Qty'}],
                             'data': [['a', 1], ['b', 2], ['c', 4]]})
    red = wb.add_format({'bg_color': '#FFC7CE'})
    data.data_validation('D2:D4', {'validate': 'list', 'source': '=Sales[Item]'})
    data.data_validation('E2:E4', {'validate': 'custom', 'value': '=E2<=Sales[[#This Row],[Qty]]'})
    data.conditional_format('B2:B4', {'type': 'formula', 'criteria': '=B2>AVERAGE(Sales[Qty])', 'format': red})
    data.conditional_format('C2:C4', {'type': 'formula', 'criteria': '=Sales[[#This Row],[Qty]]>1', 'format': red})
    data.write_array_formula('G1:G1', '{=SUM(Sales[Qty]*Sales[Qty])}', None, 21)
    use = wb.add_worksheet('Use')
    use.write_column('A1', [1, 5, 9])
    use.data_validation('B1:B3', {'validate': 'list', 'source': '=Sales[Item]'})
    use.conditional_format('A1:A3', {'type': 'formula', 'criteria': '=A1>MAX(Sales[Qty])', 'format': red})
    use.conditional_format('A1:A3', {'type': 'cell', 'criteria': '==', 'value': 'Sales[[#Headers],[Qty]]',
                                     'format': red})
    use.write_array_formula('C1:C1', '{=SUM(Sales[Qty]*2)}', None, 14)
    wb.close()


def cross_list():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Sheet'
    lists = wb.create_sheet('Lists')
    for r, v in enumerate(['red', 'green', 'blue'], start=1):
        lists.cell(r, 1, v)
    dv = DataValidation(type='list', formula1='Lists!$A$1:$A$3')
    dv.add('B1:B5')
    ws.add_data_validation(dv)
    ws['B1'] = 'red'
    wb.save(out('cross_list.xlsx'))


def hand_xlsx(name, rows):
    strings = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
               '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="0" uniqueCount="0"/>')
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
             + rows + '</sheetData></worksheet>')
    with zipfile.ZipFile(out(name), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('_rels/.rels', RELS)
        z.writestr('xl/workbook.xml', WORKBOOK)
        z.writestr('xl/_rels/workbook.xml.rels', WORKBOOK_RELS)
        z.writestr('xl/worksheets/sheet1.xml', sheet)
        z.writestr('xl/sharedStrings.xml', strings)


def error_text():
    # gnumeric writes error texts of its own; the other readers take an
    # unknown one as #N/A.
    hand_xlsx('error_text.xlsx', '<row r="1"><c r="A1" t="e"><v>#BOGUS!</v></c><c r="B1"><v>3</v></c></row>'
                                 '<row r="2"><c r="A2" t="e"><f>1/0</f><v>#WEIRD</v></c></row>')


def lo_union():
    hand_xlsx('lo_union.xlsx', '<row r="1"><c r="A1"><f>SUM((A2~A3))</f><v>5</v></c></row>'
                               '<row r="2"><c r="A2"><v>2</v></c></row><row r="3"><c r="A3"><v>3</v></c></row>')


def cached_s():
    with zipfile.ZipFile(out('cached_s.xlsx'), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('_rels/.rels', RELS)
        z.writestr('xl/workbook.xml', WORKBOOK)
        z.writestr('xl/_rels/workbook.xml.rels', WORKBOOK_RELS)
        z.writestr('xl/worksheets/sheet1.xml', SHEET)
        z.writestr('xl/sharedStrings.xml', STRINGS)


GNUMERIC_BOOK = """<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
  <gnm:SheetNameIndex><gnm:SheetName>%(sheet)s</gnm:SheetName></gnm:SheetNameIndex>
  <gnm:Sheets>
    <gnm:Sheet>
      <gnm:Name>%(sheet)s</gnm:Name>
      <gnm:MaxCol>%(max_col)d</gnm:MaxCol>
      <gnm:MaxRow>%(max_row)d</gnm:MaxRow>
      <gnm:Cells>
%(cells)s
      </gnm:Cells>
    </gnm:Sheet>
  </gnm:Sheets>
</gnm:Workbook>
"""


def gnumeric_book(work, sheet, max_col, max_row, cells, targets):
    """Writes a gnumeric workbook of one sheet and converts it with
    ssconvert; cells are (row, col, value type or None, text), targets
    (file, exporter) pairs."""
    lines = []
    for row, col, value_type, text in cells:
        kind = '' if value_type is None else ' ValueType="%d"' % value_type
        lines.append('        <gnm:Cell Row="%d" Col="%d"%s>%s</gnm:Cell>' % (row, col, kind, text))
    source = os.path.join(work, sheet + '.gnumeric')
    with open(source, 'w') as f:
        f.write(GNUMERIC_BOOK % {'sheet': sheet, 'max_col': max_col, 'max_row': max_row, 'cells': '\n'.join(lines)})
    env = dict(os.environ, HOME=work)
    for target, exporter in targets:
        subprocess.run(['ssconvert', '-T', exporter, source, out(target)], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def gnumeric(work):
    # ERROR is written as a fixed call without its argument (the function
    # table of the format has it with a varying count).
    gnumeric_book(work, 'Calls', 1, 3,
                  [(0, 0, 40, '1'), (1, 0, 40, '2'), (1, 1, None, '=ERROR("x")'), (2, 1, None, '=A1+A2'),
                   (3, 1, None, '="a"&amp;"b"')],
                  [('gnumeric_calls.xls', 'Gnumeric_Excel:excel_biff8'),
                   ('gnumeric_b5.xls', 'Gnumeric_Excel:excel_biff7')])


def gnumeric_xlfn(work):
    gnumeric_book(work, 'F', 2, 1,
                  [(0, 0, 40, '1'), (1, 0, 40, '2'), (0, 1, 60, 'a'), (1, 1, 60, 'b'),
                   (0, 2, None, '=SUMIFS(A1:A2,B1:B2,"a")'), (1, 2, None, '=IFERROR(1/0,2)')],
                  [('gnumeric_xlfn.xls', 'Gnumeric_Excel:excel_biff8')])


def xlwt_formats():
    wb = xlwt.Workbook()
    ws = wb.add_sheet('Formats')
    for row, fmt in enumerate(['"$"#,##0_);("$"#,##0)', '"$"#,##0_);[Red]("$"#,##0)',
                               '"$"#,##0.00_);("$"#,##0.00)', '"$"#,##0.00_);[Red]("$"#,##0.00)', '0.00']):
        style = xlwt.XFStyle()
        style.num_format_str = fmt
        ws.write(row, 0, 1234.5678, style)
        ws.write(row, 1, -1234.5678, style)
    wb.save(out('xlwt_formats.xls'))


def op_palette(name, changes, fonts, fills):
    """An openpyxl workbook on sheet Pal with the palette changed at the
    given indexes; a cell per font and fill index, in that order."""
    from openpyxl.styles import Font, PatternFill
    from openpyxl.styles.colors import COLOR_INDEX, Color
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Pal'
    colors = list(COLOR_INDEX[:64])
    for index, rgb in changes.items():
        colors[index] = rgb
    wb._colors = colors
    row = 1
    for index in fills:
        ws.cell(row, 1, 'fill %02X' % index).fill = PatternFill('solid', fgColor=Color(indexed=index))
        row += 1
    for index in fonts:
        ws.cell(row, 1, 'font %02X' % index).font = Font(color=Color(indexed=index))
        row += 1
    wb.save(out(name))


def xlwt_palette_book(name, changes, fonts, fills):
    wb = xlwt.Workbook()
    for index, rgb in changes.items():
        value = int(rgb, 16)
        wb.set_colour_RGB(index, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)
    ws = wb.add_sheet('Pal')
    row = 0
    for index in fills:
        style = xlwt.easyxf('pattern: pattern solid, fore_colour %d' % index)
        ws.write(row, 0, 'fill %02X' % index, style)
        row += 1
    for index in fonts:
        ws.write(row, 0, 'font %02X' % index, xlwt.easyxf('font: colour %d' % index))
        row += 1
    wb.save(out(name))


# Entries 8 to 15 of the palette, the copies of the fixed colours by
# default, changed, so that a fixed index read through the palette shows.
FIXED_CHANGES = {8: '00112233', 9: '00445566', 10: '004472C4', 11: '00778899', 12: '00AABBCC', 13: '00DDEEFF',
                 14: '00123456', 15: '00654321'}
FIXED_FONTS = [0, 2, 3, 4, 7, 10, 12]
FIXED_FILLS = [1, 2, 5, 6, 9, 13]


def xw_colors():
    wb = xlsxwriter.Workbook(out('xw_colors.xlsx'))
    ws = wb.add_worksheet('Colors')
    for row, (font, fill) in enumerate([('#FF0000', '#4472C4'), ('#00B050', None), (None, '#FFFF00'),
                                        ('#7030A0', '#D9D9D9')]):
        spec = {}
        if font:
            spec['font_color'] = font
        if fill:
            spec.update({'bg_color': fill, 'pattern': 1})
        ws.write(row, 0, 'cell %d' % (row + 1), wb.add_format(spec))
    wb.close()


def xw_bare_column():
    wb = xlsxwriter.Workbook(out('xw_bare_column.xlsx'))
    ws = wb.add_worksheet('Data')
    ws.add_table('A1:C4', {'name': 'Sales', 'columns': [{'header': 'Item'}, {'header': 'Qty'},
                                                        {'header': 'Twice', 'formula': '=[@Qty]*2'}],
                           'data': [['a', 1], ['b', 2], ['c', 4]]})
    for row in range(1, 4):
        ws.write_formula(row, 4, '=Sales[[#This Row],Qty]+1')
    ws.data_validation('F2:F4', {'validate': 'custom', 'value': '=F2<=Sales[[#This Row],Qty]'})
    red = wb.add_format({'bg_color': '#FFC7CE'})
    ws.conditional_format('B2:B4', {'type': 'formula', 'criteria': '=Sales[[#This Row], Qty]>1', 'format': red})
    wb.close()


def png_pixel():
    """A PNG of one red pixel."""
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(b'\x00\xff\x00\x00')) + chunk(b'IEND', b''))


def xw_all(work):
    import io
    wb = xlsxwriter.Workbook(out('xw_all.xlsx'))
    ws = wb.add_worksheet('Data')
    ws.add_table('A1:B4', {'name': 'Sales', 'columns': [{'header': 'Item'}, {'header': 'Qty'}],
                           'data': [['a', 1], ['b', 2], ['c', 4]]})
    ws.insert_image('D2', 'pixel.png', {'image_data': io.BytesIO(png_pixel())})
    ws.insert_textbox('D6', 'A text box')
    ws.write_comment('A2', 'A comment')
    chart = wb.add_chart({'type': 'column'})
    chart.add_series({'values': '=Data!$B$2:$B$4'})
    ws.insert_chart('F2', chart)
    wb.close()


def xlwt_sysbg():
    wb = xlwt.Workbook()
    ws = wb.add_sheet('Sheet1')
    ws.write(0, 0, 'text on system-background fill',
             xlwt.easyxf('pattern: pattern solid, fore_colour 65, back_colour 8'))
    ws.write(1, 0, 'plain')
    wb.save(out('xlwt_sysbg.xls'))


def op_theme_colors():
    from openpyxl.styles import Font, PatternFill
    from openpyxl.styles.colors import Color
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Colors'
    cells = [('link', Font(color=Color(theme=10)), None),
             ('accent', Font(color=Color(theme=4)), None),
             ('tinted fill', None, Color(theme=5, tint=0.3999755851924192)),
             ('red', Font(color='FFFF0000'), None),
             ('white on black', Font(color='FFFFFFFF'), Color('FF000000')),
             ('none in palette', Font(color='FF123456'), Color('FFFEDCBA')),
             ('dark fill', Font(color=Color(theme=0)), Color(theme=1, tint=0.25))]
    for row, (text, font, fill) in enumerate(cells, start=1):
        cell = ws.cell(row, 1, text)
        if font:
            cell.font = font
        if fill:
            cell.fill = PatternFill('solid', fgColor=fill)
    wb.save(out('op_theme_colors.xlsx'))


def op_undefined_name():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'S'
    ws['A1'] = 2
    ws['A2'] = '=FOO+1'
    ws['A3'] = '=SUM(FOO,A1)'
    wb.save(out('op_undefined_name.xlsx'))


def op_fill_forms():
    from openpyxl.styles import PatternFill
    from openpyxl.styles.colors import Color
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Fills'
    auto = Color(auto=True)
    cases = [('solid auto', PatternFill('solid', fgColor=auto)),
             ('solid auto over red', PatternFill('solid', fgColor=auto, bgColor=Color('FFFF0000'))),
             ('solid auto tinted', PatternFill('solid', fgColor=Color(auto=True, tint=0.5))),
             ('solid red over auto', PatternFill('solid', fgColor=Color('FFFF0000'), bgColor=auto)),
             ('gray125 red over auto', PatternFill('gray125', fgColor=Color('FFFF0000'), bgColor=auto)),
             ('darkGrid auto over yellow', PatternFill('darkGrid', fgColor=auto, bgColor=Color('FFFFFF00'))),
             ('solid 64', PatternFill('solid', fgColor=Color(indexed=64))),
             ('solid 65', PatternFill('solid', fgColor=Color(indexed=65))),
             ('darkGrid 64 over 65', PatternFill('darkGrid', fgColor=Color(indexed=64), bgColor=Color(indexed=65))),
             ('solid theme 4', PatternFill('solid', fgColor=Color(theme=4))),
             ('solid no colour', PatternFill('solid')),
             ('darkGrid no colour', PatternFill('darkGrid'))]
    for row, (text, fill) in enumerate(cases, start=1):
        ws.cell(row, 1, text).fill = fill
    wb.save(out('op_fill_forms.xlsx'))


def bmp24(width, height, rgb):
    """A 24-bit Windows bitmap of one colour, as insert_bitmap takes it."""
    import struct
    row = bytes(rgb[::-1]) * width
    row += b'\0' * (-len(row) % 4)
    pixels = row * height
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + len(header) + len(pixels), 0, 0, 54) + header + pixels


def xlwt_bitmap_sheets(work):
    paths = []
    for n, (w, h, rgb) in enumerate([(40, 20, (255, 0, 0)), (17, 33, (0, 128, 255)), (64, 8, (20, 200, 20))]):
        paths.append(os.path.join(work, 'b%d.bmp' % n))
        with open(paths[-1], 'wb') as f:
            f.write(bmp24(w, h, rgb))
    wb = xlwt.Workbook()
    one = wb.add_sheet('One')
    one.write(0, 0, 'first')
    one.insert_bitmap(paths[0], 2, 1, 5, 3)
    wb.add_sheet('Empty').write(0, 0, 'no pictures')
    two = wb.add_sheet('Two')
    for r in range(12):
        two.write(r, 0, r * 1.5)
    two.insert_bitmap(paths[1], 1, 2)
    two.insert_bitmap(paths[2], 9, 4, 10, 2, 2.0, 1.5)
    wb.save(out('xlwt_bitmap_sheets.xls'))


def main():
    work = tempfile.mkdtemp()
    try:
        shutil.copy(NAMESDEMO, out('namesdemo.xls'))
        sheet_local()
        table_ref()
        addin_lo(work)
        cached_s()
        gnumeric(work)
        xlwt_formats()
        gnumeric_xlfn(work)
        xlwt_palette()
        xw_charts()
        cross_list()
        xw_structured()
        error_text()
        lo_union()
        op_palette('op_fixed.xlsx', FIXED_CHANGES, FIXED_FONTS, FIXED_FILLS)
        xlwt_palette_book('xlwt_fixed.xls', FIXED_CHANGES, FIXED_FONTS, FIXED_FILLS)
        xw_colors()
        xw_bare_column()
        xw_all(work)
        xlwt_sysbg()
        op_theme_colors()
        op_undefined_name()
        op_fill_forms()
        xlwt_bitmap_sheets(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
