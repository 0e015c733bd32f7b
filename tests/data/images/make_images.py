#!/usr/bin/python3
"""Writes the picture fixtures of the graphics binding tests from the
published layouts of each format (PNG, BMP, GIF89a, TIFF 6.0, JPEG with JFIF
and EXIF, EMF, placeable WMF), byte by byte, with nothing but the standard
library. Sizes and resolutions are chosen so that no two agree.

usage: make_images.py [OUTDIR]   (default: this script's folder)
"""
import os
import struct
import sys
import zlib


def png(width, height, pixels, phys=None):
    """pixels: rows of (r, g, b); phys: (x, y) pixels per metre, unit 1."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    raw = b''.join(b'\0' + bytes(c for px in row for c in px) for row in pixels)
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    if phys:
        out += chunk(b'pHYs', struct.pack('>IIB', phys[0], phys[1], 1))
    return out + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')


def bmp(width, height, pixels, ppm):
    """24 bits, rows bottom up, each padded to 4 bytes."""
    stride = (width * 3 + 3) & ~3
    data = b''
    for row in reversed(pixels):
        line = b''.join(bytes((b, g, r)) for r, g, b in row)
        data += line + b'\0' * (stride - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), ppm[0], ppm[1], 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + len(info) + len(data), 0, 0, 14 + len(info)) + info + data


def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    size, next_code = min_size + 1, end + 1
    bits, nbits, out = 0, 0, bytearray()
    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    emit(clear)
    w = b''
    for i in indices:
        wc = w + bytes([i])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        w = bytes([i])
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(width, height, indices, palette):
    """GIF89a with a global colour table of 4 entries."""
    table = b''.join(bytes(c) for c in palette) + b'\0' * (3 * (4 - len(palette)))
    data = lzw(indices, 2)
    blocks = b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return (b'GIF89a' + struct.pack('<HHBBB', width, height, 0x81, 0, 0) + table +
            b',' + struct.pack('<HHHHB', 0, 0, width, height, 0) + b'\x02' + blocks + b'\0;')


def tiff(width, height, pixels, xres, yres, unit, big):
    """Uncompressed RGB strip; resolutions as RATIONALs (n, 1)."""
    e = '>' if big else '<'
    data = b''.join(bytes(c for px in row for c in px) for row in pixels)
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, None), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 1, None), (277, 3, 1, 3), (278, 3, 1, height), (279, 4, 1, len(data)),
               (282, 5, 1, None), (283, 5, 1, None), (296, 3, 1, unit)]
    ifd_at = 8
    extra_at = ifd_at + 2 + 12 * len(entries) + 4
    bps_at, xres_at, yres_at = extra_at, extra_at + 6, extra_at + 14
    data_at = extra_at + 22
    extra = struct.pack(e + 'HHH', 8, 8, 8) + struct.pack(e + 'II', xres, 1) + struct.pack(e + 'II', yres, 1)
    out = (b'MM' if big else b'II') + struct.pack(e + 'HI', 42, ifd_at) + struct.pack(e + 'H', len(entries))
    for tag, kind, count, value in entries:
        if tag == 258: value = bps_at
        if tag == 273: value = data_at
        if tag == 282: value = xres_at
        if tag == 283: value = yres_at
        if kind == 3 and count == 1:
            field = struct.pack(e + 'HH', value, 0)
        else:
            field = struct.pack(e + 'I', value)
        out += struct.pack(e + 'HHI', tag, kind, count) + field
    return out + struct.pack(e + 'I', 0) + extra + data


# Baseline grey JPEG: every 8x8 block holds only a DC of 0 (mid grey), coded
# with the standard luminance tables of ITU T.81 Annex K.
DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALS = list(range(12))
AC_BITS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d]
AC_VALS = bytes.fromhex(
    '01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435'
    '363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798'
    '999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4'
    'f5f6f7f8f9fa')


def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack('>H', len(body) + 2) + body


def jpeg(width, height, app):
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    # DC difference 0 is code 00, end of block is 1010: six bits a block.
    bits = '001010' * blocks
    bits += '1' * (-len(bits) % 8)
    scan = bytearray()
    for i in range(0, len(bits), 8):
        byte = int(bits[i:i + 8], 2)
        scan.append(byte)
        if byte == 0xFF:
            scan.append(0)
    return (b'\xff\xd8' + app +
            segment(0xDB, b'\0' + bytes([1] * 64)) +
            segment(0xC0, struct.pack('>BHHB', 8, height, width, 1) + bytes([1, 0x11, 0])) +
            segment(0xC4, b'\x00' + bytes(DC_BITS) + bytes(DC_VALS)) +
            segment(0xC4, b'\x10' + bytes(AC_BITS) + AC_VALS) +
            segment(0xDA, bytes([1, 1, 0, 0, 63, 0])) + bytes(scan) + b'\xff\xd9')


def jfif(units, x, y):
    return segment(0xE0, b'JFIF\0' + struct.pack('>BBBHHBB', 1, 2, units, x, y, 0, 0))


def exif(xres, yres, unit):
    """An EXIF block whose IFD0 holds XResolution, YResolution, ResolutionUnit (big-endian TIFF body)."""
    entries = 3
    rat_at = 8 + 2 + 12 * entries + 4
    body = b'MM' + struct.pack('>HI', 42, 8) + struct.pack('>H', entries)
    body += struct.pack('>HHII', 282, 5, 1, rat_at) + struct.pack('>HHII', 283, 5, 1, rat_at + 8)
    body += struct.pack('>HHIHH', 296, 3, 1, unit, 0) + struct.pack('>I', 0)
    body += struct.pack('>IIII', xres, 1, yres, 1)
    return segment(0xE1, b'Exif\0\0' + body)


def emf(frame_hmm, device, millimetres):
    """EMR_HEADER (88 bytes) and EMR_EOF."""
    header = struct.pack('<II4i4i', 1, 88, 0, 0, 0, 0, *frame_hmm)
    header += b' EMF' + struct.pack('<IIIHHIII', 0x10000, 88 + 20, 2, 1, 0, 0, 0, 0)
    header += struct.pack('<ii', *device) + struct.pack('<ii', *millimetres)
    return header + struct.pack('<IIIII', 14, 20, 0, 0, 20)


def wmf(bounds, inch):
    """A placeable metafile header before an empty metafile."""
    head = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, *bounds, inch, 0)
    checksum = 0
    for (w,) in struct.iter_unpack('<H', head):
        checksum ^= w
    meta = struct.pack('<HHHIHIH', 1, 9, 0x300, 12, 0, 3, 0) + struct.pack('<IH', 3, 0)
    return head + struct.pack('<H', checksum) + meta


def pattern(width, height):
    return [[((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13) % 256) for x in range(width)]
            for y in range(height)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {
        'phys.png': png(7, 5, pattern(7, 5), phys=(5906, 11811)),   # 150.0124 x 299.9994 dpi
        'plain.png': png(3, 2, pattern(3, 2)),                        # no pHYs: 96 dpi
        'red.png': png(4, 4, [[(255, 0, 0)] * 4] * 4),
        'picture.bmp': bmp(6, 4, pattern(6, 4), (2835, 3780)),        # 72.009 x 96.012 dpi
        'picture.gif': gif(9, 6, [(x + y) % 3 for y in range(6) for x in range(9)],
                           [(255, 0, 0), (0, 128, 0), (0, 0, 255)]),
        'inch.tif': tiff(4, 3, pattern(4, 3), 300, 200, 2, False),    # 300 x 200 dpi
        'cm.tif': tiff(5, 2, pattern(5, 2), 118, 40, 3, True),        # 299.72 x 101.6 dpi
        'jfif.jpg': jpeg(16, 8, jfif(1, 200, 100)),                   # 200 x 100 dpi
        'jfif_cm.jpg': jpeg(8, 8, jfif(2, 100, 50)),                  # 254 x 127 dpi
        'exif.jpg': jpeg(8, 24, jfif(0, 1, 1) + exif(180, 240, 2)),   # aspect-only JFIF, EXIF 180 x 240 dpi
        'frame.emf': emf((0, 0, 2540, 1270), (960, 480), (254, 127)), # 96 dpi: 96 x 48 px
        'placeable.wmf': wmf((0, 0, 1440, 720), 1440),                # 96 x 48 px
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


main()
