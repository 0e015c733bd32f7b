"""Saves an openpyxl workbook as .xls through LibreOffice (fixture scripts only)."""

import os
import shutil
import subprocess
import tempfile


def convert_to_xls(source, target):
    """Writes the spreadsheet file source (any format LibreOffice opens) to target as .xls."""
    work = tempfile.mkdtemp()
    try:
        stem = os.path.splitext(os.path.basename(source))[0]
        subprocess.run(
            ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'),
             '--headless', '--norestore', '--convert-to', 'xls:MS Excel 97', source, '--outdir', work],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        shutil.copy(os.path.join(work, stem + '.xls'), target)
    finally:
        shutil.rmtree(work)


def save_as_xls(workbook, target):
    """Writes workbook to target (.xls) by way of an .xlsx file converted by LibreOffice."""
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, os.path.splitext(os.path.basename(target))[0] + '.xlsx')
        workbook.save(source)
        convert_to_xls(source, target)
    finally:
        shutil.rmtree(work)
