#!/usr/bin/python3
"""Makes lo_paste.xls, the workbook the paste and rich text tests read.

Run by hand (tests never run this):  /usr/bin/python3 make_paste.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

  lo_paste.xls   LibreOffice from paste.fods: sheet "Source" whose used
                 area is B2:C3: "plain", 25 % (format 0%), the rich text
                 "abcdEFGH" whose second run (bold italic) starts at the
                 fifth character, and 3.14159 (format 0.000).
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import convert_to_xls  # noqa: E402

if __name__ == '__main__':
    convert_to_xls(os.path.join(HERE, 'paste.fods'), os.path.join(HERE, 'lo_paste.xls'))
