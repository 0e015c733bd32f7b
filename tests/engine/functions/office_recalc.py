#!/usr/bin/python3
# Has LibreOffice (headless, with a profile of its own) and gnumeric
# (ssconvert --recalc) recalculate one workbook and prints what each computed.
#
#   office_recalc.py cells.tsv work_folder [--libreoffice-only]
#
# cells.tsv holds one cell a line, tab-separated:
#   value    A1       3          a number
#   value    Data!A1  3          a number on the sheet named Data (made when first named)
#   text     J1       apple      a text
#   formula  E1       =ROWS(A1:A3)
#   array    G1:H1    =CHOOSE({1,2},"a","b")    an array formula over the range
# Formulas go on the first sheet. The workbook is written with openpyxl
# (formulas without cached results), so both programs calculate every
# formula on load. The results are read back from the xlsx files they
# save, where each value keeps its kind. The workbook both programs read
# stays in the work folder as cases.xlsx.
#
# Output, one line per formula or array line and program:
#   E1 <tab> libreoffice <tab> 3
# A value is a number (repr), a text in double quotes, TRUE or FALSE, an
# error text, or <empty>; an array range gives {a,b;c,d} row by row.
import os, re, subprocess, sys

import openpyxl
from openpyxl.utils.cell import range_boundaries, get_column_letter

# Functions the file format stores with the prefix of its later additions.
LATER_FUNCTIONS = ('TEXTJOIN', 'CONCAT', 'COTH', 'CSCH', 'SECH', 'ACOTH', 'IFS', 'SWITCH', 'IFNA', 'AGGREGATE')


def stored_formula(text):
    return re.sub(r'\b(%s)\(' % '|'.join(LATER_FUNCTIONS), r'_xlfn.\1(', text)


def read_cells(path):
    cells = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line:
                cells.append(tuple(line.split('\t', 2)))
    return cells


def write_workbook(cells, path):
    book = openpyxl.Workbook()
    sheet = book.active
    for kind, ref, text in cells:
        top = ref.split(':')[0]
        if kind in ('value', 'text'):
            name, _, cell = top.rpartition('!')
            target = sheet if not name else book[name] if name in book.sheetnames else book.create_sheet(name)
            target[cell] = float(text) if kind == 'value' else text
        else:
            sheet[top] = stored_formula(text)
            if kind == 'array':
                sheet.formula_attributes[top] = {'t': 'array', 'ref': ref}
    book.save(path)


def shown(cell):
    v = cell.value
    if v is None:
        return '<empty>'
    if cell.data_type == 'e':
        return str(v)
    if isinstance(v, bool):
        return 'TRUE' if v else 'FALSE'
    if isinstance(v, (int, float)):
        return repr(float(v))
    return '"%s"' % v


def results(path, cells):
    sheet = openpyxl.load_workbook(path, data_only=True).active
    out = {}
    for kind, ref, _ in cells:
        if kind in ('value', 'text'):
            continue
        left, top, right, bottom = range_boundaries(ref if ':' in ref else ref + ':' + ref)
        rows = [[shown(sheet['%s%d' % (get_column_letter(c), r)]) for c in range(left, right + 1)]
                for r in range(top, bottom + 1)]
        if len(rows) == 1 and len(rows[0]) == 1:
            out[ref] = rows[0][0]
        else:
            out[ref] = '{' + ';'.join(','.join(row) for row in rows) + '}'
    return out


def main():
    cells = read_cells(sys.argv[1])
    work = os.path.abspath(sys.argv[2])
    source = os.path.join(work, 'cases.xlsx')
    write_workbook(cells, source)

    office = os.path.join(work, 'libreoffice')
    os.makedirs(office, exist_ok=True)
    env = dict(os.environ, HOME=work, LANG='en_US.UTF-8', LC_ALL='en_US.UTF-8')
    # The two programs calculate side by side.
    running = [subprocess.Popen(['soffice', '-env:UserInstallation=file://' + work + '/profile', '--headless',
                                 '--norestore', '--convert-to', 'xlsx', '--outdir', office, source],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    gnumeric = os.path.join(work, 'gnumeric.xlsx')
    if '--libreoffice-only' not in sys.argv[3:]:
        running.append(subprocess.Popen(['ssconvert', '--recalc', source, gnumeric], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    try:
        for process in running:
            if process.wait(timeout=300) != 0:
                raise subprocess.CalledProcessError(process.returncode, process.args)
    finally:
        for process in running:
            if process.poll() is None:
                process.kill()
                process.wait()
    import warnings
    warnings.simplefilter('ignore')
    theirs = {'libreoffice': results(os.path.join(office, 'cases.xlsx'), cells)}
    if len(running) > 1:
        theirs['gnumeric'] = results(gnumeric, cells)
    for kind, ref, _ in cells:
        if kind not in ('value', 'text'):
            for program, values in theirs.items():
                print('%s\t%s\t%s' % (ref, program, values[ref]))


if __name__ == '__main__':
    main()
