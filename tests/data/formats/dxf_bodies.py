#!/usr/bin/python3
"""DXF record bodies built from the published property layout (MS-XLS XFProp)
for the differential format tests: one line a body, "name hex".

  dxf_bodies.py            every case
"""
import struct

RED, GREEN, BLUE = (0xFF, 0, 0), (0, 0x80, 0), (0, 0, 0xFF)


def color(rgb, tint=0):
    # byte 0: valid flag and type 2 (RGB); index 255; tint; r, g, b, alpha
    return struct.pack("<BBh4B", 1 | 2 << 1, 255, tint, *rgb, 255)


def line(rgb, style):
    return color(rgb) + struct.pack("<H", style)


def text(s):
    return struct.pack("<H", len(s)) + s.encode("utf-16-le")


def prop(kind, data):
    return struct.pack("<HH", kind, 4 + len(data)) + data


def body(*props):
    head = struct.pack("<H10xHHH", 0x088D, 3, 0, len(props))
    return head + b"".join(props)


B = lambda v: struct.pack("<B", v)
W = lambda v: struct.pack("<H", v)
L = lambda v: struct.pack("<i", v)

# Every property the writer writes, in its order.
EVERY = [
    prop(0, B(4)), prop(1, color(RED)), prop(2, color(GREEN, -8192)), prop(5, color(BLUE)),
    prop(6, line(RED, 1)), prop(7, line(GREEN, 6)), prop(8, line(BLUE, 2)), prop(9, line(RED, 13)),
    prop(10, line(GREEN, 4)), prop(11, line(BLUE, 3)), prop(12, line(RED, 5)),
    prop(15, B(7)), prop(16, B(1)), prop(17, B(45)), prop(18, W(3)), prop(19, B(2)), prop(20, B(1)),
    prop(21, B(1)), prop(22, B(0)),
    prop(24, text("Liberation Sans")), prop(25, W(700)), prop(26, W(0x22)), prop(27, W(1)),
    prop(28, B(1)), prop(29, B(0)), prop(30, B(1)), prop(31, B(0)), prop(32, B(1)), prop(33, B(0)),
    prop(34, B(1)), prop(35, B(2)), prop(36, L(240)), prop(37, B(1)),
    prop(38, text("0.00%")), prop(41, W(10)), prop(42, W(2)), prop(43, B(0)), prop(44, B(1)),
]

GRADIENT = [
    prop(3, struct.pack("<I5d", 1, 0, 0.25, 0.75, 0.5, 0.5)),
    prop(4, struct.pack("<Hd", 0, 0.0) + color(RED)),
    prop(4, struct.pack("<Hd", 1, 1.0) + color(BLUE)),
]

SINGLE = {
    "pattern": prop(0, B(17)), "fg": prop(1, color(RED)), "bg": prop(2, color(GREEN)),
    "linear": prop(3, struct.pack("<I5d", 0, 45.0, 0, 0, 0, 0)), "fontcolor": prop(5, color(BLUE)),
    "top": prop(6, line(RED, 1)), "bottom": prop(7, line(RED, 2)), "left": prop(8, line(RED, 3)),
    "right": prop(9, line(RED, 4)), "diagonal": prop(10, line(RED, 5)), "vertical": prop(11, line(RED, 6)),
    "horizontal": prop(12, line(RED, 7)), "halign": prop(15, B(2)), "valign": prop(16, B(0)),
    "rotation": prop(17, B(90)), "indent": prop(18, W(4)), "readingorder": prop(19, B(1)),
    "wrap": prop(20, B(1)), "shrink": prop(22, B(1)), "name": prop(24, text("Courier")),
    "bold": prop(25, W(700)), "underline": prop(26, W(1)), "script": prop(27, W(2)), "italic": prop(28, B(1)),
    "strike": prop(29, B(1)), "outline": prop(30, B(1)), "shadow": prop(31, B(1)), "condense": prop(32, B(1)),
    "extend": prop(33, B(1)), "charset": prop(34, B(238)), "family": prop(35, B(3)), "size": prop(36, L(300)),
    "scheme": prop(37, B(2)), "relindent": prop(42, W(1)), "locked": prop(43, B(0)), "hidden": prop(44, B(1)),
}

if __name__ == "__main__":
    print("every", body(*EVERY).hex())
    print("gradient", body(*GRADIENT).hex())
    for name, p in SINGLE.items():
        print("single-" + name, body(p).hex())
    print("longname", body(prop(24, text("N" * 40))).hex())
