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
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import convert_to_xls  # noqa: E402


def main():
    convert_to_xls(os.path.join(HERE, 'sheetnames.fods'), os.path.join(HERE, 'lo_sheetnames.xls'))
    convert_to_xls(os.path.join(HERE, 'links.fods'), os.path.join(HERE, 'lo_links.xls'))


if __name__ == '__main__':
    main()
