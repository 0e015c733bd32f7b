"""Prints facts of a TrueType face read straight from its file, for checking
what the PDF writer measured: units per em, numberOfHMetrics, and for each
character given (as hex code points) its glyph id and its advance width in
1/1000 em (glyphs past numberOfHMetrics take the last advance width).

usage: fontfacts.py FILE FACEINDEX HEX...
       fontfacts.py FILE FACEINDEX --beyond   (a character whose glyph is past numberOfHMetrics)
       fontfacts.py FILE FACEINDEX --metrics TEXT
           (units per em, hhea ascender, descender and line gap, and the sum
           of the advance widths of TEXT in font units)
"""
import struct
import sys


def tables(data, index):
    off = 0
    if data[:4] == b'ttcf':
        off = struct.unpack('>I', data[12 + 4 * index:16 + 4 * index])[0]
    n = struct.unpack('>H', data[off + 4:off + 6])[0]
    t = {}
    for i in range(n):
        tag, _, o, l = struct.unpack('>4sIII', data[off + 12 + 16 * i:off + 28 + 16 * i])
        t[tag.decode('latin-1')] = data[o:o + l]
    return t


def cmap4(cmap):
    count = struct.unpack('>H', cmap[2:4])[0]
    sub = None
    for i in range(count):
        pid, eid, off = struct.unpack('>HHI', cmap[4 + 8 * i:12 + 8 * i])
        if pid == 3 and eid == 1:
            sub = off
    seg = struct.unpack('>H', cmap[sub + 6:sub + 8])[0] // 2
    def arr(k):
        base = sub + 14 + k * (2 * seg) + (2 if k > 0 else 0)
        return struct.unpack('>%dH' % seg, cmap[base:base + 2 * seg])
    ends, starts, deltas, ranges = arr(0), arr(1), arr(2), arr(3)
    ranges_base = sub + 14 + 3 * 2 * seg + 2
    m = {}
    for s in range(seg):
        for c in range(starts[s], ends[s] + 1):
            if ranges[s] == 0:
                g = (c + deltas[s]) & 0xFFFF
            else:
                at = ranges_base + 2 * s + ranges[s] + 2 * (c - starts[s])
                g = struct.unpack('>H', cmap[at:at + 2])[0]
                if g:
                    g = (g + deltas[s]) & 0xFFFF
            if g:
                m[c] = g
    return m


def main():
    data = open(sys.argv[1], 'rb').read()
    t = tables(data, int(sys.argv[2]))
    upem = struct.unpack('>H', t['head'][18:20])[0]
    nh = struct.unpack('>H', t['hhea'][34:36])[0]
    adv = [struct.unpack('>H', t['hmtx'][4 * i:4 * i + 2])[0] for i in range(nh)]
    m = cmap4(t['cmap'])
    def width(g):
        return (adv[g] if g < nh else adv[-1]) * 1000 // upem
    if sys.argv[3] == '--metrics':
        hhea = t['hhea']
        asc, desc, gap = struct.unpack('>hhh', hhea[4:10])
        total = 0
        for ch in sys.argv[4]:
            g = m.get(ord(ch), 0)
            total += adv[g] if g < nh else adv[-1]
        print(upem, asc, desc, gap, total)
        return
    print('upem', upem, 'hmetrics', nh)
    if sys.argv[3] == '--beyond':
        for c, g in sorted(m.items()):
            if g >= nh and c > 127 and adv[-1] != adv[0]:
                print('%04X %d %d' % (c, g, width(g)))
                return
        return
    for h in sys.argv[3:]:
        c = int(h, 16)
        g = m.get(c, 0)
        print('%04X %d %d' % (c, g, width(g) if g else 0))


main()
