#!/usr/bin/python3
"""Makes the fixtures of the older engine's workbook and file object tests.

Run by hand:  /usr/bin/python3 make_workbook_fixtures.py   (needs python3-xlwt
and python3-olefile)

  xlwt_unicode_sheets.xls  xlwt: sheets named Données, 数据表, "Ωmega ünï",
                           Hidden and Deep (hidden and very hidden: their
                           BOUNDSHEET option bits set to 1 and 2 afterwards), the
                           third tab active; numbers, texts, a formula, a
                           merged range and a date on the visible sheets.
  xlwt_macro_sheet.xls     xlwt: sheets Data, Macro1 and Report; the BOF of
                           Macro1 and its BOUNDSHEET turned into an Excel 4
                           macro sheet's (substream type 0x0040, sheet type
                           1) afterwards.
"""

import datetime
import os
import struct

import olefile
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def records(stream):
    at = 0
    while at + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, at)
        yield rid, at, size
        at += 4 + size


def patch_workbook(path, change):
    ole = olefile.OleFileIO(path, write_mode=True)
    stream = bytearray(ole.openstream('Workbook').read())
    change(stream)
    ole.write_stream('Workbook', bytes(stream))
    ole.close()


def fill(sheet, seed):
    for r in range(6):
        sheet.write(r, 0, seed * 10 + r)
        sheet.write(r, 1, 'text %d.%d' % (seed, r))
    sheet.write(6, 0, xlwt.Formula('SUM(A1:A6)'))
    sheet.write_merge(7, 8, 0, 2, 'merged %d' % seed)
    sheet.write(9, 0, datetime.date(2024, 2, 29), xlwt.easyxf(num_format_str='yyyy-mm-dd'))


def unicode_sheets():
    book = xlwt.Workbook(encoding='utf-8')
    names = ['Données', '数据表', 'Ωmega ünï', 'Hidden', 'Deep']
    for i, name in enumerate(names):
        fill(book.add_sheet(name), i + 1)
    book.get_sheet(3).set_sheet_visible(False)
    book.get_sheet(4).set_sheet_visible(False)
    book.active_sheet = 2
    book.get_sheet(0).set_selected(False)
    book.get_sheet(2).set_selected(True)
    path = os.path.join(HERE, 'xlwt_unicode_sheets.xls')
    book.save(path)

    def very_hidden(stream):
        sheets = [at for rid, at, _ in records(stream) if rid == 0x0085]
        stream[sheets[3] + 4 + 4] = 1
        stream[sheets[4] + 4 + 4] = 2
    patch_workbook(path, very_hidden)


def macro_sheet():
    book = xlwt.Workbook(encoding='utf-8')
    for i, name in enumerate(['Data', 'Macro1', 'Report']):
        fill(book.add_sheet(name), i + 1)
    path = os.path.join(HERE, 'xlwt_macro_sheet.xls')
    book.save(path)

    def macro(stream):
        bofs = [at for rid, at, _ in records(stream) if rid == 0x0809]
        struct.pack_into('<H', stream, bofs[2] + 6, 0x0040)
        sheets = [at for rid, at, _ in records(stream) if rid == 0x0085]
        stream[sheets[1] + 4 + 5] = 1
    patch_workbook(path, macro)


if __name__ == '__main__':
    unicode_sheets()
    macro_sheet()
