#!/usr/bin/python3
"""Prints the data validations of an .xlsx workbook as openpyxl reads them,
one line each: sheet, ranges (sorted), type, operator, allowBlank,
showDropDown, showInputMessage, showErrorMessage, errorStyle, imeMode,
promptTitle, prompt, errorTitle, error, formula1, formula2. With "cut" as
second argument the texts are cut to what a file may hold (titles 32,
prompt 255, error 225).

openpyxl takes an absent showInputMessage or showErrorMessage for true
(its own default) where the file format's default is false, so the four
flags are read from the sheet parts' XML."""

import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

MAIN = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
REL = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
PKG = '{http://schemas.openxmlformats.org/package/2006/relationships}'
FLAGS = ('allowBlank', 'showDropDown', 'showInputMessage', 'showErrorMessage')


def raw_flags(path):
    """(sheet name, sorted sqref) -> the four flags as "0"/"1"."""
    flags = {}
    with zipfile.ZipFile(path) as z:
        rels = {r.get('Id'): r.get('Target') for r in ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))
                .iter(PKG + 'Relationship')}
        for sheet in ET.fromstring(z.read('xl/workbook.xml')).iter(MAIN + 'sheet'):
            target = rels[sheet.get(REL + 'id')]
            part = target.lstrip('/') if target.startswith('/') else posixpath.normpath('xl/' + target)
            for v in ET.fromstring(z.read(part)).iter(MAIN + 'dataValidation'):
                key = (sheet.get('name'), ' '.join(sorted(v.get('sqref', '').split())))
                flags[key] = [str(int(v.get(f, '0') in ('1', 'true'))) for f in FLAGS]
    return flags


def main():
    cut = len(sys.argv) > 2 and sys.argv[2] == 'cut'
    book = openpyxl.load_workbook(sys.argv[1])
    flags = raw_flags(sys.argv[1])
    for ws in book.worksheets:
        for v in ws.data_validations.dataValidation:
            texts = [v.promptTitle or '', v.prompt or '', v.errorTitle or '', v.error or '']
            if cut:
                texts = [t[:n] for t, n in zip(texts, (32, 255, 32, 225))]
            ranges = ' '.join(sorted(str(r) for r in v.sqref.ranges))
            print('\t'.join([ws.title, ranges, v.type or 'none', v.operator or 'between'] +
                            flags[(ws.title, ranges)] + [v.errorStyle or 'stop', v.imeMode or 'noControl'] + texts +
                            [v.formula1 or '', v.formula2 or '']))


if __name__ == '__main__':
    main()
