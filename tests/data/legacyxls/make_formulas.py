#!/usr/bin/python3
"""Makes the formula fixtures of the older engine's formula codec.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_formulas.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

  lo_formulas.xls     LibreOffice's .xls of a workbook that openpyxl wrote:
                      on sheet "Main", column A from row 1, the formula
                      shapes of FORMULAS; the sheets Data, O'Brien,
                      My Sheet, Jan, Feb and Mar that they refer to.
  xlwt_formulas.xls   the shapes xlwt can compile, written by xlwt on a
                      sheet "Main" with the same other sheets.
  formulas.json       for each of the two files, {"ROW": text} of every
                      formula of sheet Main (0-based row): LibreOffice's
                      own text of the file, read by openpyxl from the
                      .xlsx LibreOffice saves of it.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import convert_to_xls  # noqa: E402

SHEETS = ['Main', 'Data', "O'Brien", 'My Sheet', 'Jan', 'Feb', 'Mar']

FORMULAS = [
    # operators and precedence
    '1+2*3', '(1+2)*3', '1-2-3', '2^3^2', '-2^2', '-(1+2)', '+5', '50%', 'B1%*2', '1/4+B1/C1',
    '"a"&"b"&B1', 'B1<C1', 'B1<=C1', 'B1=C1', 'B1>=C1', 'B1>C1', 'B1<>C1', '(B1+C1)*(D1-E1)/2',
    'B1*-C1', '1+2&3',
    # constants
    '1.5', '65535', '65536', '0.001', '123456789012', '1E+100', 'TRUE', 'FALSE', '#N/A', '#DIV/0!',
    '"say ""hi"""', '""', '"x y"',
    # references
    'B1', '$B$1', 'B$1', '$B1', 'B2:C3', '$B$2:$C$3', 'IV65536', 'A:A', 'B:D', '$C:$C', 'SUM(A2:IV2)', '$A$3:$IV$5',
    'SUM(B1:B3,D1:D3)', 'SUM((B1,C1))', 'B1:C2 C1:D3',
    # 3-D references
    'Data!A1', 'Data!$B$2:C3', "'O''Brien'!A1", "'My Sheet'!B2*2", 'SUM(Jan:Mar!B1)', 'SUM(Data!A:A)',
    # functions
    'SUM(B1:B10)', 'SUM(B1,C2,D3)', 'ROUND(B1,2)', 'ABS(-3)', 'PI()', 'NOW()', 'NA()', 'IF(B1>0,1,2)',
    'IF(B1,,2)', 'IF(B1,"yes")', 'IF(B1>1,IF(C1>2,1,2),3)', 'VLOOKUP(B1,C1:D10,2,FALSE)',
    'INDEX(B1:D3,2,2)', 'COUNTIF(B1:B10,">5")', 'CONCATENATE("a",B1,"c")', 'DATE(2024,1,31)',
    'MID("abcdef",2,3)', 'AND(B1,C1,D1)', 'ISERROR(1/0)', 'SUMPRODUCT(B1:B3,C1:C3)', 'LOG10(100)',
    'ISNA(B1)', 'OFFSET(B1,1,1)', 'CHOOSE(2,"a","b","c")',
    # array constants
    'SUM({1,2,3})', 'SUM({1,2;3,4})', 'COUNTA({"a","b"""})', 'AND({TRUE,FALSE})',
]


def soffice(args, work):
    subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless',
                    '--norestore'] + args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=600)


def libreoffice_texts(xls, work):
    """LibreOffice's texts of the formulas of sheet Main: {row: text}."""
    soffice(['--convert-to', 'xlsx:Calc MS Excel 2007 XML', xls, '--outdir', work], work)
    book = openpyxl.load_workbook(os.path.join(work, os.path.splitext(os.path.basename(xls))[0] + '.xlsx'))
    texts = {}
    for row in book['Main'].iter_rows(min_col=1, max_col=1):
        cell = row[0]
        value = cell.value
        if hasattr(value, 'text'):  # an array formula
            value = value.text
        if isinstance(value, str) and value.startswith('='):
            texts[str(cell.row - 1)] = value
    return texts


def make_lo(work):
    book = openpyxl.Workbook()
    main = book.active
    main.title = 'Main'
    for name in SHEETS[1:]:
        book.create_sheet(name)
    for i, f in enumerate(FORMULAS):
        main.cell(row=i + 1, column=1, value='=' + f)
    source = os.path.join(work, 'lo_formulas.xlsx')
    book.save(source)
    convert_to_xls(source, os.path.join(HERE, 'lo_formulas.xls'))


def make_xlwt():
    import xlwt
    book = xlwt.Workbook()
    sheets = [book.add_sheet(name) for name in SHEETS]
    row = 0
    for f in FORMULAS:
        try:
            formula = xlwt.Formula(f)
        except Exception:  # a shape xlwt's parser does not know
            continue
        sheets[0].write(row, 0, formula)
        row += 1
    book.save(os.path.join(HERE, 'xlwt_formulas.xls'))


def main():
    work = tempfile.mkdtemp()
    try:
        make_lo(work)
        make_xlwt()
        texts = {}
        for name in ('lo_formulas.xls', 'xlwt_formulas.xls'):
            copy = os.path.join(work, name)
            shutil.copy(os.path.join(HERE, name), copy)
            texts[name] = libreoffice_texts(copy, work)
        with open(os.path.join(HERE, 'formulas.json'), 'w') as out:
            json.dump(texts, out, indent=1, sort_keys=True, ensure_ascii=False)
            out.write('\n')
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
