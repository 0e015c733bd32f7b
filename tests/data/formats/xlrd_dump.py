#!/usr/bin/python3
"""What an independent reader sees of a workbook's fonts and number formats.

Usage: xlrd_dump.py WORKBOOK.xls STREAM_OUT
Writes the raw "Workbook" stream (read with olefile) to STREAM_OUT and prints
one line per FONT in xlrd's font_list order and one per FORMAT in format_map:
  font|height|italic|struck_out|weight|escapement|underline_type|family|character_set|colour_index|name
  format|id|text   (the text as UTF-16 code units in hex, so any character survives)
  xf|font|format|is_style|parent|hor|vert|rotation|wrap|indent|shrink|locked|hidden|
     left|right|top|bottom|left colour|right colour|top colour|bottom colour|diag up|diag down|
     diag style|diag colour|pattern|pattern colour|background colour
  style|name hex|built in|xf index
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
    for x in book.xf_list:
        a, b, g, p = x.alignment, x.border, x.background, x.protection
        values = [x.font_index, x.format_key, x.is_style, x.parent_style_index, a.hor_align, a.vert_align,
                  a.rotation, a.text_wrapped, a.indent_level, a.shrink_to_fit, p.cell_locked, p.formula_hidden,
                  b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style,
                  b.left_colour_index, b.right_colour_index, b.top_colour_index, b.bottom_colour_index,
                  b.diag_up, b.diag_down, b.diag_line_style, b.diag_colour_index,
                  g.fill_pattern, g.pattern_colour_index, g.background_colour_index]
        lines.append('xf|' + '|'.join(str(v) for v in values))
    for name, (built_in, xf_index) in sorted(book.style_name_map.items()):
        lines.append('style|%s|%d|%d' % (name.encode('utf-16-le').hex(), built_in, xf_index))
    sys.stdout.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
