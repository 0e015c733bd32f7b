#!/usr/bin/python3
"""Makes lo_features.xls, the fixture of the record dispatch tests, from the
hand-written flat ODF source dispatch_source.fods: comments, a picture, an
embedded chart, hyperlinks, validation, conditional formats, an outline, an
autofilter and a merged cell, as LibreOffice writes them to BIFF8.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_dispatch_fixture.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)
"""

import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, 'lo_features.fods')
        shutil.copy(os.path.join(HERE, 'dispatch_source.fods'), source)
        subprocess.run(
            ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless',
             '--norestore', '--convert-to', 'xls:MS Excel 97', source, '--outdir', work],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        shutil.copy(os.path.join(work, 'lo_features.xls'), os.path.join(HERE, 'lo_features.xls'))
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
