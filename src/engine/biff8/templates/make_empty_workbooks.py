#!/usr/bin/python3
"""Writes EmptyFiles.zip: the empty workbook of every file format version, each
a compound file whose "Workbook" stream is written record by record here.

  EmptyWorkbook.xls       the 2003 form: Arial 10, last saved by version 3
  EmptyWorkbook2007.xls   Calibri 11 from here on; last saved 4
  EmptyWorkbook2010.xls   last saved 6
  EmptyWorkbook2013.xls   last saved 7
  EmptyWorkbook2016.xls   last saved 8, build 16729
  EmptyWorkbook2019.xls   last saved 8, build 16730

Each holds the version's default font (five FONT records), 15 style XFs,
one cell XF, the Normal style, a workbook window and one sheet "Sheet1"
with its default row height, column width, window and page setup.

Run by hand:  /usr/bin/python3 make_empty_workbooks.py  (writes EmptyFiles.zip
beside this script; the build embeds it).
"""

import os
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

# (entry, font, size in points, row height in twips, build, last saved, history flags, margins l r t b)
VERSIONS = [
    ('EmptyWorkbook.xls', 'Arial', 10, 255, 0x201C, 3, 0x0000C0C9, (0.75, 0.75, 1.0, 1.0)),
    ('EmptyWorkbook2007.xls', 'Calibri', 11, 300, 0x1FAA, 4, 0x000100C9, (0.7, 0.7, 0.75, 0.75)),
    ('EmptyWorkbook2010.xls', 'Calibri', 11, 300, 0x1FAA, 6, 0x000100C9, (0.7, 0.7, 0.75, 0.75)),
    ('EmptyWorkbook2013.xls', 'Calibri', 11, 300, 0x1FAA, 7, 0x0001C0C9, (0.7, 0.7, 0.75, 0.75)),
    ('EmptyWorkbook2016.xls', 'Calibri', 11, 300, 16729, 8, 0x000200C9, (0.7, 0.7, 0.75, 0.75)),
    ('EmptyWorkbook2019.xls', 'Calibri', 11, 300, 16730, 8, 0x000200C9, (0.7, 0.7, 0.75, 0.75)),
]


def record(rid, body=b''):
    return struct.pack('<HH', rid, len(body)) + body


def bof(kind, build, last_saved, flags):
    return record(0x0809, struct.pack('<HHHHIBBH', 0x0600, kind, build, 1997, flags, 6, last_saved, 0))


def font(name, points):
    text = name.encode('latin-1')
    return record(0x0031, struct.pack('<HHHHHBBBBBB', points * 20, 0, 0x7FFF, 400, 0, 0, 2, 0, 0, len(text), 0) + text)


def xf(font_index, style):
    # Style XFs: parent 0xFFF and the style bit; the cell XF: locked, parent 0.
    protection = 0xFFF5 if style else 0x0001
    used = 0xF4 if style else 0
    return record(0x00E0, struct.pack('<HHHBBBBIIH', font_index, 0, protection, 0x20, 0, 0, used, 0, 0, 0x20C0))


def unicode_text(text, length_size=1):
    return struct.pack('<B' if length_size == 1 else '<H', len(text)) + b'\x00' + text.encode('latin-1')


def workbook_stream(font_name, points, row_height, build, last_saved, flags, margins):
    globals_records = [
        bof(0x0005, build, last_saved, flags),
        record(0x0042, struct.pack('<H', 1200)),
        record(0x003D, struct.pack('<hhHHHHHHH', 0, 0, 0x3A5C, 0x2328, 0x0038, 0, 0, 1, 600)),
        record(0x0022, struct.pack('<H', 0)),
    ]
    globals_records += [font(font_name, points) for _ in range(5)]
    globals_records += [xf(0, True) for _ in range(15)] + [xf(0, False)]
    globals_records.append(record(0x0293, struct.pack('<HBB', 0x8000, 0, 0xFF)))
    globals_records.append(None)  # BOUNDSHEET, placed below
    globals_records.append(record(0x008C, struct.pack('<HH', 1, 1)))
    globals_records.append(record(0x000A))
    boundsheet_size = len(record(0x0085, struct.pack('<IBB', 0, 0, 0) + unicode_text('Sheet1')))
    sheet_offset = sum(len(r) for r in globals_records if r is not None) + boundsheet_size
    globals_records[globals_records.index(None)] = record(
        0x0085, struct.pack('<IBB', sheet_offset, 0, 0) + unicode_text('Sheet1'))

    left, right, top, bottom = margins
    sheet_records = [
        bof(0x0010, build, last_saved, flags),
        record(0x0225, struct.pack('<HH', 0, row_height)),
        record(0x0081, struct.pack('<H', 0x04C1)),
        record(0x0026, struct.pack('<d', left)),
        record(0x0027, struct.pack('<d', right)),
        record(0x0028, struct.pack('<d', top)),
        record(0x0029, struct.pack('<d', bottom)),
        # Paper, scale, start page, fit width and height, options (portrait,
        # no printer data), resolutions, header and footer margins, copies.
        record(0x00A1, struct.pack('<HHHHHHHHddH', 9, 100, 1, 1, 1, 0x0006, 600, 600, 0.3, 0.3, 1)),
        record(0x0055, struct.pack('<H', 8)),
        record(0x0200, struct.pack('<IIHHH', 0, 0, 0, 0, 0)),
        record(0x023E, struct.pack('<HHHHHHHI', 0x06B6, 0, 0, 64, 0, 0, 0, 0)),
        record(0x000A),
    ]
    return b''.join(globals_records) + b''.join(sheet_records)


def compound_file(stream):
    """A version 3 compound file with one stream, "Workbook", padded with
    zeros to 4096 bytes so that it lives in ordinary sectors."""
    sector = 512
    stream = stream + b'\x00' * max(0, 4096 - len(stream))
    data_sectors = (len(stream) + sector - 1) // sector
    if data_sectors + 2 > 128:
        raise ValueError('stream too long for one FAT sector')
    padded = stream + b'\x00' * (data_sectors * sector - len(stream))
    dir_sector = data_sectors
    fat_sector = data_sectors + 1
    end, free, fatsect = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD

    fat = [i + 1 for i in range(data_sectors - 1)] + [end, end, fatsect]
    fat += [free] * (128 - len(fat))

    def entry(name, kind, child, start, size):
        encoded = (name + '\x00').encode('utf-16-le')
        return (encoded.ljust(64, b'\x00') + struct.pack('<HBB', len(encoded), kind, 1) +
                struct.pack('<III', free, free, child) + b'\x00' * 16 + struct.pack('<I', 0) + b'\x00' * 16 +
                struct.pack('<III', start, size, 0))

    unused = b'\x00' * 68 + struct.pack('<III', free, free, free) + b'\x00' * 36 + struct.pack('<III', 0, 0, 0)
    directory = entry('Root Entry', 5, 1, end, 0) + entry('Workbook', 2, free, 0, len(stream)) + unused * 2
    header = (bytes.fromhex('D0CF11E0A1B11AE1') + b'\x00' * 16 + struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) +
              b'\x00' * 6 + struct.pack('<IIIIIIIII', 0, 1, dir_sector, 0, 4096, end, 0, end, 0) +
              struct.pack('<I', fat_sector) + struct.pack('<I', free) * 108)
    assert len(header) == 512 and len(directory) == 512
    return header + padded + directory + b''.join(struct.pack('<I', v) for v in fat)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'EmptyFiles.zip')
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, font_name, points, row_height, build, last_saved, flags, margins in VERSIONS:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, compound_file(workbook_stream(font_name, points, row_height, build, last_saved, flags,
                                                           margins)))


if __name__ == '__main__':
    main()
