#!/usr/bin/python3
"""Makes the cell storage fixture of the older engine.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_cells.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

  lo_cells.xls        LibreOffice's .xls of a workbook that openpyxl wrote:
                      A1:A12 the numbers 1 to 12, then formulas filled down
                      over rows 1-12 (B: =A1*2, C: =A1>6 Boolean results,
                      D: =1/(A1-5) with #DIV/0! in row 5, E: a text result,
                      F: a running sum), and G1 =NA().
  cells.json          {"ROW COL": text} of every formula of the sheet
                      (0-based): LibreOffice's own text of lo_cells.xls,
                      read by openpyxl from the .xlsx LibreOffice saves.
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
from lo_convert import save_as_xls  # noqa: E402


def main():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Cells'
    for r in range(1, 13):
        ws.cell(row=r, column=1, value=r)
        ws.cell(row=r, column=2, value='=A%d*2' % r)
        ws.cell(row=r, column=3, value='=A%d>6' % r)
        ws.cell(row=r, column=4, value='=1/(A%d-5)' % r)
        ws.cell(row=r, column=5, value='=IF(A%d>6,"big","small")' % r)
        ws.cell(row=r, column=6, value='=SUM($A$1:A%d)' % r)
    ws['G1'] = '=NA()'
    target = os.path.join(HERE, 'lo_cells.xls')
    save_as_xls(wb, target)
    work = tempfile.mkdtemp()
    try:
        subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless',
                        '--norestore', '--convert-to', 'xlsx', target, '--outdir', work],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        back = openpyxl.load_workbook(os.path.join(work, 'lo_cells.xlsx')).worksheets[0]
        texts = {}
        for row in back.iter_rows():
            for c in row:
                if isinstance(c.value, str) and c.value.startswith('='):
                    texts['%d %d' % (c.row - 1, c.column - 1)] = c.value
    finally:
        shutil.rmtree(work)
    with open(os.path.join(HERE, 'cells.json'), 'w') as f:
        json.dump(texts, f, indent=1, sort_keys=True)
        f.write('\n')


if __name__ == '__main__':
    main()
