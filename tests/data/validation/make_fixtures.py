#!/usr/bin/python3
"""Makes the data validation fixtures.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_fixtures.py

One source workbook (openpyxl) with a list, a whole number between two
limits, a decimal, a date, a custom formula and a text length rule, with
prompts and error texts, written by LibreOffice twice:

  lo_validation.xls     as Excel 97 (the DVAL and DV records we read)
  lo_validation.xlsx    as Excel 2007 XML (the rules openpyxl reads)
"""

import os
import shutil
import subprocess
import tempfile

from openpyxl import Workbook
from openpyxl.worksheet.datavalidation import DataValidation

HERE = os.path.dirname(os.path.abspath(__file__))


def source():
    wb = Workbook()
    ws = wb.active
    ws.title = 'Rules'
    for row in range(1, 12):
        ws.cell(row=row, column=8, value=row)
    rules = [
        (DataValidation(type='list', formula1='"red,green,blue"', allow_blank=True, showInputMessage=True,
                        promptTitle='Colour', prompt='Pick a colour', showErrorMessage=True,
                        errorTitle='Not a colour', error='Only red, green or blue'), 'A1:A10'),
        (DataValidation(type='whole', operator='between', formula1='1', formula2='10', showErrorMessage=True,
                        errorTitle='Out of range', error='A whole number from 1 to 10', errorStyle='stop'),
         'B1:B10 D4'),
        (DataValidation(type='decimal', operator='greaterThan', formula1='2.5', showInputMessage=True,
                        promptTitle='Amount', prompt='More than 2.5', showErrorMessage=True,
                        errorStyle='warning', errorTitle='Small', error='Too small'), 'C1:C5'),
        (DataValidation(type='date', operator='between', formula1='DATE(2020,1,1)', formula2='DATE(2020,12,31)',
                        showErrorMessage=True, errorStyle='information', error='A day of 2020'), 'E2:E8'),
        (DataValidation(type='custom', formula1='MOD(F1,2)=0', showErrorMessage=True, error='Even numbers only'),
         'F1:F20'),
        (DataValidation(type='textLength', operator='lessThanOrEqual', formula1='5', allow_blank=True,
                        showErrorMessage=True, error='Five characters at most'), 'G1:G3'),
        (DataValidation(type='list', formula1='$H$1:$H$5', showErrorMessage=True), 'I1:I4'),
    ]
    for rule, cells in rules:
        ws.add_data_validation(rule)
        rule.add(cells) if ' ' not in cells else [rule.add(c) for c in cells.split()]
    return wb


def convert(source_path, work, filter_name, extension):
    subprocess.run(
        ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless', '--norestore',
         '--convert-to', extension + ':' + filter_name, source_path, '--outdir', os.path.join(work, extension)],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    return os.path.join(work, extension, 'validation.' + extension)


def main():
    work = tempfile.mkdtemp()
    try:
        path = os.path.join(work, 'validation.ods')
        wb_path = os.path.join(work, 'source.xlsx')
        source().save(wb_path)
        # LibreOffice's own copy of the source first, so both files come from one document.
        subprocess.run(
            ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless', '--norestore',
             '--convert-to', 'ods', wb_path, '--outdir', work],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        os.rename(os.path.join(work, 'source.ods'), path)
        shutil.copy(convert(path, work, 'MS Excel 97', 'xls'), os.path.join(HERE, 'lo_validation.xls'))
        shutil.copy(convert(path, work, 'Calc MS Excel 2007 XML', 'xlsx'), os.path.join(HERE, 'lo_validation.xlsx'))
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
