#!/usr/bin/python3
"""Lists the drawing records of an .xls file, read on its own from the
Workbook stream (olefile and the record walker of tests/data/biff8).

Usage: escher_walker.py FILE                 the trees
       escher_walker.py --full FILE           the trees, header and footer
                                              pictures and property tables too
       escher_walker.py --blip N OUT FILE     writes the picture of the store's
                                              Nth entry (from 1) to OUT
       escher_walker.py --group-hex FILE      the drawing group's BIFF records
       escher_walker.py --drawing-hex N FILE  sheet N's drawing with its OBJ and TXO records

The drawing group (MSODRAWINGGROUP with its CONTINUE records and further
MSODRAWINGGROUP records) and each sheet's drawing (its MSODRAWING records
and their CONTINUE records, the OBJ and TXO records between them left out)
are joined into one stream each and walked. Output: a line "group" or
"sheet N" (N counts the sheets' BOF records from 0), then one line per
record: "DEPTH TYPE INSTANCE SIZE" (type in hexadecimal), followed on the
same line by
  FSP:          "spid=ID flags=HEX"
  FDGG:         "spidMax=N cidcl=N csp=N cdg=N clusters=DG:USED,..."
  FDG:          "csp=N spidCur=N"
  FBSE:         "win=N mac=N uid=HEX tag=N size=N cref=N delay=N name=N"
  ClientAnchor: "anchor=FLAGS,COL1,DX1,ROW1,DY1,COL2,DX2,ROW2,DY2"
  FSPGR, ChildAnchor: "box=L,T,R,B"
  Connector rule: "rule=RULEID,START,END,CONNECTOR,STARTSITE,ENDSITE"

With --full, the header and footer picture drawings (HFPicture records, 14
bytes in front of each record's part of the stream) follow as "hf group" and
"hf sheet N"; a property table adds "props=ID:VALUE,..." (hexadecimal; the
shape name 0x380 and description 0x381 as "ID:'TEXT'"), and an FBSE the md5
of its picture's bytes, "md5=HEX". OBJ records are listed after their sheet's
tree as "obj OT ID" (object type and id of the common sub-record).

With --group-hex, one line per BIFF record of the drawing group run:
"ID HEX" with the record's body in hexadecimal. With --drawing-hex, the
same for the first run of MSODRAWING, OBJ, TXO and CONTINUE records of
sheet N (counted as above).
"""

import os
import struct
import sys

import olefile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'biff8'))
import record_walker  # noqa: E402

GROUP, DRAWING, CONTINUE, OBJ, TXO, BOF, HFPICTURE = 0x00EB, 0x00EC, 0x003C, 0x005D, 0x01B6, 0x0809, 0x0866


def biff_records(data):
    pos = 0
    for rid, size in record_walker.records(data):
        yield rid, data[pos + 4:pos + 4 + size]
        pos += 4 + size


def streams(data):
    """(name, bytes) of the drawing group and of each sheet's drawing."""
    out = []
    sheet = -1
    current = None
    last_drawing = None
    group_run = None
    for rid, body in biff_records(data):
        if rid == BOF:
            sheet += 1
            current = None
        if rid == GROUP and group_run is None:
            group_run = bytearray()
            out.append(('group', group_run))
            last_drawing = GROUP
            group_run += body
            continue
        if rid == GROUP or (rid == CONTINUE and last_drawing == GROUP):
            group_run += body
            continue
        if rid == DRAWING:
            if current is None:
                current = bytearray()
                out.append(('sheet %d' % (sheet - 1), current))
            current += body
            last_drawing = DRAWING
            continue
        if rid == CONTINUE and last_drawing == DRAWING:
            current += body
            continue
        if rid in (OBJ, TXO) or (rid == CONTINUE and last_drawing in (OBJ, TXO)):
            last_drawing = rid if rid != CONTINUE else last_drawing
            continue
        last_drawing = None
    return out


def hf_streams(data):
    """(name, bytes) of the header and footer picture group and drawings."""
    out = []
    sheet = -1
    current = None
    for rid, body in biff_records(data):
        if rid == BOF:
            sheet += 1
            current = None
        if rid == HFPICTURE:
            if current is None:
                current = bytearray()
                out.append(('hf group' if sheet == 0 else 'hf sheet %d' % (sheet - 1), current))
            current += body[14:]
        elif rid != CONTINUE:
            current = None
    return out


def objects(data):
    """{sheet: [(object type, id)]} of the OBJ records."""
    out = {}
    sheet = -1
    for rid, body in biff_records(data):
        if rid == BOF:
            sheet += 1
        if rid == OBJ and len(body) >= 8:
            ft, cb, ot, oid = struct.unpack_from('<HHHH', body)
            if ft == 0x15:
                out.setdefault(sheet - 1, []).append((ot, oid))
    return out


def blip_bytes(body):
    """The picture bytes of an FBSE's embedded blip, or None."""
    name_len = body[33] if len(body) > 33 else 0
    pos = 36 + name_len
    if pos + 8 > len(body):
        return None
    pre, btype, size = struct.unpack_from('<HHI', body, pos)
    inst = pre >> 4
    blip = body[pos + 8:pos + 8 + size]
    uids = 2 if inst in (0x3D5, 0x217, 0x543, 0x46B, 0x6E1, 0x7A9, 0x6E3) else 1
    if btype in (0xF01A, 0xF01B, 0xF01C):  # metafiles: header of 34 bytes, data compressed
        import zlib
        data = blip[16 * uids + 34:]
        try:
            return zlib.decompress(data)
        except zlib.error:
            return data
    return blip[16 * uids + 1:]


def props(body, count):
    fixed = []
    complex_at = 6 * count
    for i in range(count):
        if 6 * i + 6 > len(body):
            break
        word, value = struct.unpack_from('<HI', body, 6 * i)
        pid = word & 0x3FFF
        if word & 0x8000:
            data = body[complex_at:complex_at + value]
            complex_at += value
            if pid in (0x380, 0x381):
                fixed.append("%x:'%s'" % (pid, data.decode('utf-16-le', 'replace').rstrip('\x00')))
            else:
                fixed.append('%x:[%s]' % (pid, data.hex()))
        else:
            fixed.append('%x:%x' % (pid, value))
    return ' props=' + ','.join(fixed)


FULL = False


def details(rtype, body, inst=0):
    if FULL and rtype == 0xF00B:
        return props(body, inst)
    if FULL and rtype == 0xF007 and len(body) > 36:
        import hashlib
        picture = blip_bytes(body)
        base = details(rtype, body[:36])
        return base + (' md5=%s' % hashlib.md5(picture).hexdigest() if picture is not None else '')
    if rtype == 0xF00A and len(body) >= 8:
        spid, flags = struct.unpack_from('<II', body)
        return ' spid=%d flags=%x' % (spid, flags)
    if rtype == 0xF006 and len(body) >= 16:
        spid_max, cidcl, csp, cdg = struct.unpack_from('<IIII', body)
        clusters = ','.join('%d:%d' % struct.unpack_from('<II', body, 16 + 8 * i) for i in range((len(body) - 16) // 8))
        return ' spidMax=%d cidcl=%d csp=%d cdg=%d clusters=%s' % (spid_max, cidcl, csp, cdg, clusters)
    if rtype == 0xF008 and len(body) >= 8:
        return ' csp=%d spidCur=%d' % struct.unpack_from('<II', body)
    if rtype == 0xF007 and len(body) >= 36:
        win, mac = body[0], body[1]
        tag, size, cref, delay = struct.unpack_from('<HIII', body, 18)
        return ' win=%d mac=%d uid=%s tag=%d size=%d cref=%d delay=%d name=%d' % (
            win, mac, body[2:18].hex(), tag, size, cref, delay, body[33])
    if rtype == 0xF012 and len(body) >= 24:
        return ' rule=' + ','.join(str(v) for v in struct.unpack_from('<6I', body))
    if rtype == 0xF010 and len(body) >= 18:
        return ' anchor=' + ','.join(str(v) for v in struct.unpack_from('<9H', body))
    if rtype in (0xF009, 0xF00F) and len(body) >= 16:
        return ' box=' + ','.join(str(v) for v in struct.unpack_from('<4i', body))
    return ''


def walk(data, pos, end, depth, lines):
    while pos + 8 <= end:
        pre, rtype, size = struct.unpack_from('<HHI', data, pos)
        body_end = min(pos + 8 + size, end)
        line = '%d %x %d %d' % (depth, rtype, pre >> 4, size)
        if pre & 0xF == 0xF:
            lines.append(line)
            walk(data, pos + 8, body_end, depth + 1, lines)
        else:
            lines.append(line + details(rtype, data[pos + 8:body_end], pre >> 4))
        pos = pos + 8 + size


def find_blips(data, pos, end, found):
    while pos + 8 <= end:
        pre, rtype, size = struct.unpack_from('<HHI', data, pos)
        body_end = min(pos + 8 + size, end)
        if pre & 0xF == 0xF:
            find_blips(data, pos + 8, body_end, found)
        elif rtype == 0xF007:
            found.append(data[pos + 8:body_end])
        pos = pos + 8 + size


def main():
    if sys.argv[1] == '--group-hex':
        data = olefile.OleFileIO(sys.argv[2]).openstream('Workbook').read()
        in_run = False
        for rid, body in biff_records(data):
            if rid == GROUP or (in_run and rid == CONTINUE):
                print('%x %s' % (rid, body.hex()))
                in_run = True
            elif in_run:
                break
        return
    if sys.argv[1] == '--drawing-hex':
        wanted = int(sys.argv[2])
        data = olefile.OleFileIO(sys.argv[3]).openstream('Workbook').read()
        sheet = -2
        in_run = False
        for rid, body in biff_records(data):
            if rid == BOF:
                sheet += 1
            if sheet == wanted and (rid == DRAWING or (in_run and rid in (OBJ, TXO, CONTINUE))):
                print('%x %s' % (rid, body.hex()))
                in_run = True
            elif in_run:
                break
        return
    if sys.argv[1] == '--blip':
        wanted = int(sys.argv[2])
        data = olefile.OleFileIO(sys.argv[4]).openstream('Workbook').read()
        group = dict(streams(data)).get('group', b'')
        found = []
        find_blips(bytes(group), 0, len(group), found)
        with open(sys.argv[3], 'wb') as out:
            out.write(blip_bytes(found[wanted - 1]))
        return
    global FULL
    if sys.argv[1] == '--full':
        FULL = True
        del sys.argv[1]
    data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
    found = streams(data) + (hf_streams(data) if FULL else [])
    objs = objects(data) if FULL else {}
    for name, stream in found:
        print(name)
        lines = []
        walk(bytes(stream), 0, len(stream), 0, lines)
        for line in lines:
            print(line)
        if name.startswith('sheet '):
            for ot, oid in objs.get(int(name[6:]), []):
                print('obj %d %d' % (ot, oid))


if __name__ == '__main__':
    main()
