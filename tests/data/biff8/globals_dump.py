#!/usr/bin/python3
"""What xlrd reads from the workbook globals of an .xls file.

  globals_dump.py XLS OUT

Writes one line per item, grouped by a leading tag: "font", "format", "xf",
"style", "palette", "sheet" (name and visibility) and "datemode". The file is
opened with formatting_info=True.

The XF lines are sorted: a writer that keeps cell XF 0 at file index 15
writes the XFs of a file that had a style XF there in another order. The
colours of a cell without a fill pattern are left out, as they show nothing.
"""

import sys

import xlrd


def main(src, dst):
    book = xlrd.open_workbook(src, formatting_info=True)
    lines = []
    for f in book.font_list:
        lines.append('font %r %d %d %d %d %d %d %d %d %d' % (
            f.name, f.height, f.weight, f.italic, f.underline_type, f.struck_out, f.escapement,
            f.colour_index, f.family, f.character_set))
    for key in sorted(book.format_map):
        lines.append('format %d %r' % (key, book.format_map[key].format_str))
    xfs = []
    for x in book.xf_list:
        a, b, p, pr = x.alignment, x.border, x.background, x.protection
        pattern_colour = p.pattern_colour_index if p.fill_pattern else -1
        background_colour = p.background_colour_index if p.fill_pattern else -1
        xfs.append('xf %d %d %d %d | %d %d %d %d %d %d %d | %d %d %d %d %d %d %d %d %d %d %d %d | %d %d %d | %d %d' % (
            x.font_index, x.format_key, x.is_style, x.parent_style_index,
            a.hor_align, a.vert_align, a.rotation, a.text_wrapped, a.indent_level, a.shrink_to_fit,
            a.text_direction,
            b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style,
            b.left_colour_index, b.right_colour_index, b.top_colour_index, b.bottom_colour_index,
            b.diag_line_style, b.diag_colour_index, b.diag_down, b.diag_up,
            p.fill_pattern, pattern_colour, background_colour,
            pr.cell_locked, pr.formula_hidden))
    lines += sorted(xfs)
    for name in sorted(book.style_name_map):
        built_in, xf = book.style_name_map[name]
        lines.append('style %r %d %d' % (name, built_in, xf))
    for index in sorted(book.colour_map):
        lines.append('palette %d %r' % (index, book.colour_map[index]))
    for sheet in book.sheets():
        lines.append('sheet %r %d' % (sheet.name, sheet.visibility))
    lines.append('datemode %d' % book.datemode)
    with open(dst, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
