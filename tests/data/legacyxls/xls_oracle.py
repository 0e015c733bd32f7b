#!/usr/bin/python3
"""What xlrd and olefile read of .xls files, for the workbook and file
object tests to compare with the engine and two files with each other.

  xls_oracle.py sheets FILE...   per file a line "== FILE", then the sheets
                                 xlrd lists ("name visibility", names as
                                 unicode escapes), then "active N": the
                                 active tab of the WINDOW1 record.
  xls_oracle.py facts FILE...    per file "== FILE", then xlrd_dump.py's
                                 facts (names, visibility, values and formula
                                 results, formats, fonts, merged cells,
                                 notes), the hyperlinks and the defined
                                 names with their formulas.
  xls_oracle.py digest FILE...   per file "== FILE", the sheet names and a
                                 digest of every cell's type and value (for
                                 files too large for facts).
  xls_oracle.py streams A B...   per pair "== A", then "same" when B holds
                                 the streams and storages of A and every
                                 stream but Workbook equal, else the
                                 differences.
"""

import hashlib
import io
import os
import struct
import sys
from contextlib import redirect_stdout

import olefile
import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'biff8'))
import xlrd_dump  # noqa: E402


def esc(s):
    return s.encode('unicode_escape').decode()


def active_tab(path):
    stream = olefile.OleFileIO(path).openstream('Workbook').read()
    at = 0
    while at + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, at)
        if rid == 0x003D:
            return struct.unpack_from('<H', stream, at + 14)[0]
        at += 4 + size
    return 0


def sheets(path):
    book = xlrd.open_workbook(path, on_demand=True)
    out = ['%s %d' % (esc(name), book.sheet_by_index(i).visibility) for i, name in enumerate(book.sheet_names())]
    out.append('active %d' % active_tab(path))
    return out


def facts(path):
    buffer = io.StringIO()
    with redirect_stdout(buffer):
        xlrd_dump.main(path)
    out = buffer.getvalue().splitlines()
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        for link in sheet.hyperlink_list:
            out.append('link %s %d %d %d %d %s %s %s %s' % (
                esc(sheet.name), link.frowx, link.lrowx, link.fcolx, link.lcolx, link.type,
                esc(link.url_or_path or ''), esc(link.desc or ''), esc(link.textmark or '')))
    for name in book.name_obj_list:
        text = name.result.text if name.result is not None else ''
        out.append('name %s %d %d %s' % (esc(name.name), name.scope, name.builtin, esc(text)))
    return out


def digest(path):
    book = xlrd.open_workbook(path)
    out = []
    for sheet in book.sheets():
        h = hashlib.sha1()
        for r in range(sheet.nrows):
            h.update(repr([(c.ctype, c.value) for c in sheet.row(r)]).encode())
        out.append('%s %d %d %d %s' % (esc(sheet.name), sheet.visibility, sheet.nrows, sheet.ncols, h.hexdigest()))
    return out


def streams(a, b):
    oa, ob = olefile.OleFileIO(a), olefile.OleFileIO(b)
    la = sorted('/'.join(p) for p in oa.listdir(streams=True, storages=True))
    lb = sorted('/'.join(p) for p in ob.listdir(streams=True, storages=True))
    if la != lb:
        return ['entries %r %r' % (la, lb)]
    out = []
    for p in oa.listdir(streams=True, storages=False):
        name = '/'.join(p)
        if name == 'Workbook':
            continue
        if oa.openstream(p).read() != ob.openstream(p).read():
            out.append('differs %s' % esc(name))
    return out or ['same']


def main(argv):
    mode, files = argv[1], argv[2:]
    if mode == 'streams':
        for a, b in zip(files[0::2], files[1::2]):
            print('== %s' % a)
            print('\n'.join(streams(a, b)))
        return
    reader = {'sheets': sheets, 'facts': facts, 'digest': digest}[mode]
    for path in files:
        print('== %s' % path)
        print('\n'.join(reader(path)))


if __name__ == '__main__':
    main(sys.argv)
