#!/usr/bin/python3
"""Makes the fixtures of the older engine's record tests.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_fixtures.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

  lo_sheetnames.xls   LibreOffice from the hand-written flat ODF
                      sheetnames.fods: sheets with Greek and CJK names, a
                      hidden one, a long text and a few numbers and
                      formulas with text results.
"""

import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(HERE, 'sheetnames.fods')
        subprocess.run(
            ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'),
             '--headless', '--norestore', '--convert-to', 'xls:MS Excel 97', source, '--outdir', work],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        shutil.copy(os.path.join(work, 'sheetnames.xls'), os.path.join(HERE, 'lo_sheetnames.xls'))
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
