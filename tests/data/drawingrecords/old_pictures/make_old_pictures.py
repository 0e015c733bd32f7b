#!/usr/bin/python3
"""Writes the picture fixtures of the Excel 95 and Excel 4.0 loaders, record
by record (no installed program writes these forms with a picture):

  old_picture_biff5.xls  a compound file whose "Book" stream is a BIFF5
                         workbook of one sheet: a label, then a picture OBJ
                         anchored from B3 (dx 256, dy 64) to E8 (dx 512,
                         dy 128), moving and sizing with its cells, and its
                         IMDATA: a 24-bit bitmap of 48 x 32 pixels (a
                         12-byte core header) over the IMDATA record and two
                         CONTINUE records
  old_picture_biff4.xls  the BIFF4 worksheet of tests/data/legacy with the
                         same OBJ and IMDATA (records of this form are read
                         with their CONTINUE records joined)
  old_picture.bmp        the same bitmap as a bitmap file, for the pixels the
                         saved picture must show
  old_metafile_biff5.xls the BIFF5 workbook with a Windows metafile in place
                         of the bitmap (cf 2: an 8-byte picture header, then
                         the metafile), which needs no image converter
  old_metafile.wmf       that metafile

The files are also the seeds of the fuzz targets of both loaders.

usage: make_old_pictures.py [FOLDER]   (default: beside this script)
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, '..', '..', 'legacy'))
import make_legacy_sheets  # noqa: E402

WIDTH, HEIGHT = 48, 32
MAX_RECORD = 2080
SECTOR = 512
FREESECT, ENDOFCHAIN, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def rec(rid, body):
    return struct.pack('<HH', rid, len(body)) + body


def pixel(x, y):
    """Blue, green, red of the pixel at x, y (y from the top)."""
    return bytes(((x * y) & 0xFF, (y * 7) & 0xFF, (x * 5) & 0xFF))


def core_dib():
    rows = []
    for y in reversed(range(HEIGHT)):  # bottom-up
        row = b''.join(pixel(x, y) for x in range(WIDTH))
        rows.append(row + b'\0' * (-len(row) % 4))
    return struct.pack('<IHHHH', 12, WIDTH, HEIGHT, 1, 24) + b''.join(rows)


def bmp_file(dib):
    return b'BM' + struct.pack('<IHHI', 14 + len(dib), 0, 0, 14 + 12) + dib


def picture_obj(obj_id):
    grbit = 0x0006  # moves and sizes with its cells
    anchor = struct.pack('<8H', 1, 256, 2, 64, 4, 512, 7, 128)
    common = struct.pack('<IHHH', 1, 8, obj_id, grbit) + anchor + struct.pack('<H', 0) + b'\0' * 6
    picture = bytes((9, 8, 0, 0, 8, 0, 1, 0)) + struct.pack('<HH', 0, 9) + b'\0' * 4 + struct.pack('<HH', 0, 0) + \
        struct.pack('<H', 0) + b'\0' * 4
    return rec(0x005D, common + picture)


def imdata_records(dib):
    """IMDATA with its bitmap over the record and two CONTINUE records."""
    body = struct.pack('<HHI', 9, 1, len(dib)) + dib
    parts = [body[i:i + MAX_RECORD] for i in range(0, len(body), MAX_RECORD)]
    assert len(parts) == 3, len(parts)
    return rec(0x007F, parts[0]) + b''.join(rec(0x003C, p) for p in parts[1:])


def metafile():
    """A Windows metafile: header, SETBKMODE transparent, a rectangle, end."""
    records = struct.pack('<IHH', 4, 0x0102, 1) + struct.pack('<IHHHHH', 7, 0x041B, 40, 60, 10, 10) + \
        struct.pack('<IH', 3, 0)
    size_words = (18 + len(records)) // 2
    return struct.pack('<HHHIHIH', 1, 9, 0x0300, size_words, 0, 7, 0) + records


def metafile_imdata(wmf):
    # The picture header: mapping mode 8 (anisotropic), extent, handle.
    body = struct.pack('<HHI', 2, 1, 8 + len(wmf)) + struct.pack('<hhhh', 8, 2000, 1500, 0) + wmf
    return rec(0x007F, body)


def biff5_font():
    return struct.pack('<HHHHHBBBB', 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + bytes((5,)) + b'Arial'


def biff5_book(dib, picture=None):
    globals_ = [rec(0x0809, struct.pack('<HHHH', 0x0500, 0x0005, 0, 0)), rec(0x0042, struct.pack('<H', 1252))]
    globals_ += [rec(0x0031, biff5_font()) for _ in range(5)]
    globals_ += [rec(0x00E0, bytes.fromhex('00000000f5ff2000c020000000000000')),
                 rec(0x00E0, bytes.fromhex('0000000001002000c020000000000000'))]
    boundsheet_at = sum(len(r) for r in globals_)
    globals_.append(rec(0x0085, struct.pack('<IBB', 0, 0, 0) + bytes((6,)) + b'Photos'))
    globals_.append(rec(0x000A, b''))
    head = b''.join(globals_)
    sheet = [rec(0x0809, struct.pack('<HHHH', 0x0500, 0x0010, 0, 0)),
             rec(0x0204, struct.pack('<HHHH', 0, 0, 1, 5) + b'Hello'),
             picture_obj(1), picture if picture is not None else imdata_records(dib), rec(0x000A, b'')]
    stream = bytearray(head + b''.join(sheet))
    struct.pack_into('<I', stream, boundsheet_at + 4, len(head))
    return bytes(stream)


def biff4_sheet(dib):
    sheet = make_legacy_sheets.biff34(4)
    eof = rec(0x000A, b'')
    assert sheet.endswith(eof)
    return sheet[:-len(eof)] + picture_obj(1) + imdata_records(dib) + eof


def compound_file(name, stream):
    """A version 3 compound file holding one stream (at least 4096 bytes, so
    that it lives in regular sectors)."""
    assert len(stream) >= 4096
    sectors = (len(stream) + SECTOR - 1) // SECTOR
    # Sectors: 0 FAT, 1 directory, 2.. the stream.
    fat = [FATSECT, ENDOFCHAIN] + [3 + i for i in range(sectors - 1)] + [ENDOFCHAIN]
    assert len(fat) <= SECTOR // 4
    fat += [FREESECT] * (SECTOR // 4 - len(fat))

    def entry(entry_name, kind, child=NOSTREAM, start=ENDOFCHAIN, size=0):
        raw = entry_name.encode('utf-16-le') + b'\0\0' if entry_name else b''
        return (raw.ljust(64, b'\0') + struct.pack('<HBB3I', len(raw), kind, 1 if kind else 0, NOSTREAM, NOSTREAM,
                                                   child) + b'\0' * 36 + struct.pack('<IQ', start, size))
    directory = entry('Root Entry', 5, child=1) + entry(name, 2, start=2, size=len(stream)) + entry('', 0) * 2
    header = (bytes.fromhex('d0cf11e0a1b11ae1') + b'\0' * 16 + struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) +
              b'\0' * 6 + struct.pack('<IIIIIIIII', 0, 1, 1, 0, 4096, ENDOFCHAIN, 0, ENDOFCHAIN, 0) +
              struct.pack('<I', 0) + struct.pack('<I', FREESECT) * 108)
    assert len(header) == SECTOR
    body = stream + b'\0' * (-len(stream) % SECTOR)
    return header + struct.pack('<%dI' % len(fat), *fat) + directory + body


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    dib = core_dib()
    wmf = metafile()
    # A compound file's stream of at least 4096 bytes: a filler record after
    # the metafile's short IMDATA.
    files = {
        'old_picture_biff5.xls': compound_file('Book', biff5_book(dib)),
        'old_metafile_biff5.xls': compound_file('Book', biff5_book(dib, metafile_imdata(wmf) +
                                                                 rec(0x00EF, b'\x77' * 4000))),
        'old_metafile.wmf': wmf,
        'old_picture_biff4.xls': biff4_sheet(dib),
        'old_picture.bmp': bmp_file(dib),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)
    # The compound file as an independent reader sees it.
    import olefile
    ole = olefile.OleFileIO(os.path.join(out, 'old_picture_biff5.xls'))
    assert ole.openstream('Book').read() == biff5_book(dib)


if __name__ == '__main__':
    main()
