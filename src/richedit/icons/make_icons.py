#!/usr/bin/python3
"""Draws the editor's icons (16 x 16 PNG, RGBA) into this folder: the context
menu's, and the tool bars' with a LARGE twin (32 x 32, each pixel doubled).

Run it again after changing a drawing; the PNGs are committed beside it.
"""
import math
import pathlib
import struct
import zlib

SIZE = 16
INK = (40, 40, 40, 255)
BLUE = (30, 90, 200, 255)
RED = (200, 40, 40, 255)
PAPER = (255, 255, 255, 255)


def canvas():
    return [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]


def rect(img, x0, y0, x1, y1, colour, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                img[y][x] = colour
            elif fill:
                img[y][x] = fill


def hline(img, x0, x1, y, colour):
    for x in range(x0, x1 + 1):
        img[y][x] = colour


def line(img, x0, y0, x1, y1, colour):
    steps = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(steps + 1):
        img[round(y0 + (y1 - y0) * i / steps)][round(x0 + (x1 - x0) * i / steps)] = colour


def circle(img, cx, cy, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if abs(((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - r) < 0.6:
                img[y][x] = colour


def png(img):
    size = len(img)
    raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def clear():
    img = canvas()
    rect(img, 3, 1, 12, 14, INK, PAPER)
    line(img, 5, 5, 10, 10, RED)
    line(img, 5, 10, 10, 5, RED)
    return img


def cut():
    img = canvas()
    line(img, 4, 1, 9, 10, INK)
    line(img, 11, 1, 6, 10, INK)
    circle(img, 5, 12, 2, BLUE)
    circle(img, 10, 12, 2, BLUE)
    return img


def copy():
    img = canvas()
    rect(img, 1, 1, 9, 11, INK, PAPER)
    rect(img, 6, 4, 14, 14, INK, PAPER)
    for y in (7, 9, 11):
        hline(img, 8, 12, y, BLUE)
    return img


def paste():
    img = canvas()
    rect(img, 2, 2, 12, 14, INK, (200, 160, 90, 255))
    rect(img, 5, 1, 9, 3, INK, INK)
    rect(img, 6, 6, 14, 15, INK, PAPER)
    for y in (9, 11, 13):
        hline(img, 8, 12, y, BLUE)
    return img


def align(kind):
    img = canvas()
    for i, y in enumerate(range(2, 15, 3)):
        width = 12 if i % 2 == 0 else 8
        x0 = {"left": 2, "center": 8 - width // 2, "right": 14 - width}[kind]
        hline(img, x0, x0 + width - 1, y, INK)
    return img


ICONS = {
    "DvxRECLEAR": clear,
    "DvxRECUT": cut,
    "DvxRECOPY": copy,
    "DvxREPASTE": paste,
    "DvxREALIGNLEFT": lambda: align("left"),
    "DvxREALIGNCENTER": lambda: align("center"),
    "DvxREALIGNRIGHT": lambda: align("right"),
}

GREEN = (30, 150, 60, 255)
GREY = (150, 150, 150, 255)
YELLOW = (230, 190, 40, 255)

# 5 x 7 letters, drawn two pixels to a dot.
GLYPHS = {
    "B": ["1111.", "1...1", "1...1", "1111.", "1...1", "1...1", "1111."],
    "I": [".111.", "..1..", "..1..", "..1..", "..1..", "..1..", ".111."],
    "U": ["1...1", "1...1", "1...1", "1...1", "1...1", "1...1", ".111."],
    "S": [".1111", "1....", "1....", ".111.", "....1", "....1", "1111."],
    "A": [".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"],
    "a": [".....", ".....", ".111.", "....1", ".1111", "1...1", ".1111"],
    "b": ["1....", "1....", "1111.", "1...1", "1...1", "1...1", "1111."],
    "c": [".....", ".....", ".111.", "1....", "1....", "1....", ".111."],
    "1": ["..1..", ".11..", "..1..", "..1..", "..1..", "..1..", ".111."],
    "2": [".111.", "1...1", "....1", "...1.", "..1..", ".1...", "11111"],
}


def letter(img, ch, x0, y0, colour, scale=2, slant=False):
    for r, row in enumerate(GLYPHS[ch]):
        shift = (3 - r) // 2 if slant else 0
        for c, dot in enumerate(row):
            if dot == "1":
                for dy in range(scale):
                    for dx in range(scale):
                        x, y = x0 + c * scale + dx + shift, y0 + r * scale + dy
                        if 0 <= x < SIZE and 0 <= y < SIZE:
                            img[y][x] = colour


def small_letter(img, ch, x0, y0, colour):
    letter(img, ch, x0, y0, colour, scale=1)


def style(ch, slant=False, under=False, strike=False):
    def draw():
        img = canvas()
        letter(img, ch, 3, 0, INK, slant=slant)
        if ch == "B":
            letter(img, ch, 4, 0, INK)
        if under:
            hline(img, 2, 13, 15, BLUE)
        if strike:
            hline(img, 1, 14, 7, RED)
        return img
    return draw


def fill(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        hline(img, x0, x1, y, colour)


def disc(img, cx, cy, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 0.5:
                img[y][x] = colour


def image():
    img = canvas()
    rect(img, 1, 2, 14, 13, INK, (200, 225, 250, 255))
    disc(img, 10, 5, 1, YELLOW)
    for i in range(5):
        hline(img, 3 + i, 11 - i, 12 - i, GREEN)
    return img


def internet_link():
    img = canvas()
    circle(img, 8, 8, 6, BLUE)
    hline(img, 2, 14, 8, BLUE)
    line(img, 8, 2, 8, 14, BLUE)
    for y in range(3, 14):
        for x in (5, 11):
            if abs(y - 8) < 5:
                img[y][x] = BLUE
    return img


def bullet(kind):
    def draw():
        img = canvas()
        if kind == "circle":
            disc(img, 7, 7, 4, INK)
        elif kind == "square":
            fill(img, 4, 4, 11, 11, INK)
        elif kind == "arrow":
            hline(img, 2, 12, 7, INK)
            hline(img, 2, 12, 8, INK)
            for i in range(5):
                line(img, 9 + i, 3 + i, 9 + i, 12 - i, INK)
        elif kind == "tick":
            line(img, 2, 8, 6, 12, GREEN)
            line(img, 3, 8, 7, 12, GREEN)
            line(img, 6, 12, 13, 3, GREEN)
            line(img, 7, 12, 14, 3, GREEN)
        elif kind == "star":
            pts = [(7.5, 1), (9.5, 6), (14.5, 6), (10.5, 9.5), (12, 14.5), (7.5, 11.5), (3, 14.5), (4.5, 9.5), (0.5, 6), (5.5, 6)]
            for y in range(SIZE):
                for x in range(SIZE):
                    inside = False
                    j = len(pts) - 1
                    for i in range(len(pts)):
                        (xi, yi), (xj, yj) = pts[i], pts[j]
                        if (yi > y + 0.5) != (yj > y + 0.5) and x + 0.5 < (xj - xi) * (y + 0.5 - yi) / (yj - yi) + xi:
                            inside = not inside
                        j = i
                    if inside:
                        img[y][x] = YELLOW
        return img
    return draw


def numbering():
    img = canvas()
    small_letter(img, "1", 0, 0, INK)
    small_letter(img, "2", 0, 8, INK)
    for y in (3, 11):
        hline(img, 7, 15, y, GREY)
    return img


def indent(increase):
    def draw():
        img = canvas()
        for y in (1, 13):
            hline(img, 1, 14, y, INK)
        for y in (5, 9):
            hline(img, 7, 14, y, INK)
        # a small triangle pointing the way the text moves
        for i in range(4):
            x = (1 + i) if increase else (4 - i)
            for y in range(7 - (3 - i), 7 + (3 - i) + 1):
                img[y][x] = BLUE
        return img
    return draw


def open_file():
    img = canvas()
    rect(img, 1, 4, 12, 13, INK, YELLOW)
    hline(img, 1, 5, 3, INK)
    for i in range(9):
        hline(img, 4 + i // 3, 14, 7 + i // 2, (240, 210, 90, 255))
    hline(img, 3, 14, 13, INK)
    return img


def save():
    img = canvas()
    rect(img, 1, 1, 14, 14, INK, BLUE)
    rect(img, 4, 1, 11, 6, INK, PAPER)
    fill(img, 4, 9, 11, 14, GREY)
    return img


def curved_arrow(redo):
    def draw():
        img = canvas()
        for y in range(SIZE):
            for x in range(SIZE):
                if abs(((x - 8) ** 2 + (y - 10) ** 2) ** 0.5 - 5) < 0.8 and y <= 10:
                    img[y][x if not redo else SIZE - 1 - x] = BLUE
        # the arrow head at the left end of the arc (the right one for redo)
        for i in range(4):
            for y in range(10 - i, 11 + i):
                img[y][i if not redo else SIZE - 1 - i] = BLUE
        return img
    return draw


def spell_check():
    img = canvas()
    small_letter(img, "A", 0, 0, INK)
    small_letter(img, "b", 5, 0, INK)
    small_letter(img, "c", 10, 0, INK)
    line(img, 3, 11, 6, 14, GREEN)
    line(img, 6, 14, 13, 8, GREEN)
    line(img, 4, 11, 6, 13, GREEN)
    return img


def spell_cancel():
    img = canvas()
    small_letter(img, "A", 0, 0, INK)
    small_letter(img, "b", 5, 0, INK)
    small_letter(img, "c", 10, 0, INK)
    line(img, 5, 9, 11, 15, RED)
    line(img, 5, 15, 11, 9, RED)
    return img


def spell_settings():
    img = canvas()
    for a in range(8):
        x = 8 + round(6 * math.cos(a * math.pi / 4))
        y = 8 + round(6 * math.sin(a * math.pi / 4))
        fill(img, x - 1, y - 1, x, y, INK)
    disc(img, 8, 8, 4, INK)
    disc(img, 8, 8, 1, (0, 0, 0, 0))
    return img


def spell_language():
    img = internet_link()
    fill(img, 9, 9, 15, 15, PAPER)
    small_letter(img, "a", 10, 8, RED)
    return img


def doubled(img):
    out = []
    for row in img:
        wide = [p for p in row for _ in (0, 1)]
        out.append(wide)
        out.append(list(wide))
    return out


# The tool bars' icons: each also as name + "LARGE".
TOOLBAR_ICONS = {
    "DvxTOOLBARBOLD": style("B"),
    "DvxTOOLBARITALIC": style("I", slant=True),
    "DvxTOOLBARUNDERLINE": style("U", under=True),
    "DvxTOOLBARSTRIKEOUT": style("S", strike=True),
    "DvxTOOLBARALIGNLEFT": lambda: align("left"),
    "DvxTOOLBARALIGNCENTER": lambda: align("center"),
    "DvxTOOLBARALIGNRIGHT": lambda: align("right"),
    "DvxTOOLBARIMAGE": image,
    "DvxTOOLBARINTERNETLINK": internet_link,
    "DvxTOOLBARCIRCLE": bullet("circle"),
    "DvxTOOLBARSQUARE": bullet("square"),
    "DvxTOOLBARARROW": bullet("arrow"),
    "DvxTOOLBARTICKMARK": bullet("tick"),
    "DvxTOOLBARSTAR": bullet("star"),
    "DvxTOOLBARNUMBERING": numbering,
    "DvxTOOLBARINDENTDECREASE": indent(False),
    "DvxTOOLBARINDENTINCREASE": indent(True),
    "DvxTOOLBAROPEN": open_file,
    "DvxTOOLBARSAVE": save,
    "DvxTOOLBARCUT": cut,
    "DvxTOOLBARCOPY": copy,
    "DvxTOOLBARPASTE": paste,
    "DvxTOOLBARUNDO": curved_arrow(False),
    "DvxTOOLBARREDO": curved_arrow(True),
    "DvxTOOLBARSPELLCHECK": spell_check,
    "DvxTOOLBARSPELLCANCEL": spell_cancel,
    "DvxTOOLBARSPELLSETTINGS": spell_settings,
    "DvxTOOLBARSPELLLANGUAGE": spell_language,
}

if __name__ == "__main__":
    here = pathlib.Path(__file__).resolve().parent
    for name, draw in ICONS.items():
        (here / f"{name}.png").write_bytes(png(draw()))
    for name, draw in TOOLBAR_ICONS.items():
        img = draw()
        (here / f"{name}.png").write_bytes(png(img))
        (here / f"{name}LARGE.png").write_bytes(png(doubled(img)))
    files = sorted(list(ICONS) + [n + s for n in TOOLBAR_ICONS for s in ("", "LARGE")], key=lambda n: (n not in ICONS, n))
    entries = "\n".join(f"    <file>{n}.png</file>" for n in files)
    (here / "icons.qrc").write_text(
        "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n"
        "  <!-- The editor's icons, looked up by name under :/richedit/ (written by make_icons.py). -->\n"
        f"  <qresource prefix=\"/richedit\">\n{entries}\n  </qresource>\n</RCC>\n")
