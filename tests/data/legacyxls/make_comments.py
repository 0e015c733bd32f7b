#!/usr/bin/python3
"""Makes lo_comments.xls: LibreOffice from comments.fods (written here),
sheet "Notes" with a short Greek comment on A1, a CJK comment of 5,000
characters on C5 (its text spans two CONTINUE records: 16-bit characters,
at most 4,111 per record) and a Greek comment of 9,000 characters on B8.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_comments.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import convert_to_xls  # noqa: E402

CJK = ''.join(chr(0x4E00 + (i * 7) % 0x500) for i in range(5000))
GREEK = ''.join(chr(0x03B1 + i % 25) for i in range(9000))


def cell(text, note=None):
    ann = ''
    if note is not None:
        ann = '<office:annotation><text:p>%s</text:p></office:annotation>' % note
    return '<table:table-cell office:value-type="string">%s<text:p>%s</text:p></table:table-cell>' % (ann, text)


def row(cells):
    return '<table:table-row>%s</table:table-row>' % ''.join(cells)


def main():
    empty = '<table:table-cell/>'
    rows = [row([cell('a', 'Σχόλιο ελληνικά')]), row([empty]), row([empty]), row([empty]),
            row([empty, empty, cell('c', CJK)]), row([empty]), row([empty]),
            row([empty, cell('b', GREEK)])]
    doc = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
           ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
           ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
           ' office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
           '<office:body><office:spreadsheet><table:table table:name="Notes">'
           '<table:table-column table:number-columns-repeated="3"/>%s'
           '</table:table></office:spreadsheet></office:body></office:document>\n') % ''.join(rows)
    with open(os.path.join(HERE, 'comments.fods'), 'w', encoding='utf-8') as f:
        f.write(doc)
    convert_to_xls(os.path.join(HERE, 'comments.fods'), os.path.join(HERE, 'lo_comments.xls'))


if __name__ == '__main__':
    main()
