#!/usr/bin/python3
"""Makes the fixtures of the older engine's sheet section tests.

Run by hand (tests never run this):  /usr/bin/python3 make_sheet_fixtures.py
(LibreOffice comes from `scripts/install-deps --fixtures`.)

  lo_settings.xls   LibreOffice from settings.fods: sheet "Print" with
                    margins, a header (Greek) and a footer, landscape A4 at
                    85 %, centred horizontally; LibreOffice's headless
                    conversion drops view settings, so the script puts in
                    sheet "Split" split (not frozen) panes at D6 with zoom
                    150 and in sheet "Frozen" panes frozen at B3 with zoom
                    75 (SCL and PANE after WINDOW2, the frozen bits set).
  chart_sheet.xls   ../biff8/lo_features.xls (LibreOffice) with the chart
                    substream of its embedded chart appended as a chart
                    sheet "Chart1" (a BOUNDSHEET of type chart); the
                    container is written by make_empty_workbook.py's
                    compound file writer.
  xlwt_sheets.xls   xlwt: sheets "Data" and "Macro" with numbers and
                    texts (the tests patch the second sheet's BOF to a
                    macro sheet's).
"""

import io
import os
import struct
import sys

import olefile
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'src', 'legacyxls'))
from lo_convert import convert_to_xls  # noqa: E402
from make_empty_workbook import compound_file  # noqa: E402


def settings():
    target = os.path.join(HERE, 'lo_settings.xls')
    convert_to_xls(os.path.join(HERE, 'settings.fods'), target)
    # LibreOffice's headless conversion drops the view settings of the file
    # it reads: the zoom and pane records are put in after WINDOW2.
    def views(sheet, recs):
        if sheet == 0:  # Split: split 2200 x 1500 twips at D6, zoom 150
            extra = [rec(0x00A0, struct.pack('<HH', 3, 2)), rec(0x0041, struct.pack('<HHHHH', 2200, 1500, 5, 3, 0))]
        elif sheet == 2:  # Frozen at B3, zoom 75
            extra = [rec(0x00A0, struct.pack('<HH', 3, 4)), rec(0x0041, struct.pack('<HHHHH', 1, 2, 2, 1, 0))]
        else:
            return recs
        out = []
        for r in recs:
            rid = struct.unpack_from('<H', r)[0]
            if rid == 0x023E and sheet == 2:
                grbit = struct.unpack_from('<H', r, 4)[0] | 0x0108
                r = r[:4] + struct.pack('<H', grbit) + r[6:]
            out.append(r)
            if rid == 0x023E:
                out.extend(extra)
        return out
    rebuild(target, views)


def rec(rid, body=b''):
    return struct.pack('<HH', rid, len(body)) + body


def rebuild(path, edit):
    """Rewrites the workbook at path with edit(sheet number, records) applied
    to each sheet substream, the sheets' positions set again."""
    ole = olefile.OleFileIO(path)
    stream = ole.openstream('Workbook').read()
    summary = ole.openstream('\x05SummaryInformation').read()
    docsummary = ole.openstream('\x05DocumentSummaryInformation').read()
    ole.close()
    subs, current, depth = [], [], 0
    for _, rid, r in records(stream):
        if rid == 0 and len(r) == 4:
            break
        current.append(r)
        if rid == 0x0809:
            depth += 1
        if rid == 0x000A:
            depth -= 1
            if depth == 0:
                subs.append(current)
                current = []
    subs = [subs[0]] + [edit(i, recs) for i, recs in enumerate(subs[1:])]
    pos = sum(len(r) for r in subs[0])
    starts = []
    for recs in subs[1:]:
        starts.append(pos)
        pos += sum(len(r) for r in recs)
    out, k = [], 0
    for r in subs[0]:
        if struct.unpack_from('<H', r)[0] == 0x0085:
            r = r[:4] + struct.pack('<I', starts[k]) + r[8:]
            k += 1
        out.append(r)
    workbook = b''.join(out) + b''.join(b''.join(recs) for recs in subs[1:])
    workbook += b'\0' * (max(4096, len(workbook) + (-len(workbook) % 512)) - len(workbook))
    with open(path, 'wb') as f:
        f.write(compound_file(workbook, summary, docsummary))


def records(stream):
    at = 0
    while at + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, at)
        yield at, rid, stream[at:at + 4 + size]
        at += 4 + size
        if rid == 0 and size == 0:
            break


def chart_sheet():
    source = os.path.join(HERE, '..', 'biff8', 'lo_features.xls')
    ole = olefile.OleFileIO(source)
    stream = ole.openstream('Workbook').read()
    summary = ole.openstream('\x05SummaryInformation').read()
    docsummary = ole.openstream('\x05DocumentSummaryInformation').read()
    recs = list(records(stream))
    # The globals: up to the first EOF.
    end = next(i for i, (_, rid, _) in enumerate(recs) if rid == 0x000A)
    globals_recs = [r for _, _, r in recs[:end + 1]]
    sheets = b''.join(r for _, rid, r in recs[end + 1:] if not (rid == 0 and len(r) == 4))
    # The embedded chart's substream: its BOF of type 0x0020 to the EOF.
    chart, inside = [], False
    for _, rid, r in recs[end + 1:]:
        if rid == 0x0809 and struct.unpack_from('<H', r, 6)[0] == 0x0020:
            inside = True
        if inside:
            chart.append(r)
            if rid == 0x000A:
                break
    chart = b''.join(chart)
    name = b'Chart1'
    new_sheet = struct.pack('<HHIBB', 0x0085, 8 + len(name), 0, 0, 2) + struct.pack('<BB', len(name), 0) + name
    last_bound = max(i for i, r in enumerate(globals_recs) if struct.unpack_from('<H', r)[0] == 0x0085)
    globals_recs.insert(last_bound + 1, new_sheet)
    size = sum(len(r) for r in globals_recs)
    # The old sheets move by the new record; the chart sheet comes last.
    old_globals = sum(len(r) for _, _, r in recs[:end + 1])
    out = []
    for r in globals_recs:
        if struct.unpack_from('<H', r)[0] == 0x0085:
            pos = size + len(sheets) if r is new_sheet else struct.unpack_from('<I', r, 4)[0] - old_globals + size
            r = r[:4] + struct.pack('<I', pos) + r[8:]
        out.append(r)
    workbook = b''.join(out) + sheets + chart
    workbook += b'\0' * (-len(workbook) % 512)
    with open(os.path.join(HERE, 'chart_sheet.xls'), 'wb') as f:
        f.write(compound_file(workbook, summary, docsummary))


def xlwt_sheets():
    wb = xlwt.Workbook()
    data = wb.add_sheet('Data')
    macro = wb.add_sheet('Macro')
    for r in range(5):
        data.write(r, 0, r * 2)
        data.write(r, 1, 'text %d' % r)
        macro.write(r, 0, 'step %d' % r)
        macro.write(r, 1, r + 0.5)
    wb.save(os.path.join(HERE, 'xlwt_sheets.xls'))


def main():
    settings()
    chart_sheet()
    xlwt_sheets()


if __name__ == '__main__':
    main()
