#!/usr/bin/python3
"""Lists the text runs of the shapes of an .xlsx file's first drawing part,
as ElementTree reads them, or makes the text box the tests read.

Usage: text_runs.py FILE.xlsx          one line per run: "TEXT|B|SZ|COLOR"
                                        (b and sz as written, empty when
                                        absent; COLOR the srgbClr of its
                                        solid fill in capitals, empty without
                                        one); a line "--" between paragraphs
       text_runs.py --make FILE.xlsx    python3-xlsxwriter's text box at B2
                                        with "Hello" and "world" in bold red
                                        14 pt
"""

import sys
import xml.etree.ElementTree as ET
import zipfile

A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'


def make(path):
    import xlsxwriter
    book = xlsxwriter.Workbook(path)
    book.add_worksheet().insert_textbox('B2', 'Hello\nworld', {'font': {'bold': True, 'color': 'red', 'size': 14}})
    book.close()


def runs(path):
    with zipfile.ZipFile(path) as z:
        name = sorted(n for n in z.namelist() if n.startswith('xl/drawings/drawing') and n.endswith('.xml'))[0]
        root = ET.fromstring(z.read(name))
    out = []
    for body in root.iter('{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}txBody'):
        for p in body.iter(A + 'p'):
            if out:
                out.append('--')
            for r in p.iter(A + 'r'):
                rpr = r.find(A + 'rPr')
                rpr = rpr if rpr is not None else ET.Element('x')
                clr = rpr.find(A + 'solidFill/' + A + 'srgbClr')
                out.append('|'.join([r.findtext(A + 't') or '', rpr.get('b', ''), rpr.get('sz', ''),
                                     clr.get('val', '').upper() if clr is not None else '']))
    print('\n'.join(out))


if __name__ == '__main__':
    if sys.argv[1] == '--make':
        make(sys.argv[2])
    else:
        runs(sys.argv[1])
