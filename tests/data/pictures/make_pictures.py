#!/usr/bin/python3
"""Makes the picture fixtures of the drawings tab tests with Python's standard
library alone: a small photo-like PNG, the same file cut short, a PNG whose
header declares 100000 x 100000 pixels, and the headers of a Photoshop file, a
placeable WMF and a JPEG 2000 file (formats the codecs do not read)."""

import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, rows, colour_type=2):
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def photo(width=64, height=48):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(((x * 4) % 256, (y * 5) % 256, ((x * y) // 3) % 256))
        rows.append(bytes(row))
    return png(width, height, rows)


def main():
    good = photo()
    (HERE / "photo.png").write_bytes(good)
    (HERE / "truncated.png").write_bytes(good[: len(good) // 2])
    header = struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)
    huge = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + chunk(b"IEND", b"")
    (HERE / "huge.png").write_bytes(huge)
    psd = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, 48, 64, 8, 3) + b"\x00" * 64
    (HERE / "photo.psd").write_bytes(psd)
    wmf = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, 64, 48, 1440, 0, 0) + b"\x01\x00\x09\x00" + b"\x00" * 32
    (HERE / "drawing.wmf").write_bytes(wmf)
    # A JPEG 2000 file's signature and file type boxes, then a header box.
    jp2 = bytes.fromhex("0000000c6a5020200d0a870a") + struct.pack(">I4s4sI4s", 20, b"ftyp", b"jp2 ", 0, b"jp2 ")
    jp2 += struct.pack(">I4sIIHBBBB", 22, b"ihdr", 48, 64, 3, 7, 7, 0, 0)
    (HERE / "photo.jp2").write_bytes(jp2)


if __name__ == "__main__":
    main()
