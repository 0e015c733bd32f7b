#!/usr/bin/python3
"""Makes the fixture of the validation range operation test.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_rangeops_fixture.py
(LibreOffice and python3-uno come from `scripts/install-deps --fixtures`.)

LibreOffice opens lo_validation.xls, does STEPS on its first sheet and saves
lo_validation_edited.xlsx; the test does the same steps through the workbook
model and compares its rules with what validation_dump.py reads from that file.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
import headless_office  # noqa: E402

# Rows and columns 0-based, as the test does them.
STEPS = [
    ('insert_rows', 2, 2),             # inside most rules: they grow
    ('delete_rows', 6, 1),             # inside the list source H1:H7
    ('insert_cols', 0, 1),             # rules and formulas move right
    ('delete_cols', 7, 1),             # the whole text length rule goes
    ('move', (0, 2, 1, 2), (20, 11)),  # C1:C2 of the whole number rule to L21
    ('move', (0, 7, 5, 7), (0, 13)),   # the list source H1:H6 to N1
]


def main():
    with headless_office.Office('dvrangeops') as office:
        doc = office.load(os.path.join(HERE, 'lo_validation.xls'))
        headless_office.do_range_steps(doc.Sheets.getByIndex(0), STEPS)
        doc.storeToURL('file://' + os.path.join(HERE, 'lo_validation_edited.xlsx'),
                       (headless_office.prop('FilterName', 'Calc MS Excel 2007 XML'),))
        doc.close(True)


if __name__ == '__main__':
    main()
