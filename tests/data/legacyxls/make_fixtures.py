#!/usr/bin/python3
"""Makes the fixtures of the older engine's record tests.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_fixtures.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

  lo_sheetnames.xls   LibreOffice from the hand-written flat ODF
                      sheetnames.fods: sheets with Greek and CJK names
                      (Ελληνικά, 中文表格), a hidden sheet "Hidden Δ", the
                      tabs Zeta before Alpha, a CJK text of 9,000
                      characters and a formula with a text result.
  lo_links.xls        LibreOffice from links.fods: a web link with a
                      location, a relative file link two levels up, a UNC
                      path, a link into the workbook and a mail link on
                      rows 0-4 of sheet "Links", manual breaks before rows
                      2, 5 and 8 and before columns 2 and 5.
  lo_refs.xls         LibreOffice from refs.fods: on sheet "Main" references
                      to sheet Data, to Jan:Mar, to sheet O'Brien, to sheet
                      Data of the workbook /tmp/dvx-refs-fixture/Book.xls
                      (made first from refs_book.fods, so that LibreOffice
                      finds its sheets), the add-in functions EDATE and
                      NETWORKDAYS, and the names Months (Jan:Mar), DataCell
                      and Quoted (on sheet O'Brien).
  lo_columns.xls      LibreOffice from columns.fods: on sheet "Columns"
                      narrow, wide and middle widths in runs, a hidden
                      column, column groups at outline levels 1 and 2; a
                      second sheet with three set widths.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import convert_to_xls  # noqa: E402


def main():
    convert_to_xls(os.path.join(HERE, 'sheetnames.fods'), os.path.join(HERE, 'lo_sheetnames.xls'))
    convert_to_xls(os.path.join(HERE, 'links.fods'), os.path.join(HERE, 'lo_links.xls'))
    # The external workbook lies where refs.fods names it.
    os.makedirs('/tmp/dvx-refs-fixture', exist_ok=True)
    convert_to_xls(os.path.join(HERE, 'refs_book.fods'), '/tmp/dvx-refs-fixture/Book.xls')
    convert_to_xls(os.path.join(HERE, 'refs.fods'), os.path.join(HERE, 'lo_refs.xls'))
    convert_to_xls(os.path.join(HERE, 'columns.fods'), os.path.join(HERE, 'lo_columns.xls'))


if __name__ == '__main__':
    main()
