#!/usr/bin/python3
"""Writes the seed files of the fuzz targets into fuzz/seeds/<target>/.

Small valid inputs of every reader, and the hostile inputs that once read out
of bounds, looped or took quadratic time, so each stays a tested case.
rte/document.rte is not made here: the editor wrote it (SaveToStream of a
document imported from a short RTF text with styles, a link and a tab)."""

import io
import os
import struct
import zipfile
import zlib

ROOT = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- xlsx style elements and rich text items
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
write("xlsx_styles", "styles.xml",
      f"<styleSheet xmlns='{MAIN}'><fonts><font><b/><i val='0'/><sz val='11'/><color theme='1' tint='-0.25'/>"
      "<name val='Calibri'/><u val='double'/><vertAlign val='subscript'/><scheme val='minor'/></font></fonts>"
      "<fills><fill><patternFill patternType='gray0625'><fgColor rgb='FFFF0000'/><bgColor indexed='64'/>"
      "</patternFill></fill><fill><gradientFill type='path' left='0.5'><stop position='0'><color auto='1'/></stop>"
      "<stop position='1'><color rgb='FF00FF00'/></stop></gradientFill></fill></fills>"
      "<borders><border diagonalUp='1' diagonalDown='1'><left style='thin'><color indexed='8'/></left><right/>"
      "<vertical style='hair'/></border></borders>"
      "<dxfs><dxf><fill><patternFill><bgColor rgb='FFFFC7CE'/></patternFill></fill>"
      "<border><bottom style='thin'/></border></dxf></dxfs></styleSheet>")
write("xlsx_styles", "strings.xml",
      f"<sst xmlns='{MAIN}'><si><t>plain</t></si><si><r><t>a</t></r><r><rPr><b/><rFont val='Arial'/></rPr>"
      "<t xml:space='preserve'> b</t></r><r><rPr><i/></rPr><t></t></r></si>"
      "<si><t>x</t><rPh sb='0' eb='1'><t>y</t></rPh><phoneticPr fontId='1'/></si></sst>")

# ---- XML
write("xml", "namespaces.xml",
      "\ufeff<?xml version='1.0'?><r xmlns='urn:d' xmlns:x='urn:x'><!-- c --><a x:k='1&amp;&#x41;' b=\"_x0041_\">"
      "t&lt;<![CDATA[z]]>_x0042_</a><x:b/><c>\r\n</c><?pi data?></r>")
write("xml", "deep.xml", "<a>" * 3000 + "</a>" * 3000)

# ---- zip and package
CONTENT_TYPES = ("<?xml version='1.0'?><Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
                 "<Default Extension='xml' ContentType='application/xml'/>"
                 "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
                 "<Override PartName='/xl/workbook.xml' ContentType='application/vnd.openxmlformats-officedocument."
                 "spreadsheetml.sheet.main+xml'/></Types>")
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def relationships(*items):
    body = "".join(f"<Relationship Id='{i}' Type='{t}' Target='{target}'/>" for i, t, target in items)
    return f"<?xml version='1.0'?><Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>{body}</Relationships>"


def package():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", relationships(("rId1", REL + "/officeDocument", "xl/workbook.xml")))
        z.writestr("xl/workbook.xml", "<workbook><sheets><sheet name='S' r:id='rId1' xmlns:r='" + REL + "'/></sheets></workbook>")
        z.writestr("xl/_rels/workbook.xml.rels", relationships(("rId1", REL + "/worksheet", "worksheets/sheet1.xml"),
                                                               ("rId2", REL + "/styles", "/xl/styles.xml")))
        z.writestr("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r='1'><c r='A1'><v>1</v></c></row></sheetData></worksheet>")
        z.writestr("xl/styles.xml", "<styleSheet/>", compress_type=zipfile.ZIP_STORED)
    return out.getvalue()


write("package", "workbook.xlsx", package())
write("zip", "workbook.zip", package())


def raw_zip(entries, local_name=b"a", data=None):
    """One local header named local_name, and central directory entries
    (name, offset) that may share it."""
    if data is None:
        data = zlib.compress(b"\0" * 65536)[2:-4]
    size = 65536
    crc = zlib.crc32(b"\0" * size)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(data), size, len(local_name), 0)
    local += local_name + data
    central = b""
    for name, offset in entries:
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc, len(data), size,
                               len(name), 0, 0, 0, 0, 0, offset) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(local), 0)
    return local + central + end


# Entries sharing one deflated stream, and one whose local header names another file.
write("zip", "overlapping.zip", raw_zip([(b"a", 0)] + [(b"a%d" % i, 0) for i in range(200)]))
write("zip", "misnamed.zip", raw_zip([(b"b", 0)]))

# ---- OLE2: a stream whose FAT chain cycles (2 -> 3 -> 2) and declares 4 GB.


def compound_file(cycle):
    header = bytearray(512)
    header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIII", header, 44, 1, 1, 0, 4096)
    struct.pack_into("<IIII", header, 60, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    struct.pack_into("<I", header, 76, 0)
    for i in range(1, 109):
        struct.pack_into("<I", header, 76 + 4 * i, 0xFFFFFFFF)
    fat = [0xFFFFFFFF] * 128
    fat[0:4] = [0xFFFFFFFD, 0xFFFFFFFE, 3, 2 if cycle else 0xFFFFFFFE]
    directory = bytearray(512)

    def entry(index, name, kind, child, start, size):
        at = 128 * index
        encoded = name.encode("utf-16-le")
        directory[at:at + len(encoded)] = encoded
        struct.pack_into("<HBBIII", directory, at + 64, len(encoded) + 2, kind, 1, 0xFFFFFFFF, 0xFFFFFFFF, child)
        struct.pack_into("<II", directory, at + 116, start, size)

    entry(0, "Root Entry", 5, 1, 0xFFFFFFFE, 0)
    entry(1, "Workbook", 2, 0xFFFFFFFF, 2, 0xFFFFF000 if cycle else 1024)
    return bytes(header) + struct.pack("<128I", *fat) + bytes(directory) + bytes(range(256)) * 4


write("ole2", "cycle.cfb", compound_file(True))

# ---- RTF
write("rtf", "styles.rtf",
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24 plain "
      "{\\b bold}{\\i\\ul\\strike x}{\\super 2}{\\sub 3}\\cf1 red\\par\\qc centred\\tab\\par"
      "{\\pntext\\f1 \\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb \\'b7}}item\\par"
      "{\\field{\\*\\fldinst HYPERLINK \"http://a.b/\"}{\\fldrslt link}}\\u8364?\\'e9}")


def metafile(width, height, bits, pixels):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 0, 0, 0, 0)
    record = struct.pack("<IH", (6 + 2 + 20 + 40 + len(pixels)) // 2, 0x0F43) + bytes(22) + info + pixels
    return bytes(18) + record


# A bit count of 0 once made a 20,000 x 20,000 picture of these few bytes.
write("rtf", "bitcount0.rtf", "{\\rtf1{\\pict\\wmetafile8 " + metafile(20000, 20000, 0, b"").hex() + "}}")
write("rtf", "bitmap24.rtf", "{\\rtf1{\\pict\\wmetafile8 " + metafile(2, 2, 24, bytes(range(16))).hex() + "}}")
write("rtf", "paragraphs.rtf", "{\\rtf1 " + "p\\par " * 5000 + "}")

# ---- .rte: a property list of one-byte items past what the input may decode into.
write("rte", "long_list.rte", b"TPF0\x0bTStateSaver\x00\x0eSaveState.Tags\x01" + b"\x08" * 40000 + b"\x00\x00\x00")

# ---- plain text with links
write("plain_text", "links.txt", "one\r\nsee http://a.b now www.c.d\tx\r\n\r\nmailto:e@f.g end")
write("plain_text", "utf8.txt", "\ufeffcaf\u00e9 \u65e5\u672c http://x.y\n")
write("plain_text", "utf16.txt", "\ufeffline http://u.v\r\n".encode("utf-16-le"))
write("plain_text", "many_links.txt", "see http://example.org " * 2000)

# ---- engine HTML and the PDF writer's HTML text engine
write("engine_html", "markup.html",
      "<b>bold</b><i>it</i><u>u</u><s>s</s><sub>2</sub><sup>3</sup><font face='Arial' size='3' color='#ff0000'>f"
      "</font>&amp;&lt;&#65;&#x42;&nbsp;&unknown;<br/><p>para</p>")
write("pdf_html", "markup.html",
      "<#b>x<font size=\"3\" color=\"#cc0000\" face=\"DejaVu Serif\">red</font> <b>b</b><i>i</i><u>u</u>"
      "x<sup>2</sup>H<sub>2</sub>O <a href=\"http://a.b\">link</a><br/><ul><li>one</li></ul><hr>"
      "<p align=\"center\">c</p>&amp;&euro;<img src=\"none\">\r\n")
write("pdf_html", "nested.html", "<b>x" * 10000)

# ---- number formats: eight bytes of value, a kind byte (0 number, 1 date-time), the format.


def number_format(value, kind, fmt):
    return struct.pack("<dB", value, kind) + fmt.encode("utf-8")


for name, value, kind, fmt in [
    ("general", 1234.5678, 0, "General"),
    ("sections", -12.5, 0, "#,##0.00_);[Red](#,##0.00);\"zero\";@"),
    ("date", 45000.75, 1, "yyyy-mm-dd hh:mm:ss.000 AM/PM dddd mmmm"),
    ("fraction", 3.14159, 0, "# ??/??"),
    ("locale", 45000.0, 0, "[$-F800]"),
    ("currency", 9.99, 0, "[$\u20ac-407] #,##0.00"),
    ("exponent_zero", 0.0, 0, "0.00000000000000000E+0"),
    ("elapsed_hours", 1e300, 0, "[h]:mm"),
    ("elapsed_minutes", 1e16, 0, "[m]"),
    ("elapsed_infinity", float("inf"), 0, "[s]"),
    ("general_date", 1e12, 1, "General"),
    ("nan_date", float("nan"), 1, ""),
    ("many_zeros", 1.0, 0, "0" * 20000),
]:
    write("number_format", name + ".bin", number_format(value, kind, fmt))

# ---- date-time texts: a styles byte, then the text.
for name, text in [("iso", "2024-02-29T13:45:30.123Z"), ("local", "12/31/1999 11:59 PM"),
                   ("words", "31 December 1999"), ("garbage", "99/99/99999 99:99")]:
    write("date_time_text", name + ".bin", b"\x00" + text.encode("utf-8"))

# ---- cell and range texts: base row (2 bytes), base column (1 byte), style (1 byte: odd is R1C1), text.


def reference(row, col, r1c1, text):
    return struct.pack("<HBB", row, col, 1 if r1c1 else 0) + text.encode("utf-8")


for name, row, col, r1c1, text in [
    ("a1", 1, 1, False, "$A$1:XFD1048576"),
    ("sheet", 3, 3, False, "'My Sheet'!B2:C3"),
    ("r1c1", 5, 5, True, "R[-1]C:R1C[2]"),
    ("r0c0", 5, 5, True, "R0C0"),
    ("past_sheet", 5, 5, True, "R9999999C99999"),
    ("column_rows", 0, 0, True, "C:r"),
]:
    write("cell_ranges", name + ".bin", reference(row, col, r1c1, text))

# ---- BIFF8 cell storage: record streams of SST (with CONTINUE), cells, MULRK, MULBLANK, ROW, DIMENSIONS.


def record(rid, body):
    return struct.pack("<HH", rid, len(body)) + body


def cell(rid, row, col, xf, value=b""):
    return record(rid, struct.pack("<HHH", row, col, xf) + value)


def sst_string(text, wide=False):
    if wide:
        return struct.pack("<HB", len(text), 1) + text.encode("utf-16-le")
    return struct.pack("<HB", len(text), 0) + text.encode("latin-1")


wide_text = "".join(chr(0x4E00 + i) for i in range(40))
sst_body = struct.pack("<II", 4, 3) + sst_string("plain") + sst_string("caf\u00e9") + struct.pack("<HB", 40, 1)
write("biff8_cells", "cells.bin",
      record(0x00FC, sst_body + wide_text[:10].encode("utf-16-le"))
      + record(0x003C, b"\x00" + b"abcdefghij" + b"\x01" + wide_text[20:].encode("utf-16-le"))
      + record(0x0200, struct.pack("<IIHHH", 0, 10, 0, 12, 0))
      + record(0x0208, struct.pack("<HHHHHHBBH", 0, 0, 12, 0x8000 + 300, 0, 0, 0xA3, 1, 0x7015))
      + cell(0x00FD, 0, 0, 15, struct.pack("<I", 0)) + cell(0x00FD, 0, 1, 15, struct.pack("<I", 2))
      + cell(0x027E, 0, 2, 15, struct.pack("<I", 0x405EC001)) + cell(0x0203, 0, 3, 15, struct.pack("<d", 0.07))
      + cell(0x0203, 0, 4, 15, struct.pack("<d", float("inf"))) + cell(0x0205, 0, 5, 15, b"\x02\x00")
      + cell(0x0205, 0, 6, 15, b"\x63\x01") + cell(0x0201, 0, 7, 15)
      + cell(0x0204, 0, 8, 15, struct.pack("<HB", 3, 0) + b"abc")
      + cell(0x00D6, 0, 9, 15, struct.pack("<HB", 3, 0) + b"xyz" + struct.pack("<HHHHH", 2, 0, 5, 1, 6))
      + record(0x00BD, struct.pack("<HHHIHIH", 1, 2, 16, 0x3FF00000, 17, 0x2FAF080E, 3))
      + record(0x00BE, struct.pack("<HHHHHH", 2, 0, 15, 15, 15, 2)))
# Hostile: a short SST that claims four billion strings, a LABELSST past the
# table, a cell holding a string when a second SST (which runs past its
# record) comes, a MULRK cut inside its item, a short BOOLERR.
write("biff8_cells", "hostile.bin",
      record(0x00FC, struct.pack("<II", 0xFFFFFFFF, 0xFFFFFFFF) + sst_string("one"))
      + record(0x00FD, struct.pack("<HHHI", 0, 0, 0, 7))
      + record(0x00FD, struct.pack("<HHHI", 0, 1, 0, 0))
      + record(0x00FC, struct.pack("<II", 1, 1) + struct.pack("<HB", 200, 1) + b"ab")
      + record(0x00BD, struct.pack("<HHHI", 0, 250, 15, 2))
      + record(0x0205, struct.pack("<HHH", 0, 0, 0)))
