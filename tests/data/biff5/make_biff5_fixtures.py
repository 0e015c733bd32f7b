#!/usr/bin/python3
"""Makes the BIFF5/BIFF7 fixtures of the Excel 95 loader tests.

Run by hand (tests never run LibreOffice or gnumeric):  /usr/bin/python3 make_biff5_fixtures.py

One source workbook (written here with openpyxl) with sheets "Prices", "Цены"
and a hidden one: Latin-1 and Cyrillic texts, numbers, dates, number formats,
formulas with 3-D references and IF, a global and a sheet-local name, notes
on both first sheets, a bold italic font, merged cells, a column width, a row
height, frozen panes, header and footer. From it:

  gnumeric_biff7.xls gnumeric's ssconvert, Gnumeric_Excel:excel_biff7 (it
                     writes code page 1252, so the Cyrillic texts arrive as
                     question marks, as xlrd reads them too)
  lo_source.xlsx     LibreOffice's .xlsx of the same source: the formula texts
                     the tests expect are read from it with openpyxl
"""

import datetime
import os
import shutil
import subprocess
import tempfile

from openpyxl import Workbook
from openpyxl.comments import Comment
from openpyxl.styles import Font
from openpyxl.workbook.defined_name import DefinedName

HERE = os.path.dirname(os.path.abspath(__file__))


def source(path):
    wb = Workbook()
    ws = wb.active
    ws.title = 'Prices'
    ws['A1'] = 'Grüße à Zürich'
    ws['B1'] = 'Привет, мир'
    ws['A2'] = 12.5
    ws['A3'] = -3
    ws['A4'] = 1234567.891
    ws['A4'].number_format = '#,##0.00'
    ws['A5'] = 0.25
    ws['A5'].number_format = '0.0%'
    ws['A6'] = datetime.date(1995, 8, 24)
    ws['A6'].number_format = 'YYYY-MM-DD'
    ws['B2'] = '=A2*2+A3'
    ws['B3'] = '=IF(A2>10,"big","small")'
    ws['B4'] = "=SUM('Цены'!A1:A3)"
    ws['B5'] = "='Цены'!B1&\" €\""
    ws['B6'] = '=IF(A3<0,-A3,A3)'
    ws['C1'] = 'Größe'
    ws['C1'].comment = Comment('Hinweis: Größe', 'Dravix')
    ws['C2'] = '=Total*2'
    ws['D1'] = 'fett'
    ws['D1'].font = Font(bold=True, italic=True, size=14, name='Courier New')
    ws.merge_cells('D2:E3')
    ws.column_dimensions['A'].width = 20
    ws.row_dimensions[4].height = 30
    ws.freeze_panes = 'A2'
    ws.oddHeader.center.text = 'Kopf'
    ws.oddFooter.right.text = 'Fuß'
    ws2 = wb.create_sheet('Цены')
    ws2['A1'] = 1
    ws2['A2'] = 2.5
    ws2['A3'] = 4
    ws2['B1'] = 'Рубль'
    ws2['B2'] = '=Prices!A2+A1'
    ws2['B3'] = '=IF(Prices!A3>0,Prices!A4,SUM(A1:A3))'
    ws2['B1'].comment = Comment('Заметка', 'Dravix')
    ws2['C1'] = datetime.datetime(2001, 2, 3, 4, 5, 6)
    ws2['C1'].number_format = 'DD.MM.YYYY HH:MM'
    hidden = wb.create_sheet('Hidden')
    hidden['A1'] = 'versteckt'
    hidden.sheet_state = 'hidden'
    wb.defined_names.append(DefinedName('Total', attr_text="'Цены'!$A$1:$A$3"))
    wb.defined_names.append(DefinedName('Local', attr_text="'Цены'!$B$1", localSheetId=1))
    wb.save(path)


def soffice(work, filt, src):
    subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless',
                    '--norestore', '--convert-to', filt, src, '--outdir', os.path.join(work, 'out')],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)


def main():
    work = tempfile.mkdtemp()
    try:
        src = os.path.join(work, 'source.xlsx')
        source(src)
        # The LibreOffice on this machine no longer stores "MS Excel 95"
        # (the filter fails with an I/O parameter error), so gnumeric's
        # exporter is the one BIFF5/BIFF7 writer.
        soffice(work, 'xlsx:Calc MS Excel 2007 XML', src)
        shutil.copy(os.path.join(work, 'out', 'source.xlsx'), os.path.join(HERE, 'lo_source.xlsx'))
        subprocess.run(['ssconvert', '--export-type=Gnumeric_Excel:excel_biff7', src,
                        os.path.join(HERE, 'gnumeric_biff7.xls')], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
