#!/usr/bin/python3
"""Lists the records of the Workbook stream of an .xls file.

Usage: record_walker.py FILE
       record_walker.py --decode FILE

Reads the stream with olefile and walks its 4-byte record headers on its own:
one line per record, "id size continuations" (id in hexadecimal, size and
count in decimal), where continuations counts the records right after it
whose ids are continuation ids (they are not listed themselves). The walk
ends when fewer than 4 bytes are left.

With --decode, only ROW and DIMENSIONS records are listed, with their fields:
"row ROW FIRSTCOL LASTCOLPLUS1 HEIGHT FLAGS XF THICKTOP THICKBOTTOM PHONETIC"
(height without bits 14-15, XF the low 12 bits of its word) and
"dimensions FIRSTROW LASTROWPLUS1 FIRSTCOL LASTCOLPLUS1", all decimal.

With --substreams, one line per record, continuation records included:
"SUBSTREAM ID HEX" where SUBSTREAM counts the BOF records at nesting level
0 from 0 (a record before the first BOF is in substream -1), ID is in
hexadecimal and HEX is the whole record, header included.

With --formulas, FILE is a bare record stream (no compound file): one line
per record, "formula ROW COL OPTIONS TEXT" for FORMULA (the text decompiled
by xlrd), "array FIRSTROW LASTROW FIRSTCOL LASTCOL" for ARRAY, "string TEXT"
for STRING and "record ID" (hexadecimal) for any other.

With --sheet-formulas, xlrd opens FILE (sheet names, external sheets,
names) and each FORMULA record of a sheet substream is decompiled by xlrd
against that workbook: "SHEET ROW COL TEXT", all 0-based.

With --chart-formulas, each chart formula (linked data) of FILE is
decompiled by xlrd: "SHEET TEXT", an embedded chart counting with its sheet.
"""

import struct
import sys

import olefile

CONTINUATION_IDS = {0x003C, 0x043C, 0x0812, 0x0875, 0x087F, 0x089F}


def records(data):
    pos = 0
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        if pos + 4 + size > len(data):
            raise ValueError('record at %d runs past the stream' % pos)
        yield rid, size
        pos += 4 + size


def decode(data):
    pos = 0
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0208:
            row, first, last, height, _r1, _r2, flags, _one, xf = struct.unpack('<HHHHHHBBH', body)
            print('row %d %d %d %d %d %d %d %d %d' % (row, first, last, height & 0x3FFF, flags, xf & 0xFFF,
                                                      xf >> 12 & 1, xf >> 13 & 1, xf >> 14 & 1))
        elif rid == 0x0200:
            print('dimensions %d %d %d %d' % struct.unpack('<IIHH', body[:12]))


def formulas(data):
    import xlrd
    from xlrd import formula as xf
    bk = xlrd.book.Book()
    bk.biff_version = 80
    bk.name_obj_list = []
    bk._sheet_names = ['Sheet1']
    bk._externsheet_type_b57 = []
    bk._extnsht_count = 0
    bk.formatting_info = 0
    pos = 0
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0006:
            row, col = struct.unpack_from('<HH', body)
            options, = struct.unpack_from('<H', body, 14)
            cce, = struct.unpack_from('<H', body, 20)
            text = xf.decompile_formula(bk, body[22:], cce, xf.FMLA_TYPE_CELL, row, col)
            print('formula %d %d %d %s' % (row, col, options, text))
        elif rid == 0x0221:
            print('array %d %d %d %d' % struct.unpack_from('<HHBB', body))
        elif rid == 0x0207:
            count, flags = struct.unpack_from('<HB', body)
            print('string ' + body[3:].decode('utf-16-le' if flags & 1 else 'latin-1'))
        else:
            print('record %x' % rid)


def substream_records(data):
    """Yields (substream, depth, id, whole record) for every record: substream
    counts the BOF records at nesting level 0 from 0, depth is the nesting
    inside it (an EOF still counts at its BOF's level)."""
    pos = 0
    index = -1
    depth = 0
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        if rid == 0 and size == 0:
            break
        whole = data[pos:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0809:
            if depth == 0:
                index += 1
            depth += 1
        yield index, depth, rid, whole
        if rid == 0x000A and depth > 0:
            depth -= 1


def substreams(data):
    for index, _depth, rid, whole in substream_records(data):
        print('%d %x %s' % (index, rid, whole.hex()))


def sheet_formulas(path):
    import xlrd
    from xlrd import formula as xf
    book = xlrd.open_workbook(path)
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    for index, depth, rid, whole in substream_records(data):
        if rid != 0x0006 or depth != 1 or index < 1:
            continue
        body = whole[4:]
        row, col = struct.unpack_from('<HH', body)
        cce, = struct.unpack_from('<H', body, 20)
        text = xf.decompile_formula(book, body[22:], cce, xf.FMLA_TYPE_CELL, row, col)
        print('%d %d %d %s' % (index - 1, row, col, text))


def chart_formulas(path):
    """Every linked-data record of a chart with a formula, decompiled by xlrd:
    the substream it lies in (embedded charts count with their sheet) and
    the text."""
    import xlrd
    from xlrd import formula as xf
    book = xlrd.open_workbook(path)
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    for index, _depth, rid, whole in substream_records(data):
        if rid != 0x1051:
            continue
        body = whole[4:]
        cce, = struct.unpack_from('<H', body, 6)
        if cce:
            print('%d %s' % (index - 1, xf.decompile_formula(book, body[8:], cce, xf.FMLA_TYPE_NAME)))


def main():
    if sys.argv[1] == '--substreams':
        substreams(olefile.OleFileIO(sys.argv[2]).openstream('Workbook').read())
        return
    if sys.argv[1] == '--sheet-formulas':
        sheet_formulas(sys.argv[2])
        return
    if sys.argv[1] == '--chart-formulas':
        chart_formulas(sys.argv[2])
        return
    if sys.argv[1] == '--formulas':
        with open(sys.argv[2], 'rb') as f:
            formulas(f.read())
        return
    if sys.argv[1] == '--decode':
        decode(olefile.OleFileIO(sys.argv[2]).openstream('Workbook').read())
        return
    ole = olefile.OleFileIO(sys.argv[1])
    data = ole.openstream('Workbook').read()
    listed = []
    for rid, size in records(data):
        if rid in CONTINUATION_IDS and listed:
            listed[-1][2] += 1
        else:
            listed.append([rid, size, 0])
    for rid, size, count in listed:
        print('%x %d %d' % (rid, size, count))


if __name__ == '__main__':
    main()
