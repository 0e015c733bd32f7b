#!/usr/bin/env python3
"""Writes EmptyWorkbook.xls, the older engine's empty workbook, from which
new files and new sheets are made: a compound file with a 4,096-byte
"Workbook" stream (globals and one empty worksheet "Sheet1") and the two
standard property streams. Every byte is laid out here with struct.

    python3 make_empty_workbook.py [output]
"""

import os
import struct
import sys


def rec(rid, body=b""):
    return struct.pack("<HH", rid, len(body)) + body


def w(*values):
    return struct.pack("<" + "H" * len(values), *values)


def short_string(text):
    """An 8-bit string with a one-byte count and an option byte."""
    return struct.pack("<BB", len(text), 0) + text.encode("latin-1")


def long_string(text):
    """An 8-bit string with a two-byte count and an option byte."""
    return struct.pack("<HB", len(text), 0) + text.encode("latin-1")


def bof(kind):
    return rec(0x0809, struct.pack("<HHHHII", 0x0600, kind, 4920, 1997, 0x0000C0C1, 0x00000306))


FORMATS = [
    (5, '"$"#,##0_);\\("$"#,##0\\)'),
    (6, '"$"#,##0_);[Red]\\("$"#,##0\\)'),
    (7, '"$"#,##0.00_);\\("$"#,##0.00\\)'),
    (8, '"$"#,##0.00_);[Red]\\("$"#,##0.00\\)'),
    (42, '_("$"* #,##0_);_("$"* \\(#,##0\\);_("$"* "-"_);_(@_)'),
    (41, '_(* #,##0_);_(* \\(#,##0\\);_(* "-"_);_(@_)'),
    (44, '_("$"* #,##0.00_);_("$"* \\(#,##0.00\\);_("$"* "-"??_);_(@_)'),
    (43, '_(* #,##0.00_);_(* \\(#,##0.00\\);_(* "-"??_);_(@_)'),
]


def xf(font, fmt, prot, used):
    # font, format, type and protection, alignment 0x20 (bottom), rotation,
    # indent, attributes used, borders and pattern none, fill colours 64/65.
    return rec(0x00E0, struct.pack("<HHHBBBBIIH", font, fmt, prot, 0x20, 0, 0, used, 0, 0, 0x20C0))


def xfs():
    out = [xf(0, 0, 0xFFF5, 0x00)]
    for font in (1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0):
        out.append(xf(font, 0, 0xFFF5, 0xF4))
    out.append(xf(0, 0, 0x0001, 0x00))  # the default cell format
    for fmt in (43, 41, 44, 42, 9):
        out.append(xf(1, fmt, 0xFFF5, 0xF8))
    return b"".join(out)


def styles():
    # (style XF, built-in style id): Comma, Comma [0], Currency, Currency [0],
    # Normal, Percent.
    pairs = [(16, 3), (17, 6), (18, 4), (19, 7), (0, 0), (20, 5)]
    return b"".join(rec(0x0293, struct.pack("<HBB", 0x8000 | x, s, 0xFF)) for x, s in pairs)


def globals_stream(sheet_offset):
    user = "User"
    write_access = long_string(user)
    write_access += b" " * (112 - len(write_access))
    font = rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + short_string("Arial"))
    parts = [
        bof(0x0005),
        rec(0x00E1, w(1200)),  # INTERFACEHDR
        rec(0x00C1, w(0)),  # MMS
        rec(0x00E2),  # INTERFACEEND
        rec(0x005C, write_access),
        rec(0x0042, w(1200)),  # CODEPAGE
        rec(0x0161, w(0)),  # DSF
        rec(0x01C0),  # EXCEL9FILE
        rec(0x013D, w(1)),  # TABID
        rec(0x009C, w(14)),  # FNGROUPCOUNT
        rec(0x0019, w(0)),  # WINDOWPROTECT
        rec(0x0012, w(0)),  # PROTECT
        rec(0x0013, w(0)),  # PASSWORD
        rec(0x01AF, w(0)),  # PROT4REV
        rec(0x01BC, w(0)),  # PROT4REVPASS
        rec(0x003D, w(0x0168, 0x001E, 0x3A5C, 0x23BE, 0x0038, 0, 0, 1, 0x0258)),  # WINDOW1
        rec(0x0040, w(0)),  # BACKUP
        rec(0x008D, w(0)),  # HIDEOBJ
        rec(0x0022, w(0)),  # 1904
        rec(0x000E, w(1)),  # PRECISION
        rec(0x01B7, w(0)),  # REFRESHALL
        rec(0x00DA, w(0)),  # BOOKBOOL
        font * 4,
        b"".join(rec(0x041E, w(i) + long_string(t)) for i, t in FORMATS),
        xfs(),
        styles(),
        rec(0x0160, w(1)),  # USESELFS
        rec(0x0085, struct.pack("<IBB", sheet_offset, 0, 0) + short_string("Sheet1")),  # BOUNDSHEET
        rec(0x008C, w(1, 1)),  # COUNTRY
        rec(0x01C1, struct.pack("<HHI", 0x01C1, 0, 0)),  # RECALCID
        rec(0x00FC, struct.pack("<II", 0, 0)),  # SST, empty
        rec(0x00FF, w(8)),  # EXTSST
        rec(0x0863, struct.pack("<HH8sII", 0x0863, 0, b"\0" * 8, 20, 0)),  # BOOKEXT
        rec(0x000A),
    ]
    return b"".join(parts)


def sheet_stream():
    setup = struct.pack("<HHHHHHHHddH", 0, 255, 1, 1, 1, 0x0004, 0, 0, 0.5, 0.5, 0)
    window2 = w(0x06B6, 0, 0, 64) + b"\0" * 10
    selection = struct.pack("<BHHHHHHBB", 3, 0, 0, 0, 1, 0, 0, 0, 0)
    parts = [
        bof(0x0010),
        rec(0x020B, b"\0" * 16),  # INDEX
        rec(0x000D, w(1)),  # CALCMODE
        rec(0x000C, w(100)),  # CALCCOUNT
        rec(0x000F, w(1)),  # REFMODE
        rec(0x0011, w(0)),  # ITERATION
        rec(0x0010, struct.pack("<d", 0.001)),  # DELTA
        rec(0x005F, w(1)),  # SAVERECALC
        rec(0x002A, w(0)),  # PRINTHEADERS
        rec(0x002B, w(0)),  # PRINTGRIDLINES
        rec(0x0082, w(1)),  # GRIDSET
        rec(0x0080, b"\0" * 8),  # GUTS
        rec(0x0225, w(0, 255)),  # DEFAULTROWHEIGHT
        rec(0x0081, w(0x04C1)),  # WSBOOL
        rec(0x0014),  # HEADER
        rec(0x0015),  # FOOTER
        rec(0x0083, w(0)),  # HCENTER
        rec(0x0084, w(0)),  # VCENTER
        rec(0x00A1, setup),  # SETUP
        rec(0x0055, w(8)),  # DEFCOLWIDTH
        rec(0x0200, b"\0" * 14),  # DIMENSIONS
        rec(0x023E, window2),
        rec(0x001D, selection),
        rec(0x00EF, bytes([0, 0, 0x37, 0, 0, 0])),  # phonetic settings
        rec(0x000A),
    ]
    return b"".join(parts)


def workbook_stream():
    size = len(globals_stream(0))
    stream = globals_stream(size) + sheet_stream()
    assert len(stream) <= 4096
    return stream + b"\0" * (4096 - len(stream))


def property_stream(fmtid):
    """A property set stream with one section holding the code page (1252)."""
    section = struct.pack("<II", 0, 1) + struct.pack("<II", 1, 16) + struct.pack("<IhH", 2, 1252, 0)
    section = struct.pack("<I", len(section)) + section[4:]
    header = struct.pack("<HHI16sI", 0xFFFE, 0, 0x00020A00, b"\0" * 16, 1) + fmtid + struct.pack("<I", 48)
    return header + section


def guid(text):
    a, b, c, d, e = text.split("-")
    return struct.pack("<IHH", int(a, 16), int(b, 16), int(c, 16)) + bytes.fromhex(d + e)


FREE, END, FATSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD


def dir_entry(name, kind, left, right, child, start, size):
    encoded = (name + "\0").encode("utf-16-le") if name else b""
    return (encoded.ljust(64, b"\0") + struct.pack("<HBBIII", len(encoded), kind, 1, left, right, child)
            + b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16 + struct.pack("<III", start, size, 0))


def compound_file(workbook, summary, docsummary):
    # Sectors: 0 FAT, 1 directory, 2 mini FAT, 3.. the mini stream, then the
    # Workbook stream.
    mini = b""
    mini_fat = []
    starts = []
    for data in (summary, docsummary):
        first = len(mini) // 64
        count = (len(data) + 63) // 64
        starts.append(first)
        mini_fat += [first + i + 1 for i in range(count - 1)] + [END]
        mini += data.ljust(count * 64, b"\0")
    mini_sectors = (len(mini) + 511) // 512
    wb_first = 3 + mini_sectors
    wb_sectors = len(workbook) // 512
    fat = [FATSECT, END, END]
    fat += [3 + i + 1 for i in range(mini_sectors - 1)] + [END]
    fat += [wb_first + i + 1 for i in range(wb_sectors - 1)] + [END]
    fat += [FREE] * (128 - len(fat))

    entries = [
        dir_entry("Root Entry", 5, FREE, FREE, 2, 3, len(mini)),
        dir_entry("Workbook", 2, FREE, FREE, FREE, wb_first, len(workbook)),
        dir_entry("\x05SummaryInformation", 2, 1, 3, FREE, starts[0], len(summary)),
        dir_entry("\x05DocumentSummaryInformation", 2, FREE, FREE, FREE, starts[1], len(docsummary)),
    ]
    header = (bytes.fromhex("d0cf11e0a1b11ae1") + b"\0" * 16 + struct.pack("<HHHHH", 0x003E, 3, 0xFFFE, 9, 6)
              + b"\0" * 6 + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, 2, 1, END, 0)
              + struct.pack("<I", 0) + struct.pack("<I", FREE) * 108)
    assert len(header) == 512
    out = header
    out += struct.pack("<128I", *fat)
    out += b"".join(entries)
    out += struct.pack("<128I", *(mini_fat + [FREE] * (128 - len(mini_fat))))
    out += mini.ljust(mini_sectors * 512, b"\0")
    out += workbook
    return out


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 "EmptyWorkbook.xls")
    summary = property_stream(guid("F29F85E0-4FF9-1068-AB91-08002B27B3D9"))
    docsummary = property_stream(guid("D5CDD502-2E9C-101B-9397-08002B2CF9AE"))
    with open(target, "wb") as f:
        f.write(compound_file(workbook_stream(), summary, docsummary))


if __name__ == "__main__":
    main()
