#!/usr/bin/python3
"""Lists the OBJ records of an .xls file, read on its own from the Workbook
stream (olefile and the record walker of tests/data/biff8).

Usage: obj_walker.py FILE

One line per OBJ record, in stream order:
  "obj SHEET OT ID HEX"
SHEET counts the BOF records at nesting level 0 from 0 (an OBJ inside an
embedded chart belongs to the sheet around it), OT and ID are the object
type and id of ftCmo, HEX is the record body with these bytes zeroed, the
ones a writer sets on its own: the 12 reserved bytes of ftCmo, the
cbFContinued word of ftLbsData, and the page word (dPage) of the scroll bar
data (ftSbs) of a list box (object type 18).

Then, for every formula of the record that is one cell or area reference,
a line "ref KIND TEXT": KIND is the sub-record's ft in hexadecimal (for the
list data 13), TEXT the reference in A1 form with "$" for absolute parts,
with "SHEET!" in front for a 3-D reference, its sheet found through the
EXTERNSHEET record and the BOUNDSHEET names.
"""

import os
import struct
import sys

import olefile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'biff8'))
import record_walker  # noqa: E402

OBJ, BOF, EOF, EXTERNSHEET, BOUNDSHEET = 0x005D, 0x0809, 0x000A, 0x0017, 0x0085


def col_name(col):
    s = ''
    col += 1
    while col:
        col, r = divmod(col - 1, 26)
        s = chr(65 + r) + s
    return s


def cell(row, colword):
    col = colword & 0x3FFF
    return '%s%s%s%d' % ('' if colword & 0x4000 else '$', col_name(col), '' if colword & 0x8000 else '$', row + 1)


def formula_ref(rgce, sheets):
    if not rgce:
        return None
    ptg = rgce[0]
    base = ptg & 0x1F if ptg & 0x60 else ptg
    if base == 0x04 and len(rgce) == 5:  # ptgRef
        row, col = struct.unpack_from('<HH', rgce, 1)
        return cell(row, col)
    if base == 0x05 and len(rgce) == 9:  # ptgArea
        r1, r2, c1, c2 = struct.unpack_from('<HHHH', rgce, 1)
        return cell(r1, c1) + ':' + cell(r2, c2)
    if base == 0x1A and len(rgce) == 7:  # ptgRef3d
        ixti, row, col = struct.unpack_from('<HHH', rgce, 1)
        return sheets(ixti) + '!' + cell(row, col)
    if base == 0x1B and len(rgce) == 11:  # ptgArea3d
        ixti, r1, r2, c1, c2 = struct.unpack_from('<HHHHH', rgce, 1)
        return sheets(ixti) + '!' + cell(r1, c1) + ':' + cell(r2, c2)
    return None


def obj_fmla(body, pos):
    """The rgce of the ObjFmla at pos, or b''."""
    cb = struct.unpack_from('<H', body, pos)[0]
    if cb == 0:
        return b''
    cce = struct.unpack_from('<H', body, pos + 2)[0] & 0x7FFF
    return bytes(body[pos + 8:pos + 8 + cce])


def walk(path):
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    names, xti = [], []
    pos = 0
    records = []
    for rid, size in record_walker.records(data):
        body = bytearray(data[pos + 4:pos + 4 + size])
        pos += 4 + size
        records.append((rid, body))
        if rid == BOUNDSHEET:
            n, flags = body[6], body[7]
            names.append(body[8:8 + n * 2].decode('utf-16-le') if flags & 1 else body[8:8 + n].decode('latin-1'))
        elif rid == EXTERNSHEET and not xti:
            count = struct.unpack_from('<H', body, 0)[0]
            xti = [struct.unpack_from('<HHH', body, 2 + 6 * i) for i in range(count)]

    def sheets(ixti):
        return names[xti[ixti][1]]

    out = []
    sheet, depth = -1, 0
    for rid, body in records:
        if rid == BOF:
            if depth == 0:
                sheet += 1
            depth += 1
        elif rid == EOF:
            depth -= 1
        if rid != OBJ:
            continue
        ot = obj_id = 0
        refs = []
        p = 0
        while p + 4 <= len(body):
            ft, cb = struct.unpack_from('<HH', body, p)
            if ft == 0x00:
                break
            if ft == 0x15:
                ot, obj_id = struct.unpack_from('<HH', body, p + 4)
                body[p + 10:p + 4 + cb] = bytes(cb - 6)
            elif ft in (0x04, 0x0E, 0x14):
                refs.append((ft, obj_fmla(body, p + 2)))
            elif ft == 0x0C and ot == 18:
                body[p + 16:p + 18] = b'\0\0'
            elif ft == 0x13:
                body[p + 2:p + 4] = b'\0\0'
                refs.append((ft, obj_fmla(body, p + 4)))
                break
            p += 4 + cb
        out.append('obj %d %d %d %s' % (sheet, ot, obj_id, body.hex()))
        for ft, rgce in refs:
            text = formula_ref(rgce, sheets)
            if text:
                out.append('ref %x %s' % (ft, text))
    return out


if __name__ == '__main__':
    for line in walk(sys.argv[1]):
        print(line)
