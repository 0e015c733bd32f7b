#!/usr/bin/python3
"""Prints the chart record trees of an .xls file, read on its own from the
"Workbook" stream (olefile and the 4-byte record headers, nothing of the
program under test).

Usage: chart_tree.py FILE

For each CHART record (0x1002), in file order: a line "chart", then one
line per record from the CHART through the END that closes it, "DEPTH ID
SIZE" (ID in hexadecimal; a BEGIN and its END stand at the depth of the
records between them, the CHART at 0), then "series N links M": N counts the
SERIES records without a SERPARENT among their own sub-records, M the AI
records of the chart. CONTINUE records (0x003C) after a record are listed
as records of their own.
"""
import struct
import sys

import olefile

CHART, SERIES, BEGIN, END, SERPARENT, AI = 0x1002, 0x1003, 0x1033, 0x1034, 0x104A, 0x1051


def records(data):
    pos = 0
    while len(data) - pos >= 4:
        rid, size = struct.unpack_from('<HH', data, pos)
        yield rid, size
        pos += 4 + size


def main():
    ole = olefile.OleFileIO(sys.argv[1])
    data = ole.openstream('Workbook').read()
    recs = list(records(data))
    i = 0
    while i < len(recs):
        if recs[i][0] != CHART:
            i += 1
            continue
        print('chart')
        print(0, '%x' % CHART, recs[i][1])
        depth = 0
        series = links = 0
        # Per open level: the id of the record the level belongs to, and
        # whether a SERPARENT was seen in it.
        owners = []
        last = CHART
        i += 1
        while i < len(recs):
            rid, size = recs[i]
            if rid == BEGIN:
                depth += 1
                owners.append([last, False])
            print(depth, '%x' % rid, size)
            if rid == END:
                owner, has_parent = owners.pop()
                if owner == SERIES and has_parent:
                    series -= 1
                depth -= 1
                last = rid
                i += 1
                if depth == 0:
                    break
                continue
            if rid == SERPARENT and owners:
                owners[-1][1] = True
            if rid == AI:
                links += 1
            if rid == SERIES:
                series += 1
            last = rid
            i += 1
        print('series', series, 'links', links)


if __name__ == '__main__':
    main()
