#!/usr/bin/python3
"""Makes the fixtures of the workbook range operation test.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_rangeops_fixture.py
(LibreOffice and python3-uno come from `scripts/install-deps --fixtures`.)

  rangeops_source.xls    LibreOffice, two sheets. "Data": numbers, formulas
                         with relative, absolute and cross-sheet references
                         and a defined name, merged cells, hyperlinks, a
                         validation, a conditional format, a row and a column
                         page break and frozen panes; "Other": formulas that
                         point into "Data".
  rangeops_expected.txt  What openpyxl reads from the .xlsx that LibreOffice
                         saves after doing STEPS on "Data" of the source: the
                         cells (constants and formula texts) of both sheets,
                         merged ranges, hyperlink cells, comment cells, page
                         breaks and the frozen pane of "Data".
  blockcopy_expected.txt The same, with the validation ranges, after
                         BLOCK_COPY_STEPS: a block copied over cells with
                         what lies in it.
  rangecopy_expected.txt The same after COPY_STEPS on "Data" of the source:
                         copies inserted left of and above their source (the
                         block as copied before the insertion, as a paste with
                         shifting gives it) and a block copied over cells.

The test does the same steps through the workbook model and compares.
"""

import os
import sys
import tempfile

from openpyxl import Workbook, load_workbook
from openpyxl.comments import Comment
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.pagebreak import Break

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
sys.path.insert(0, os.path.join(HERE, '..', 'formats'))
from lo_convert import save_as_xls  # noqa: E402
import headless_office  # noqa: E402

# (what, first, count): rows and columns 0-based, as the test does them.
STEPS = [
    ('insert_rows', 3, 2),
    ('delete_rows', 9, 1),
    ('insert_cols', 2, 1),
    ('delete_cols', 6, 1),
    ('move', (1, 9, 2, 10), (12, 9)),  # rows 1..2, columns 9..10 to row 12, column 9
]

COPY_STEPS = [
    ('insert_copy_cols', (0, 11, 1048575, 11), (0, 9)),  # column L inserted as a copy at J
    ('insert_copy_rows', (9, 0, 10, 1023), (8, 0)),  # rows 10..11 inserted as a copy at row 9
    ('copy', (0, 4, 2, 4), (20, 6)),  # E1:E3 copied to G21
]

# C1:H6 (a validation, part of a conditional format, merged cells, a link and
# a note) copied over A8:F13 (a link, a note).
BLOCK_COPY_STEPS = [('copy', (0, 2, 5, 7), (7, 0))]


def make_source(target):
    wb = Workbook()
    ws = wb.active
    ws.title = 'Data'
    for r in range(1, 13):
        for c in range(1, 5):
            ws.cell(r, c, r * 10 + c)
    ws['E1'] = '=A1+B1'
    ws['E2'] = '=SUM(A1:D3)'
    ws['E3'] = '=$A$1*C5'
    ws['E4'] = '=Other!A1*2'
    ws['E5'] = '=SUM(Total)'
    ws['E12'] = '=A12-D1'
    ws['F1'] = 'text'
    ws['J2'] = 7
    ws['K3'] = '=J2+A4'
    # Formulas whose copies inserted before them tell a copy made before the
    # insertion from one made after it.
    ws['L1'] = '=D1+$A$1+K1'
    ws['L2'] = '=SUM(C2:E3)*$B$2'
    ws['L3'] = '=Other!C3+L$1'
    ws['G10'] = '=A8+$B$1+B12'
    ws['G11'] = '=SUM(A10:B11)+G$10'
    for cell, text in (('B6', 'moves'), ('F1', 'deleted'), ('J2', 'moved'), ('A12', 'stays in A')):
        ws[cell].comment = Comment(text, 'dravix')
    ws.merge_cells('G2:H3')
    ws.merge_cells('A14:B15')
    ws['H6'] = 'link'
    ws['H6'].hyperlink = 'https://example.com/'
    ws['C9'] = 'here'
    ws['C9'].hyperlink = '#Other!A1'
    dv = DataValidation(type='whole', operator='between', formula1='0', formula2='100')
    dv.add('C2:C6')
    ws.add_data_validation(dv)
    ws.conditional_formatting.add('D2:D8', CellIsRule(operator='greaterThan', formula=['50']))
    ws.row_breaks.append(Break(id=6))
    ws.col_breaks.append(Break(id=4))
    ws.freeze_panes = 'B7'
    wb.defined_names.append(DefinedName('Total', attr_text='Data!$A$1:$A$10'))
    other = wb.create_sheet('Other')
    other['A1'] = 5
    other['A2'] = '=Data!A3+SUM(Data!B2:B6)'
    other['A3'] = '=Data!D12*Data!$C$10'
    other['A4'] = '=SUM(Data!A:A)'
    save_as_xls(wb, target)


def dump(path, validations=False):
    wb = load_workbook(path)
    lines = []
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                value = cell.value
                if isinstance(value, float) and value.is_integer():
                    value = int(value)
                lines.append('cell %s %s %s' % (ws.title, cell.coordinate, value))
        for rng in sorted(str(r) for r in ws.merged_cells.ranges):
            lines.append('merged %s %s' % (ws.title, rng))
        for row in ws.iter_rows():
            for cell in row:
                if cell.hyperlink is not None:
                    lines.append('link %s %s' % (ws.title, cell.coordinate))
        for row in ws.iter_rows():
            for cell in row:
                if cell.comment is not None:
                    lines.append('note %s %s' % (ws.title, cell.coordinate))
        for rng in sorted(str(cf.sqref) for cf in ws.conditional_formatting):
            lines.append('condfmt %s %s' % (ws.title, rng))
        for brk in ws.row_breaks.brk:
            lines.append('rowbreak %s %d' % (ws.title, brk.id))
        for brk in ws.col_breaks.brk:
            lines.append('colbreak %s %d' % (ws.title, brk.id))
        if ws.freeze_panes:
            lines.append('pane %s %s' % (ws.title, ws.freeze_panes))
        if validations:
            for dv in ws.data_validations.dataValidation:
                lines.append('validation %s %s' % (ws.title, dv.sqref))
    return '\n'.join(lines) + '\n'


def main():
    source = os.path.join(HERE, 'rangeops_source.xls')
    make_source(source)
    work = tempfile.mkdtemp()
    with headless_office.Office('rangeops', attempts=900) as office:
        for steps, name in ((STEPS, 'rangeops_expected.txt'), (COPY_STEPS, 'rangecopy_expected.txt'),
                            (BLOCK_COPY_STEPS, 'blockcopy_expected.txt')):
            result = os.path.join(work, 'after.xlsx')
            doc = office.load(source)
            headless_office.do_range_steps(doc.Sheets.getByName('Data'), steps, doc)
            doc.storeToURL('file://' + result, (headless_office.prop('FilterName', 'Calc MS Excel 2007 XML'),))
            doc.close(True)
            with open(os.path.join(HERE, name), 'w') as f:
                f.write(dump(result, name == 'blockcopy_expected.txt'))


if __name__ == '__main__':
    main()
