#!/usr/bin/python3
"""Makes the cut workbook streams of the older engine's load tests.

Run by hand (tests never run this):  /usr/bin/python3 make_cut_streams.py

  stream_whole.xls                 xlwt: sheet "One" with A1 = 1.5, sheet
                                   "Two" with A1:A3 = 10, 11, 12.
  stream_cut_after_last_bof.xls    the same file with its "Workbook"
                                   stream cut right after the BOF of sheet
                                   "Two" (the rest of the stream zeros, as
                                   long as before).
  stream_cut_after_first_cell.xls  cut after the first cell of "Two".
"""

import os
import shutil

import olefile
import xlwt

from make_workbook_fixtures import patch_workbook, records

HERE = os.path.dirname(os.path.abspath(__file__))
CELL_IDS = (0x0201, 0x0203, 0x0204, 0x0205, 0x027E, 0x00FD, 0x00BD, 0x00BE)


def cut_copy(whole, name, end):
    """A copy of whole whose stream keeps its first end bytes, zeros after."""
    def cut(stream):
        stream[end:] = bytes(len(stream) - end)

    path = os.path.join(HERE, name)
    shutil.copyfile(whole, path)
    patch_workbook(path, cut)


def main():
    whole = os.path.join(HERE, 'stream_whole.xls')
    book = xlwt.Workbook()
    book.add_sheet('One').write(0, 0, 1.5)
    two = book.add_sheet('Two')
    for row, value in enumerate((10, 11, 12)):
        two.write(row, 0, value)
    book.save(whole)

    stream = olefile.OleFileIO(whole).openstream('Workbook').read()
    bofs = [(pos, size) for rid, pos, size in records(stream) if rid == 0x0809]
    last_bof, bof_size = bofs[-1]
    after_bof = last_bof + 4 + bof_size
    first_cell = next((pos, size) for rid, pos, size in records(stream)
                      if pos > last_bof and rid in CELL_IDS)
    cut_copy(whole, 'stream_cut_after_last_bof.xls', after_bof)
    cut_copy(whole, 'stream_cut_after_first_cell.xls', first_cell[0] + 4 + first_cell[1])


if __name__ == '__main__':
    main()
