"""Prints the pixels of a PNG file (8-bit grey, RGB, grey with alpha or
RGBA, not interlaced) as one RRGGBBAA hex word per pixel, a row per line,
after the line "WIDTH HEIGHT". Decoded with zlib and the filter rules of the
PNG specification, without any image library.

usage: pngpixels.py FILE
"""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    assert depth == 8 and interlace == 0 and ctype in (0, 2, 4, 6), 'unsupported PNG layout'
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = width * channels
    prev = bytearray(stride)
    print(width, height)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 0xFF
        words = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if ctype == 0:
                r = g = b_ = px[0]; al = 255
            elif ctype == 2:
                r, g, b_ = px; al = 255
            elif ctype == 4:
                r = g = b_ = px[0]; al = px[1]
            else:
                r, g, b_, al = px
            words.append('%02x%02x%02x%02x' % (r, g, b_, al))
        print(' '.join(words))
        prev = line


main()
