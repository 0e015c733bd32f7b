#!/usr/bin/python3
"""Writes the seed files of the fuzz targets into fuzz/seeds/<target>/.

Small valid inputs of every reader, and the hostile inputs that once read out
of bounds, looped or took quadratic time, so each stays a tested case.
rte/document.rte is not made here: the editor wrote it (SaveToStream of a
document imported from a short RTF text with styles, a link and a tab)."""

import io
import os
import struct
import sys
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


# ---- client dataset files
PACKET_FIELDS = ("<fields><field name='ID' type='autoinc'/><field name='Name' type='string' size='50'/>"
                 "<field name='Notes' type='memo'/><field name='Port' type='int16'/><field name='Count' type='int32'/>"
                 "<field name='Colour' type='int64'/><field name='On' type='bool'/>"
                 "<field name='When' type='datetime'/></fields>")
write("data_packet", "rows.cds",
      "<?xml version='1.0' encoding='UTF-8'?><dataset version='1'>" + PACKET_FIELDS +
      "<rows autoinc='3'><row ID='1' Name='Ann &amp; &quot;Bo&quot;' Notes='a&#10;b' Port='995' Count='-7'"
      " Colour='4294901760' On='true' When='2026-12-12T18:05:07.250'/><row ID='2'/></rows></dataset>")
write("data_packet", "empty.cds", "<dataset version='1'>" + PACKET_FIELDS + "</dataset>")
write("data_packet", "dtd.cds", "<!DOCTYPE d [<!ENTITY a 'aaaaaaaa'><!ENTITY b '&a;&a;&a;&a;'>]>"
      "<dataset version='1'><fields/><rows><row/></rows></dataset>")
write("data_packet", "bad_value.cds", "<dataset version='1'>" + PACKET_FIELDS +
      "<rows><row Count='99999999999' When='2026-02-30T00:00:00.000'/></rows></dataset>")
# Many fields and more empty rows than a file of its size may hold (each
# row takes a slot for each field); names that differ only in case.
write("data_packet", "many_fields_rows.cds", "<dataset version='1'><fields>" +
      "".join("<field name='f%d' type='int32'/>" % i for i in range(1500)) + "</fields><rows>" + "<row/>" * 1000 +
      "</rows></dataset>")
# Many fields and rows that each give one of them, out of field order too:
# a row holds the values it gives, not a slot for every field.
write("data_packet", "sparse_rows.cds", "<dataset version='1'><fields>" +
      "".join("<field name='f%d' type='int32'/>" % i for i in range(1500)) + "</fields><rows>" +
      "".join("<row f%d='%d'/>" % (1499 - i % 7, i) for i in range(1000)) + "<row f9='1' f3='2'/></rows></dataset>")
write("data_packet", "fields_case.cds", "<dataset version='1'><fields><field name='Stra\u00dfe' type='int32'/>"
      "<field name='STRASSE' type='int32'/></fields><rows><row/></rows></dataset>")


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

# ---- The older engine's compound file: a small sound container (FAT, directory,
# mini FAT, mini stream, a 5000-byte Workbook, a storage) and the same bent:
# looping directory, mini FAT and DIF chains, a sibling tree that loops, a
# forged mini stream cutoff.


def legacy_cfb(fat_patch=None, minifat_patch=None, dif=None, small_right=0xFFFFFFFF, cutoff=4096):
    fat = [0xFFFFFFFF] * 128
    fat[0:4] = [0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE]
    fat[4:14] = list(range(5, 14)) + [0xFFFFFFFE]
    for k, v in (fat_patch or {}).items():
        fat[k] = v
    minifat = [1, 0xFFFFFFFE] + [0xFFFFFFFF] * 126
    for k, v in (minifat_patch or {}).items():
        minifat[k] = v
    header = bytearray(512)
    header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    dif_start, dif_count = (14, dif) if dif else (0xFFFFFFFE, 0)
    struct.pack_into("<IIII", header, 44, 1, 1, 0, cutoff)
    struct.pack_into("<IIII", header, 60, 2, 1, dif_start, dif_count)
    struct.pack_into("<I", header, 76, 0)
    for i in range(1, 109):
        struct.pack_into("<I", header, 76 + 4 * i, 0xFFFFFFFF)
    directory = bytearray(512)

    def entry(index, name, kind, left, right, child, start, size):
        at = 128 * index
        encoded = name.encode("utf-16-le")
        directory[at:at + len(encoded)] = encoded
        struct.pack_into("<HBBIII", directory, at + 64, len(encoded) + 2, kind, 1, left, right, child)
        struct.pack_into("<II", directory, at + 116, start, size)

    none = 0xFFFFFFFF
    entry(0, "Root Entry", 5, none, none, 1, 3, 128)
    entry(1, "Workbook", 2, 2, 3, none, 4, 5000)
    entry(2, "Small", 2, none, small_right, none, 0, 100)
    entry(3, "Sub", 1, none, none, none, 0, 0)
    mini = bytes((i * 7 + 1) & 0xFF for i in range(100)).ljust(512, b"\0")
    workbook = bytes((i * 7 + 3) & 0xFF for i in range(5000)).ljust(5120, b"\0")
    extra = b""
    if dif:
        extra = b"\xff" * 508 + struct.pack("<I", 14)
    return (bytes(header) + struct.pack("<128I", *fat) + bytes(directory) + struct.pack("<128I", *minifat)
            + mini + workbook + extra)


write("legacyxls_ole2", "sound.cfb", legacy_cfb())
write("legacyxls_ole2", "directory_loop.cfb", legacy_cfb(fat_patch={1: 1}))
write("legacyxls_ole2", "workbook_loop.cfb", legacy_cfb(fat_patch={8: 5}))
write("legacyxls_ole2", "minifat_loop.cfb", legacy_cfb(minifat_patch={1: 0}))
write("legacyxls_ole2", "dif_loop.cfb", legacy_cfb(dif=3))
write("legacyxls_ole2", "sibling_loop.cfb", legacy_cfb(small_right=1))
write("legacyxls_ole2", "forged_cutoff.cfb", legacy_cfb(cutoff=0x80000000))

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

# ---- the older engine's number formats: eight bytes of value (a double), the format.
for name, value, fmt in [
    ("sections", -12.5, "#,##0.00_);[Red](#,##0.00);\"zero\";@"),
    ("conditions", 50.0, "[>100][Red]0.0;[<-100]0;0.00"),
    ("date", 45000.75, "dd/mm/yyyy h:mm:ss AM/PM"),
    ("elapsed", 1.5, "[h]:mm:ss"),
    ("elapsed_huge", 1e300, "[h]"),
    ("elapsed_infinity", float("inf"), "[ss]"),
    ("locale", 45000.0, "[$-F800]"),
    ("currency", 9.99, "[$\u20ac-407]#,##0.00"),
    ("text", 0.0, "0;0;0;\"x\"@"),
    ("fraction", 3.14159, "# ??/??"),
    ("broken", 1.0, "[$-\"\\*_[>"),
]:
    write("legacyxls_number_format", name + ".bin", struct.pack("<d", value) + fmt.encode("utf-8"))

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
    ("row_column", 0, 0, True, "R1:C1"),
    ("column_row", 0, 0, True, "C2:R3"),
    ("cell_row", 4, 4, True, "R2C3:R4"),
]:
    write("cell_ranges", name + ".bin", reference(row, col, r1c1, text))

# ---- cell format records: a kind byte (0 FONT, 1 FORMAT, 2 XF, 3 older XF, 4 STYLE, 5 DXF), then the body.

font = struct.pack("<HHHHHBBBB", 200, 0x0001, 8, 700, 0, 1, 0, 0, 0) + bytes([5, 1]) + "Arial".encode("utf-16-le")
write("format_records", "font.bin", b"\x00" + font)
write("format_records", "format.bin", b"\x01" + struct.pack("<HHB", 164, 5, 1) + "0.00%".encode("utf-16-le"))
write("format_records", "xf.bin", b"\x02" + struct.pack("<HHHBBBBIIH", 0, 164, 1, 0x21, 90, 0x12, 0xFC,
                                                            0x11223344, 0x55667788, 0x20C0))
write("format_records", "style.bin", b"\x04" + struct.pack("<HBB", 0x8000, 3, 0xFF))
sys.path.insert(0, os.path.join(ROOT, "..", "..", "tests", "data", "formats"))
import dxf_bodies  # noqa: E402  the DXF bodies of the tests
write("format_records", "dxf.bin", b"\x05" + dxf_bodies.body(*dxf_bodies.EVERY))
write("format_records", "dxf_gradient.bin", b"\x05" + dxf_bodies.body(*dxf_bodies.GRADIENT))

# ---- theme records: records of a 16-bit length and a body; the first is THEME, the rest CONTINUEFRT.


def theme_records(*bodies):
    return b"".join(struct.pack("<H", len(b)) + b for b in bodies)


THEME_HEADER = struct.pack("<H", 0x0896) + bytes(10)
FRT_HEADER = struct.pack("<H", 0x087F) + bytes(10)
write("theme_record", "standard.bin", theme_records(THEME_HEADER + struct.pack("<I", 124226)))
write("theme_record", "unknown_version.bin", theme_records(THEME_HEADER + struct.pack("<I", 7)))
write("theme_record", "continued.bin",
      theme_records(THEME_HEADER + bytes(4) + b"PK" * 4103 + b"P", FRT_HEADER + b"K" * 300, FRT_HEADER))
write("theme_record", "short_continue.bin", theme_records(THEME_HEADER + bytes(4) + b"PK", b"\x7f\x08\x00"))

# ---- cryptography: a kind byte (0 PFX, 1 base64, 2-4 cipher text in CBC, ECB, CFB), then its input.
write("crypto", "base64.bin", b"\x01SGVs\r\nbG8gd29y\r\nbGQ=")
write("crypto", "base64_bad.bin", b"\x01SGV*bG8=")
write("crypto", "cbc_odd.bin", b"\x02\x07" + bytes(range(37)))
write("crypto", "ecb_blocks.bin", b"\x03\x00" + bytes(range(64)))
write("crypto", "cfb_one.bin", b"\x04\x01" + bytes(range(21)))
with open(os.path.join(ROOT, "..", "..", "tests", "data", "crypto", "signer.pfx"), "rb") as pfx:
    write("crypto", "pfx.bin", b"\x00\x0bdravix-test" + pfx.read())
write("crypto", "pfx_cut.bin", b"\x00\x00" + b"\x30\x82\x0a\x00\x02\x01\x03")

# ---- sheet settings records: 16-bit id, 16-bit size, body; one after the other.

# ---- BIFF8 cell storage: record streams of SST (with CONTINUE), cells, MULRK, MULBLANK, ROW, DIMENSIONS.


def record(rid, body):
    return struct.pack("<HH", rid, len(body)) + body


def header_text(text):
    return struct.pack("<HB", len(text), 0) + text.encode("latin-1")


def selection(pane, ranges):
    body = struct.pack("<BHHHH", pane, 1, 2, 0, len(ranges))
    return body + b"".join(struct.pack("<HHBB", *r) for r in ranges)


SETUP = bytes.fromhex("0000ff0001000100010004010001010100000000000000e03f000000000000e03f0100")
footer = "&L&\"Times New Roman,Bold Italic\"&14x&KFF0000red&Ctitle&&&R&P of &N&D&T&F&Z&G\nend"
write("biff8_sheet_settings", "settings.bin", b"".join([
    record(0x0055, struct.pack("<H", 10)),
    record(0x007D, struct.pack("<6H", 0, 3, 3000, 15, 0x0102, 0)),
    record(0x007D, struct.pack("<6H", 4, 255, 2340, 15, 0x0001, 0)),
    record(0x023E, bytes.fromhex("be0600000000400000000000960000000000")),
    record(0x088B, struct.pack("<H10xHB", 0x088B, 75, 3) + b"\x00"),
    record(0x00A0, struct.pack("<HH", 3, 2)),
    record(0x0041, struct.pack("<5H", 1, 2, 2, 1, 0)),
    record(0x001D, selection(0, [(2, 5, 1, 3), (7, 7, 0, 255)])),
    record(0x001D, selection(3, [(0, 0, 0, 0)])),
    record(0x003D, bytes.fromhex("00000000f9514731380000000000010058020000")[:18]),
    record(0x0014, header_text("&LPage &P&R&A")),
    record(0x0015, header_text(footer)),
    record(0x0083, struct.pack("<H", 1)),
    record(0x0084, struct.pack("<H", 2)),
    record(0x0026, struct.pack("<d", 60.0)),
    record(0x0029, struct.pack("<d", 0.75)),
    record(0x004D, bytes(40)),
    record(0x00A1, SETUP),
    record(0x0033, struct.pack("<H", 3)),
    record(0x089C, struct.pack("<H10x16xH4H", 0x089C, 0x07, 4, 0, 0, 5) + header_text("even") + header_text("first")),
    record(0x001B, struct.pack("<H", 3) + struct.pack("<3H", 10, 0, 255) * 2 + struct.pack("<3H", 20, 0, 255)),
    record(0x001A, struct.pack("<H", 1) + struct.pack("<3H", 3, 0, 0xFFFF)),
]))
# Bodies shorter than their fields, and counts that run past the body.
write("biff8_sheet_settings", "short.bin", b"".join([
    record(0x023E, bytes(14)),
    record(0x001D, struct.pack("<BHHHH", 3, 0, 0, 0, 500)),
    record(0x001B, struct.pack("<H", 900)),
    record(0x0014, struct.pack("<H", 200)),
    record(0x0083, b"\x02"),
    record(0x00A1, b"\x01"),
    record(0x089C, bytes(27)),
    record(0x0041, b"\x05"),
]))
# A margin that is not a number: once written but not counted in the size.
write("biff8_sheet_settings", "nan_margin.bin", record(0x0026, struct.pack("<Q", 0x7FFFFFF763FFCB00)))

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

# ---- formula cells: FORMULA, SHRFMLA, ARRAY, TABLE and STRING records of a sheet.
def formula(row, col, expr, flags=0, result=struct.pack("<d", 1.0)):
    return record(0x0006, struct.pack("<HHH", row, col, 15) + result + struct.pack("<HIH", flags, 0, len(expr)) + expr)


def exp(row, col):
    return struct.pack("<BHH", 0x01, row, col)


shared = b"\x2C\x00\x00\xFF\xFF\x1E\x01\x00\x03"  # A1+1 relative to B1
write("biff8_formula_cells", "cells.bin",
      record(0x0208, struct.pack("<HHHHHHBBH", 0, 0, 4, 255, 0, 0, 0, 1, 15))
      + cell(0x027E, 0, 0, 15, struct.pack("<I", 0x3FF00000))
      + formula(0, 1, exp(0, 1), 8)
      + record(0x04BC, struct.pack("<HHBBBBH", 0, 2, 1, 1, 0, 3, len(shared)) + shared)
      + formula(1, 1, exp(0, 1), 8) + formula(2, 1, exp(0, 1), 8)
      + formula(0, 2, exp(0, 2))
      + record(0x0221, struct.pack("<HHBBHIH", 0, 1, 2, 2, 0, 0, 13) + b"\x25\x00\x00\x01\x00\x00\xC0\x00\xC0\x1E\x02\x00\x05")
      + formula(1, 2, exp(0, 2))
      + formula(0, 3, b"\x17\x03\x00abc", result=b"\x00" * 6 + b"\xFF\xFF")
      + record(0x0207, struct.pack("<HB", 3, 0) + b"abc")
      + formula(3, 0, struct.pack("<BHH", 0x02, 3, 0))
      + record(0x0236, struct.pack("<HHBBHHHHH", 3, 5, 0, 0, 4, 0, 1, 0, 0))
      + formula(4, 0, b"\x24\x04\x00\x00\x00"))
# Hostile: ARRAY and STRING with no formula, a SHRFMLA after a plain formula,
# a formula whose expression runs past its record, a STRING that claims more
# characters than it holds, a tExp that names its own cell twice.
write("biff8_formula_cells", "hostile.bin",
      record(0x0221, b"\x00" * 14) + record(0x0207, struct.pack("<HB", 3, 0) + b"a")
      + formula(0, 0, b"\x1E\x01\x00")
      + record(0x04BC, struct.pack("<HHBBBBH", 0, 0, 0, 0, 0, 1, 200) + b"\x1E")
      + record(0x0006, struct.pack("<HHH", 0, 1, 15) + b"\x00" * 14 + struct.pack("<H", 300) + b"\x1E\x01")
      + formula(0, 2, b"\x17\x03\x00abc", result=b"\x00" * 6 + b"\xFF\xFF")
      + record(0x0207, struct.pack("<HB", 9000, 1) + b"a\x00")
      + formula(1, 1, exp(1, 1)) + formula(1, 1, exp(1, 1))
      + record(0x04BC, struct.pack("<HHBBBBH", 1, 1, 1, 1, 0, 1, 5) + exp(1, 1)))

# ---- formula texts: an options byte (1 loading, 2 R1C1, 4 relative forms, 8 xls limits), then the text.
for name, options, text in [
        ("operators.bin", 0, '=-(1+2)*3^2%&"a""b"<>A1:B2 C1,D1'),
        ("functions.bin", 0, "=IF(A1>0,SUM(Sheet2!A1:A3),IFERROR(1/0,{1,2;TRUE,#N/A}))+MyFunc(Rate)"),
        ("spaces.bin", 0, "= SUM( A1 ,\n B1 )\n+ 1"),
        ("loading.bin", 1, "=_xlfn.XLOOKUP(1,Table1[[#This Row],[a]:[b]],[1]Data!A1)"),
        ("r1c1.bin", 2, "=R[-1]C+R1C1:R2C[2]+C:C"),
        ("relative.bin", 4, "=A1+Sheet2!$B2:C$3"),
        ("xls_limits.bin", 8, "=A65536+IV1"),
        ("bare_range.bin", 1, "=SUM(Sales[[#Data],Qty:Price])+_xlfn.LAMBDA(_xlpm.a,_xlpm.a+1)(B2)"),
]:
    write("formula_text", name, bytes([options]) + text.encode("utf-8"))

# ---- BIFF8 formula bytes: an options byte, the expression's size (16 bits), expression and extra data;
# the formulas xlwt compiled for the tests and hostile ones.
with open(os.path.join(ROOT, "..", "..", "tests", "data", "formulas", "xlwt_formulas.txt")) as lines:
    for number, line in enumerate(lines):
        expression = bytes.fromhex(line.split("\t")[1].strip())
        write("biff8_formula", "xlwt_%02d.bin" % number, b"\x00" + struct.pack("<H", len(expression)) + expression)
for name, options, expression, extra in [
        ("array.bin", 0, "2000000000000000", "0100000103000000000000f03f0201000061"),
        ("array_bomb.bin", 0, "2000000000000000", "ffffff"),
        ("memarea.bin", 0, "260000000009002500000100000000002903001e010003", "01000000010000000000"),
        ("future.bin", 4, "23020000001e01001e02002203ff00", ""),
        ("unknown_id.bin", 4, "1e01003e", ""),
        ("choose.bin", 0, "1e01001904020006000d0014001e020019080a001e030019080300" "42036400", ""),
        ("relative_3d.bin", 0x19, "3a0000ffff01c03b0200010002000080ff80", ""),
        # a label reference (0x18) in a cell formula, kept as read
        ("label_ref.bin", 0x80, "491500180a00000c8025010003000c000c0023170000000f", ""),
        ("kept_array.bin", 0x80, "1e01002002000000000000003e", "000000010000000000000000"),
]:
    expression = bytes.fromhex(expression)
    write("biff8_formula", name, bytes([options]) + struct.pack("<H", len(expression)) + expression +
          bytes.fromhex(extra))

# ---- conditional format records of a sheet, as in a BIFF8 stream (id, size, body): LibreOffice's CONDFMT
# and three CF records (cell-is with a fill, cell-is between with a font, an expression with borders), a
# CONDFMT12 with a data bar CF12, and a CONDFMT with a CF, its CFEX and a CF12 announced by a CFEX.
def cf_stream(*records):
    return b"".join(struct.pack("<HH", rid, len(body)) + body for rid, body in records)


LIBREOFFICE_CF = [
    (0x01B0, "030001000000090000000200020000000900000000000000090002000200"),
    (0x01B1, "010503000000ffff3820000000043c051e3200"),
    (0x01B1, "010103000500ffff3f04" + "00" * 64 + "ffffffff02000000bc020000000000000c000000000000009800000001000000"
     "010000000000000000000000000000000000000001001e14004400000100"),
    (0x01B1, "02000f000000ffc33f10000011110804080400004c000000c01e14004127001e00000b"),
]
write("condfmt_records", "libreoffice.bin", cf_stream(*[(rid, bytes.fromhex(h)) for rid, h in LIBREOFFICE_CF]))
BOUNDS = struct.pack("<HHHH", 0, 9, 0, 0)
DATABAR = (struct.pack("<H", 0x087A) + bytes(10) + bytes([4, 0]) + struct.pack("<HH", 0, 0) + bytes(6) +
           struct.pack("<H", 0) + bytes([1]) + struct.pack("<HH", 1, 3) + bytes([16]) + bytes(16) +
           bytes(3) + bytes([0, 10, 90]) + struct.pack("<I", 2) + bytes([0x63, 0x8E, 0xC6, 0xFF]) + struct.pack("<d", 0) +
           bytes([2]) + struct.pack("<H", 0) + bytes([3]) + struct.pack("<H", 0))
write("condfmt_records", "databar.bin", cf_stream(
    (0x0879, struct.pack("<HH", 0x0879, 1) + BOUNDS + struct.pack("<HH", 1, 2) + BOUNDS + struct.pack("<H", 1) + BOUNDS),
    (0x087A, DATABAR)))
TOP10 = (struct.pack("<H", 0x087A) + bytes(10) + bytes([5, 0]) + struct.pack("<HH", 0, 0) + bytes(6) +
         struct.pack("<H", 0) + bytes([3]) + struct.pack("<HH", 2, 5) + bytes([16]) + bytes([1, 10, 0]) + bytes(13) +
         struct.pack("<HBBH", 4, 0, 1, 10))
write("condfmt_records", "cfex.bin", cf_stream(
    (0x01B0, struct.pack("<HH", 1, 2) + BOUNDS + struct.pack("<H", 2) + BOUNDS + struct.pack("<HHHH", 0, 9, 2, 2)),
    (0x01B1, bytes.fromhex("010503000000ffff3820000000043c051e3200")),
    (0x087B, struct.pack("<HH", 0x087B, 1) + BOUNDS + struct.pack("<IHHBBHBB", 0, 1, 0, 5, 0, 3, 1, 0) +
     bytes([16]) + bytes(16)),
    (0x087B, struct.pack("<HH", 0x087B, 1) + BOUNDS + struct.pack("<IH", 1, 1)),
    (0x087A, TOP10)))
write("condfmt_records", "cf_first.bin", cf_stream((0x01B1, bytes.fromhex("010503000000ffff3820000000043c051e3200"))))


# ---- LAN tethering: datagrams and frames (first byte: 1 handshake limit, 0 paired)
def tstr(s):
    b = s.encode("utf-8")
    return struct.pack("<H", len(b)) + b


def tframe(kind, body):
    return struct.pack("<IB", 1 + len(body), kind) + body


TID_A, TID_B = bytes(range(16)), bytes(range(16, 32))
write("tether", "query.bin", b"DVXT" + struct.pack("<HB", 1, 1) + TID_A)
write("tether", "answer.bin", b"DVXT" + struct.pack("<HB", 1, 2) + TID_A + tstr("Tessaro") + struct.pack("<H", 41910))
write("tether", "handshake.bin", b"\x01" + tframe(1, struct.pack("<H", 3) + TID_A + tstr("Tessaro") + bytes(32)) +
      tframe(2, struct.pack("<H", 3) + TID_B + tstr("Tessaro") + bytes(32) + bytes(16)) +
      tframe(3, bytes(32)) + tframe(4, bytes(32)))
write("tether", "paired.bin", b"\x00" + tframe(5, struct.pack("<H", 2) + TID_A + tstr("TessaroApp1:A 1") + tstr("a") +
                                               TID_B + tstr("Other") + tstr("a")) +
      tframe(6, TID_A + TID_B) + tframe(8, TID_A + TID_B + tstr("TextR|x") + struct.pack("<I", 3) + b"abc"))
write("tether", "oversize.bin", b"\x01" + struct.pack("<IB", 0x7FFFFFFF, 8) + bytes(16))
write("tether", "bad_counts.bin", b"\x00" + tframe(5, struct.pack("<H", 65535) + TID_A) +
      tframe(8, TID_A + TID_B + struct.pack("<H", 9000)) + tframe(8, TID_A + TID_B + tstr("") + struct.pack("<I", 99)))

# ---- the LAN tab's received documents: the native stream, then the memo's lines
with open(os.path.join(ROOT, "rte", "document.rte"), "rb") as f:
    RTE_DOCUMENT = f.read()
write("lan_stream", "document_and_memo.bin", RTE_DOCUMENT + b"first line\r\nsecond \xe9\r\n")
write("lan_stream", "memo_like_record.bin", RTE_DOCUMENT + b"TPF0\x05TMemo\x00\x00\x00")
write("lan_stream", "utf16_memo.bin", RTE_DOCUMENT + b"\xff\xfeh\x00i\x00\r\x00\n\x00")


# ---- merged areas and hyperlinks of a sheet
def rec(rid, body):
    return struct.pack("<HH", rid, len(body)) + body


def hstring(text):
    return struct.pack("<I", len(text) + 1) + (text + "\0").encode("utf-16-le")


STD_LINK = bytes.fromhex("d0c9ea79f9bace118c8200aa004ba90b")
URL_MONIKER = bytes.fromhex("e0c9ea79f9bace118c8200aa004ba90b")
FILE_MONIKER = bytes.fromhex("0303000000000000c000000000000046")
REF = struct.pack("<HHHH", 1, 1, 2, 2)
url = "https://example.com/"
url_link = (REF + STD_LINK + struct.pack("<II", 2, 0x17) + hstring("Example") + URL_MONIKER
            + struct.pack("<I", 2 * (len(url) + 1)) + (url + "\0").encode("utf-16-le"))
file_link = (REF + STD_LINK + struct.pack("<II", 2, 0x09) + FILE_MONIKER + struct.pack("<HI", 2, 9) + b"book.xls\0"
             + struct.pack("<I", 0xDEADFFFF) + bytes(20) + struct.pack("<I", 0) + hstring("Sheet2!A1"))
tip = struct.pack("<H", 0x0800) + REF + "Go\0".encode("utf-16-le")
write("biff8_ranges", "ranges.bin",
      rec(0x00E5, struct.pack("<H", 2) + struct.pack("<HHHH", 0, 1, 0, 1) + struct.pack("<HHHH", 4, 4, 0, 3))
      + rec(0x01B8, url_link) + rec(0x0800, tip) + rec(0x01B8, file_link))
write("biff8_ranges", "hostile.bin",
      rec(0x00E5, struct.pack("<H", 0xFFFF) + bytes(8))
      + rec(0x01B8, REF + STD_LINK + struct.pack("<II", 2, 0x10) + struct.pack("<I", 0xFFFFFFFF))
      + rec(0x01B8, REF + STD_LINK + struct.pack("<II", 2, 0x08) + struct.pack("<I", 0))
      + rec(0x01B8, REF + STD_LINK + struct.pack("<II", 2, 0x01) + URL_MONIKER + struct.pack("<I", 0x7FFFFFFF)))


# ---- defined names and external references: records of a 16-bit id, a 16-bit length and a body.
def names_stream(*records):
    return b"".join(record(rid, body) for rid, body in records)


def supbook_string(text):
    return struct.pack("<HB", len(text), 0) + text.encode("latin-1")


NAME_PRINT_AREA = (struct.pack("<HBBHHHBBBB", 0x20, 0, 1, 11, 0, 1, 0, 0, 0, 0) + b"\x00\x06" +
                   b"\x3b" + struct.pack("<HHHHH", 0, 0, 9, 0, 3))
NAME_LOCAL = (struct.pack("<HBBHHHBBBB", 0, 0, 3, 9, 0, 2, 0, 0, 0, 0) + b"\x00Rng" +
              b"\x3a" + struct.pack("<HHH", 1, 4, 2))
write("biff8_names", "workbook.bin", names_stream(
    (0x01AE, struct.pack("<HH", 3, 0x0401)),
    (0x01AE, struct.pack("<H", 1) + supbook_string("\x01\x01Cdir\x03book.xls") + supbook_string("Data")),
    (0x0023, struct.pack("<HHHBB", 0, 1, 0, 4, 0) + b"Rate" + struct.pack("<H", 0)),
    (0x01AE, struct.pack("<HH", 1, 0x3A01)),
    (0x0023, struct.pack("<HHHBB", 0, 0, 0, 6, 0) + b"MYFUNC" + b"\x02\x00\x1c\x17"),
    (0x0017, struct.pack("<H", 4) + struct.pack("<HHH", 0, 0, 0) + struct.pack("<HHH", 0, 0, 2) +
     struct.pack("<HHH", 1, 0, 0) + struct.pack("<HHH", 2, 0xFFFE, 0xFFFE)),
    (0x0018, NAME_PRINT_AREA),
    (0x0018, NAME_LOCAL),
    (0x0018, struct.pack("<HBBHHHBBBB", 0, 0, 4, 5, 0, 0, 0, 3, 0, 0) + b"\x00Uses" +
     b"\x39" + struct.pack("<HHH", 2, 1, 0) + b"\x00abc"),
    (0x0894, struct.pack("<H", 0x0894) + bytes(10) + struct.pack("<HH", 3, 4) + b"\x00Rng\x00note")))
write("biff8_names", "damaged.bin", names_stream(
    (0x0023, b"\x00\x00\x00\x00\x00\x00\x05\x00a"),
    (0x01AE, struct.pack("<H", 2) + supbook_string("b.xls")),
    (0x01AE, struct.pack("<HH", 1, 9) + b"\x00ab"),
    (0x0017, struct.pack("<H", 900) + bytes(12)),
    (0x0018, struct.pack("<HBBHHHBBBB", 0, 0, 200, 9, 0, 0, 9, 9, 9, 9) + b"\x01a"),
    (0x0018, struct.pack("<HBBHHHBBBB", 0, 0, 1, 300, 0, 0, 0, 0, 0, 0) + b"\x00a\x3a")))


# ---- formula bytes of the older workbook forms
def legacy_formula(name, options, tokens, extra=b""):
    write("legacy_formula", name, bytes([options]) + struct.pack("<H", len(tokens)) + tokens + extra)


legacy_formula("if_biff5.bin", 3, bytes.fromhex("4400c0001e00000d190208001e0100190803001e0200190803004203010001"))
legacy_formula("ref3d_biff5.bin", 3, bytes.fromhex("3affff0000000000000000020003000000c000"))
legacy_formula("array_biff5.bin", 3, bytes.fromhex("6000000000000000"),
               bytes.fromhex("020100" "01000000000000f03f" "02026162"))
legacy_formula("prefix_biff3.bin", 1 | 8, bytes.fromhex("1a0000000000000100000024" "00c0001b00000000"))
legacy_formula("sum_biff2.bin", 0 | 4, bytes.fromhex("2500c001c00001420104"))
legacy_formula("string_1251.bin", 3 | 16, bytes.fromhex("1702c0c1"))
legacy_formula("choose_bomb.bin", 3, bytes.fromhex("1e01001904ffff"))


# ---- Pocket Excel workbooks (versions 1 and 2)
def pxl(version):
    def chars(text):
        return text.encode("latin-1") if version == 1 else text.encode("utf-16-le")

    out = bytearray()
    out += struct.pack("<BHH", 0x09, 0x0009 if version == 1 else 0x010F, 5) + struct.pack("<BHH", 0x3D, 0, 0)
    for height, colour, name in ((200, 0x80, "Tahoma"), (240, 2, "Courier")):
        out += struct.pack("<BHHBBHHBBBBB", 0x31, height, 0, colour, 0, 400, 0, 0, 0, 0, 0, len(name)) + chars(name)
    out += struct.pack("<BB", 0x1E, 5) + chars("0.000")
    for font, fmt, align, borders, fill in ((0, 0, 0x10, 0, 255), (1, 233, 0x23, 0x0F, 0)):
        out += struct.pack("<BH", 0xE0, font) + (b"\0\0" if version == 1 else b"")
        out += struct.pack("<HIHBB", fmt, 0xFFFFFFFF, 0, align, borders) + (b"\xff\0" if version == 2 else b"")
        out += bytes([fill, 0, 1, 2, 3, 4, 0, 0])
    name = "Total"
    tokens = bytes.fromhex("44010000")
    out += bytes([0x18]) + (struct.pack("<H", 0) if version == 2 else b"")
    out += struct.pack("<BHH", len(name), len(tokens), 0xFFFF) + chars(name) + tokens
    out += struct.pack("<BBB", 0x85, 0, 4) + chars("Data") + b"\x0a"
    out += struct.pack("<BHH", 0x09, 0x0009 if version == 1 else 0x010F, 16)
    out += struct.pack("<BHH", 0x25, 0, 255) + struct.pack("<BHHBBH", 0x08, 3, 20, 1, 0, 1)
    out += struct.pack("<BHH", 0x7D, 2, 0x4040) + struct.pack("<H", 0) if version == 1 else \
        struct.pack("<BHHHHB", 0x7D, 2, 2, 2341, 0, 1)
    out += struct.pack("<BHBHH", 0x04, 0, 0, 0, 4) + chars("Caf\u00e9")[:4 * (1 if version == 1 else 2)]
    out += struct.pack("<BHBHd", 0x03, 1, 0, 1, 2.5)
    formula = bytes.fromhex("4401c0001e020005")
    out += struct.pack("<BHBHdBH", 0x06, 2, 1, 0, 5.0, 0, len(formula)) + formula
    out += struct.pack("<BHB", 0x3E, 1, 2) + (b"\x08\x01" if version == 2 else b"")
    out += struct.pack("<BHBHBHB", 0x1D, 0, 0, 1, 1, 0, 0) + b"\x0a"
    return bytes(out)


write("pxl", "version1.pxl", pxl(1))
write("pxl", "version2.pxl", pxl(2))


# ---- DrawingML geometry
DML = "http://schemas.openxmlformats.org/drawingml/2006/main"
write("shape_geometry", "arrow.xml",
      "<custGeom xmlns='" + DML + "'><avLst><gd name='adj1' fmla='val 50000'/><gd name='adj2' fmla='val 50000'/>"
      "</avLst><gdLst><gd name='a2' fmla='pin 0 adj2 100000'/><gd name='dx1' fmla='*/ ss a2 100000'/>"
      "<gd name='x1' fmla='+- r 0 dx1'/><gd name='q' fmla='sqrt 4'/><gd name='u' fmla='unknown x y'/>"
      "<gd name='loop' fmla='+- loop 1 0'/></gdLst>"
      "<ahLst><ahXY gdRefX='adj1' minX='0' maxX='100000'><pos x='x1' y='t'/></ahXY>"
      "<ahPolar gdRefAng='adj2' minAng='0' maxAng='21599999'><pos x='hc' y='vc'/></ahPolar></ahLst>"
      "<cxnLst><cxn ang='cd4'><pos x='hc' y='b'/></cxn></cxnLst><rect l='l' t='t' r='x1' b='b'/>"
      "<pathLst><path w='200' h='100' fill='darken'><moveTo><pt x='l' y='t'/></moveTo><lnTo><pt x='x1' y='vc'/>"
      "</lnTo><arcTo wR='wd2' hR='hd2' stAng='0' swAng='cd2'/><cubicBezTo><pt x='0' y='0'/><pt x='1' y='1'/>"
      "<pt x='2' y='2'/></cubicBezTo><quadBezTo><pt x='3' y='3'/><pt x='r' y='b'/></quadBezTo><close/></path>"
      "<path/></pathLst></custGeom>")
write("shape_geometry", "bad_point.xml",
      "<custGeom xmlns='" + DML + "'><pathLst><path><moveTo><pt x='0' y='0'/><pt x='1' y='1'/></moveTo>"
      "</path></pathLst></custGeom>")
write("shape_geometry", "short_formula.xml",
      "<custGeom xmlns='" + DML + "'><gdLst><gd name='a' fmla='*/ w'/></gdLst></custGeom>")


# ---- picture bytes as a workbook takes them: JPEG orientation, bitmap depth
def exif_jpeg(orientation, big_endian=True, entries=None, value_type=3, offset=8):
    e = ">" if big_endian else "<"
    count = 1 if entries is None else entries
    body = (b"MM" if big_endian else b"II") + struct.pack(e + "HI", 42, offset) + struct.pack(e + "H", count)
    body += struct.pack(e + "HHI", 0x0112, value_type, 1) + struct.pack(e + "HH", orientation, 0)
    app1 = b"Exif\0\0" + body
    return (b"\xff\xd8\xff\xe0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0" + b"\xff\xe1" +
            struct.pack(">H", 2 + len(app1)) + app1 + b"\xff\xdb\x00\x02\xff\xd9")


def bitmap(bits, width=2, height=2):
    stride = (width * bits + 31) // 32 * 4
    table = (1 << bits) * 4 if bits <= 8 else 0
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, stride * height, 2835, 2835, 0, 0)
    data = bytes(range(table)) if table <= 256 else bytes(i & 0xFF for i in range(table))
    data += bytes((7 * i) & 0xFF for i in range(stride * height))
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(data), 0, 0, 14 + 40 + table) + info + data


write("picture_bytes", "exif6_be.jpg", exif_jpeg(6))
write("picture_bytes", "exif5_le.jpg", exif_jpeg(5, big_endian=False))
write("picture_bytes", "exif_long_type.jpg", exif_jpeg(6, value_type=4))
write("picture_bytes", "exif_many_entries.jpg", exif_jpeg(8, entries=0xFFFF))
write("picture_bytes", "exif_far_ifd.jpg", exif_jpeg(3, offset=0xFFFFFFF0))
write("picture_bytes", "exif_cut.jpg", exif_jpeg(6)[:40])
write("picture_bytes", "bitmap32.bmp", bitmap(32))
write("picture_bytes", "bitmap8_dib.bmp", bitmap(8)[14:])
write("picture_bytes", "bitmap_huge.bmp", bitmap(24, 40000, 1)[:54 + 16])  # header of a very wide bitmap, cut


# ---- drawing parts of .xlsx sheets (fuzz_xlsx_drawing wraps each in a package whose drawing
# relationships are rId1 a picture, rId2 a web address and rId3 a picture outside the package).
# xlsxwriter.xml, openpyxl.xml, camera.xml and huge.xml are the drawing parts of the workbooks
# tests/data/drawingrecords/make_xlsx_pictures.py makes.
XDR = ('<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
       'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
       'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
       'xmlns:a14="http://schemas.microsoft.com/office/drawing/2010/main" '
       'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">%s</xdr:wsDr>')


def drawing_pic(pid, blip, sppr, anchor='<xdr:from><xdr:col>1</xdr:col><xdr:colOff>1.5cm</xdr:colOff>'
                '<xdr:row>2</xdr:row><xdr:rowOff>10pt</xdr:rowOff></xdr:from><xdr:to><xdr:col>4</xdr:col>'
                '<xdr:colOff>0</xdr:colOff><xdr:row>8</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>'):
    return ('<xdr:twoCellAnchor editAs="oneCell">%s<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="%d" name="P%d" '
            'descr="d"><a:hlinkClick r:id="rId2" tooltip="t"/><a:extLst><a:ext uri="{X}"><x/></a:ext>'
            '</a:extLst></xdr:cNvPr><xdr:cNvPicPr><a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr>'
            '<xdr:blipFill>%s</xdr:blipFill><xdr:spPr>%s</xdr:spPr></xdr:pic><xdr:clientData '
            'fLocksWithSheet="0"/></xdr:twoCellAnchor>' % (anchor, pid, pid, blip, sppr))


SPPR = ('<a:xfrm rot="5400000" flipH="1"><a:off x="1" y="2"/><a:ext cx="3" cy="4"/></a:xfrm>'
        '<a:prstGeom prst="roundRect"><a:avLst><a:gd name="adj" fmla="val 25000"/></a:avLst></a:prstGeom>'
        '<a:noFill/><a:ln w="12700" cap="rnd"><a:gradFill><a:gsLst><a:gs pos="0"><a:schemeClr val="accent1">'
        '<a:lumMod val="75000"/><a:lumOff val="25000"/></a:schemeClr></a:gs><a:gs pos="100%"><a:prstClr '
        'val="darkGrey"/></a:gs></a:gsLst><a:path path="circle"><a:fillToRect l="50000"/></a:path></a:gradFill>'
        '<a:custDash><a:ds d="1" sp="2"/></a:custDash><a:headEnd type="arrow" w="lg"/></a:ln>'
        '<a:effectLst><a:outerShdw blurRad="1" dir="60000"><a:sysClr val="windowText"/></a:outerShdw>'
        '<a:reflection/><a:fillOverlay blend="mult"><a:pattFill prst="wave"><a:fgClr><a:hslClr hue="1" sat="2%" '
        'lum="3"/></a:fgClr></a:pattFill></a:fillOverlay></a:effectLst><a:scene3d><a:camera prst="x"/></a:scene3d>'
        '<a:extLst><a:ext uri="{909E8E84-426E-40DD-AFC4-6F175D3DCCD1}"><a14:hiddenFill><a:solidFill>'
        '<a:srgbClr val="FF0000" a14:legacySpreadsheetColorIndex="10"/></a:solidFill></a14:hiddenFill></a:ext>'
        '<a:ext uri="{91240B29-F687-4F45-9708-019B960494DF}"><a14:hiddenLine w="1"><a:solidFill><a:scrgbClr '
        'r="1" g="2" b="3"/></a:solidFill></a14:hiddenLine></a:ext><a:ext '
        'uri="{53640926-AAD7-44D8-BBD7-CCE9431645EC}"><a14:shadowObscured val="1"/></a:ext></a:extLst>')
BLIP = ('<a:blip r:embed="rId1" cstate="print"><a:alphaModFix amt="50%"/><a:clrChange><a:clrFrom><a:srgbClr '
        'val="FFFFFF"/></a:clrFrom><a:clrTo><a:srgbClr val="000000"><a:alpha val="0"/></a:srgbClr></a:clrTo>'
        '</a:clrChange><a:lum/></a:blip><a:srcRect l="10000" r="25%"/><a:tile algn="ctr" flip="xy" sx="50%"/>')
write("xlsx_drawing", "properties.xml", XDR % (
    drawing_pic(2, BLIP, SPPR) +
    drawing_pic(3, '<a:blip r:embed="rId3"/><a:stretch><a:fillRect/></a:stretch>', '') +
    '<xdr:absoluteAnchor><xdr:pos x="0" y="0"/><xdr:ext cx="952500" cy="952500"/><xdr:sp><xdr:nvSpPr>'
    '<xdr:cNvPr id="4" name="S"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp><xdr:clientData/>'
    '</xdr:absoluteAnchor>' +
    '<mc:AlternateContent><mc:Choice Requires="a14">' +
    drawing_pic(5, '<a:blip r:embed="rId1"/>', '<a:custGeom><a:pathLst><a:path w="10" h="10"><a:moveTo>'
                '<a:pt x="0" y="0"/></a:moveTo><a:lnTo><a:pt x="10" y="10"/></a:lnTo></a:path></a:pathLst>'
                '</a:custGeom>') +
    '</mc:Choice><mc:Fallback/></mc:AlternateContent>'))


# ---- chart parts of .xlsx packages (fuzz_xlsx_chart wraps each in a package whose drawing holds the
# chart in a graphic frame): LibreOffice's parts of tests/data/charts/chart_kinds.xlsx whole, cut and
# with flipped bits, and parts with the values the reader mends.
CHART_SOURCE = os.path.join(ROOT, "..", "..", "tests", "data", "charts", "chart_kinds.xlsx")
with zipfile.ZipFile(CHART_SOURCE) as kinds:
    for n in (1, 6, 7, 9):
        part = kinds.read("xl/charts/chart%d.xml" % n)
        write("xlsx_chart", "chart%d.xml" % n, part)
        write("xlsx_chart", "chart%d-cut.xml" % n, part[: len(part) * 2 // 3])
        flipped = bytearray(part)
        for i in range(97, len(flipped), 211):
            flipped[i] ^= 1 << (i % 7)
        write("xlsx_chart", "chart%d-flipped.xml" % n, bytes(flipped))
CHART_NS = ('xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
            'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
write("xlsx_chart", "mended.xml",
      '<c:chartSpace %s><c:style val="12"/><c:chart><c:plotArea><c:scatterChart><c:ser><c:idx val="0"/>'
      '<c:order val="0"/><c:errBars><c:errDir val="x"/></c:errBars><c:errBars><c:errDir val="y"/>'
      '<c:plus><c:numLit><c:pt idx="0"><c:v>1</c:v></c:pt></c:numLit></c:plus></c:errBars>'
      '<c:trendline/><c:trendline><c:order val="9"/></c:trendline>'
      '<c:xVal><c:strRef><c:f>Sheet1!$A$1:$A$3</c:f><c:strCache><c:pt idx="2"><c:v>c</c:v></c:pt>'
      '<c:pt idx="0"><c:v>a</c:v></c:pt><c:pt idx="-4"><c:v>x</c:v></c:pt></c:strCache></c:strRef></c:xVal>'
      '<c:yVal><c:numRef><c:f>Sheet1!$B$1:$B$3</c:f><c:numCache><c:pt idx="9223372036854775807"><c:v>1</c:v>'
      '</c:pt><c:pt idx="1"><c:v>abc</c:v></c:pt></c:numCache></c:numRef></c:yVal></c:ser></c:scatterChart>'
      '<c:valAx><c:axId val="1"/><c:crosses val="autoZero"/><c:crossesAt val="5"/></c:valAx></c:plotArea></c:chart>'
      '<c:externalData r:id="rId2"><c:autoUpdate val="0"/></c:externalData><c:printSettings><c:pageMargins '
      'b="0.75" l="0.7" r="0.7" t="0.75" header="0.3" footer="0.3"/><c:pageSetup orientation="landscape"/>'
      '</c:printSettings><c:userShapes r:id="rId1"/></c:chartSpace>' % CHART_NS)
# ---- custom XML items: marks and first-character patterns, declarations
DECLARED = '<?xml version="1.0" encoding="%s"?><a xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml">\u00e9</a>'
write("custom_xml", "utf16le_mark.xml", b"\xff\xfe" + (DECLARED % "utf-16").encode("utf-16-le"))
write("custom_xml", "utf16be.xml", (DECLARED % "utf-16").encode("utf-16-be"))
write("custom_xml", "utf32le_mark.xml", b"\xff\xfe\x00\x00" + (DECLARED % "utf-32").encode("utf-32-le"))
write("custom_xml", "utf32be_mark.xml", b"\x00\x00\xfe\xff" + (DECLARED % "utf-32BE").encode("utf-32-be"))
write("custom_xml", "mark_and_1252.xml", b"\xef\xbb\xbf" + (DECLARED % "windows-1252").encode("utf-8"))
write("custom_xml", "cp1252.xml", (DECLARED % "windows-1252").encode("cp1252"))
write("custom_xml", "unknown_name.xml", DECLARED % "x-no-such")
write("custom_xml", "unterminated.xml", '<?xml version="1.0" encoding="utf-8')
write("custom_xml", "bad_shift_jis.xml", (DECLARED % "shift_jis").encode("utf-8") + b"\x81\n\xff\xfe")
write("custom_xml", "datastore.xml",
      '<ds:datastoreItem ds:itemID="{6A3C1F2E-0B1D-4C55-9E77-2F1A4B9C8D01}" '
      'xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml"><ds:schemaRefs>'
      '<ds:schemaRef ds:uri="urn:a"/><x><ds:schemaRef ds:uri="urn:b"/></x></ds:schemaRefs></ds:datastoreItem>')
write("custom_xml", "bad_guid.xml",
      '<ds:datastoreItem ds:itemID="{6A3C1F2E-0B1D-4C55-9E77-2F1A4B9C8D0}" '
      'xmlns:ds="http://purl.oclc.org/ooxml/officeDocument/customXml"/>')
