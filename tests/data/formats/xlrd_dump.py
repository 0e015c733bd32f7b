#!/usr/bin/python3
"""What an independent reader sees of a workbook's fonts and number formats.

Usage: xlrd_dump.py WORKBOOK.xls STREAM_OUT
Writes the raw "Workbook" stream (read with olefile) to STREAM_OUT and prints
one line per FONT in xlrd's font_list order and one per FORMAT in format_map:
  font|height|italic|struck_out|weight|escapement|underline_type|family|character_set|colour_index|name
  format|id|text   (the text as UTF-16 code units in hex, so any character survives)
"""

import sys

import olefile
import xlrd


def main():
    path, out = sys.argv[1], sys.argv[2]
    with olefile.OleFileIO(path) as ole:
        with open(out, 'wb') as f:
            f.write(ole.openstream('Workbook').read())
    book = xlrd.open_workbook(path, formatting_info=True)
    lines = []
    for f in book.font_list:
        lines.append('font|%d|%d|%d|%d|%d|%d|%d|%d|%d|%s' % (
            f.height, f.italic, f.struck_out, f.weight, f.escapement, f.underline_type,
            f.family, f.character_set, f.colour_index, f.name.encode('utf-16-le').hex()))
    for key in sorted(book.format_map):
        fmt = book.format_map[key]
        if fmt.format_str is None:
            continue
        lines.append('format|%d|%s' % (key, fmt.format_str.encode('utf-16-le').hex()))
    sys.stdout.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
