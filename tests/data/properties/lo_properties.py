"""Runs a headless LibreOffice over UNO (a named pipe, no network) and saves an
.xls whose property sets hold a title, an author, keywords, the creation and
modification dates and a custom property of each type; custom.txt lists the
custom properties as name, type code and value text, sorted by name.

    /usr/bin/python3 lo_properties.py OUT_DIR
"""

import os
import sys
import tempfile

import uno
from com.sun.star.util import DateTime, Date

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'encryption'))
from lo_protect import connect, prop  # noqa: E402  (the one LibreOffice start-up of the fixtures)

# name, value, the type code the reader gives, the value's text.
CUSTOM = [
    ('Text', 'Dravix text', 0, 'Dravix text'),
    ('Number', 2.5, 1, '2.5'),
    ('Whole', 42, 1, '42'),  # LibreOffice stores a long as a double (VT_R8)
    ('Yes', True, 3, 'true'),
    ('When', 'date', 4, '2023-03-15T00:00:00Z'),
]


def stamp(year, month, day, hours, minutes, seconds):
    d = DateTime()
    d.Year, d.Month, d.Day, d.Hours, d.Minutes, d.Seconds = year, month, day, hours, minutes, seconds
    return d


def main(out):
    profile = tempfile.mkdtemp()
    proc, desktop = connect(profile)
    try:
        doc = desktop.loadComponentFromURL('private:factory/scalc', '_blank', 0, (prop('Hidden', True),))
        doc.Sheets.getByIndex(0).getCellByPosition(0, 0).setString('properties')
        props = doc.DocumentProperties
        props.Title = 'Dravix title'
        props.Author = 'Ada Author'
        props.Keywords = ('alpha', 'beta')
        props.Subject = 'Subject line'
        props.CreationDate = stamp(2021, 5, 6, 7, 8, 9)
        props.ModificationDate = stamp(2022, 10, 11, 12, 13, 14)
        user = props.UserDefinedProperties
        for name, value, _, _ in CUSTOM:
            if value == 'date':
                d = Date()
                d.Year, d.Month, d.Day = 2023, 3, 15
                value = d
            elif name == 'Whole':
                uno.invoke(user, 'addProperty', (name, 0, uno.Any('long', value)))
                continue
            user.addProperty(name, 0, value)
        doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(os.path.join(out, 'lo_properties.xls'))),
                       (prop('FilterName', 'MS Excel 97'), prop('Overwrite', True)))
        doc.close(True)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        proc.wait(timeout=60)
    # The two property streams seed the property-set fuzz target.
    import olefile
    seeds = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'fuzz', 'seeds', 'ole_properties')
    os.makedirs(seeds, exist_ok=True)
    ole = olefile.OleFileIO(os.path.join(out, 'lo_properties.xls'))
    for name in ('\x05SummaryInformation', '\x05DocumentSummaryInformation'):
        with open(os.path.join(seeds, name[1:].lower()), 'wb') as f:
            f.write(ole.openstream(name).read())
    with open(os.path.join(out, 'custom.txt'), 'w', encoding='utf-8') as f:
        for name, _, code, text in sorted(CUSTOM):
            f.write('%s\t%d\t%s\n' % (name, code, text))


if __name__ == '__main__':
    main(sys.argv[1])
