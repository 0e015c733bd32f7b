#!/usr/bin/python3
"""Prints a picture as python3-pil decodes it: its format on the first line,
then "WIDTH HEIGHT EXIF-ORIENTATION" (0 without one), then one RRGGBBAA word
per pixel, a row per line.

usage: pilpixels.py FILE
"""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as image:
    print(image.format)
    print(image.width, image.height, image.getexif().get(0x0112, 0))
    pixels = image.convert('RGBA').load()
    for y in range(image.height):
        print(' '.join('%02x%02x%02x%02x' % pixels[x, y] for x in range(image.width)))
