#!/usr/bin/python3
"""What independent readers see of merged areas and hyperlinks, for the range tests.

  links_tool.py stream XLS OUT   the bytes of the "Workbook" stream (olefile)
  links_tool.py dump XLS OUT     per sheet, what xlrd reads: one line per merged
                                 area "m SHEET R1 R2 C1 C2" (rows and columns
                                 0-based, ends exclusive as xlrd gives them) and
                                 one per link "h SHEET R1 R2 C1 C2 TYPE|URL|DESC|MARK|TIP",
                                 texts as the hex of their UTF-16LE bytes; a file
                                 path without its leading "..\\" steps, which xlrd
                                 leaves out of paths that have a UTF-16 form
"""

import sys

import olefile
import xlrd


def hexed(text):
    # xlrd gives a file path that has no UTF-16 form as bytes.
    if isinstance(text, bytes):
        text = text.decode('latin-1')
    return (text or '').encode('utf-16-le').hex()


def stream(src, dst):
    with olefile.OleFileIO(src) as ole:
        data = ole.openstream('Workbook').read()
    with open(dst, 'wb') as out:
        out.write(data)


def dump(src, dst):
    book = xlrd.open_workbook(src, formatting_info=True)
    with open(dst, 'w') as out:
        for i, sheet in enumerate(book.sheets()):
            for r1, r2, c1, c2 in sorted(sheet.merged_cells):
                out.write('m %d %d %d %d %d\n' % (i, r1, r2, c1, c2))
            for h in sheet.hyperlink_list:
                path = h.url_or_path
                if isinstance(path, bytes):
                    path = path.decode('latin-1')
                while h.type == 'local file' and path.startswith('..\\'):
                    path = path[3:]
                out.write('h %d %d %d %d %d %s|%s|%s|%s|%s\n' % (
                    i, h.frowx, h.lrowx, h.fcolx, h.lcolx, h.type, hexed(path), hexed(h.desc),
                    hexed(h.textmark), hexed(h.quicktip)))


if __name__ == '__main__':
    {'stream': stream, 'dump': dump}[sys.argv[1]](sys.argv[2], sys.argv[3])
