# Has LibreOffice (headless, with a profile of its own) convert an .xls to
# .xlsx and prints the cell comments openpyxl reads there, one line per
# comment: "SHEET CELL AUTHOR|TEXT".
#
#   office_comments.py book.xls
import os, shutil, subprocess, sys, tempfile

import openpyxl

source = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp()
try:
    subprocess.run(['soffice', '--headless', '--norestore', '--invisible',
                    '-env:UserInstallation=file://' + work + '/profile',
                    '--convert-to', 'xlsx', '--outdir', work, source],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=600)
    name = os.path.splitext(os.path.basename(source))[0] + '.xlsx'
    book = openpyxl.load_workbook(os.path.join(work, name))
    for sheet in book.worksheets:
        for row in sheet.iter_rows():
            for cell in row:
                if cell.comment is not None:
                    print(sheet.title, cell.coordinate, cell.comment.author + '|' + cell.comment.text.strip())
finally:
    shutil.rmtree(work, ignore_errors=True)
