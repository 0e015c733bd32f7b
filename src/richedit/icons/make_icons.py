#!/usr/bin/python3
"""Draws the editor's context-menu icons (16 x 16 PNG, RGBA) into this folder.

Run it again after changing a drawing; the PNGs are committed beside it.
"""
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
    raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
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

if __name__ == "__main__":
    here = pathlib.Path(__file__).resolve().parent
    for name, draw in ICONS.items():
        (here / f"{name}.png").write_bytes(png(draw()))
