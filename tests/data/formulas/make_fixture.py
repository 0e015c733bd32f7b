#!/usr/bin/python3
# Builds round_wildcards.xlsx with openpyxl: ROUND over (x, digits) pairs and
# COUNTIF and SEARCH over (text, pattern) pairs. LibreOffice (headless, en-US)
# recalculates it and writes the raw results to round.csv and wildcards.csv.
# Run: /usr/bin/python3 make_fixture.py
import csv, os, shutil, subprocess, tempfile
from openpyxl import Workbook

ROUND_CASES = [
    (1.005, 2), (2.5, 0), (-2.5, 0), (15, -1), (2.675, 2), (1.0005, 3), (0.285, 2), (-0.285, 2),
    (1234.5678, -2), (1234.5678, 2), (0.5, 0), (1.5, 0), (-1.5, 0), (0.49999999999999994, 0),
    (1e17, 2), (123456789.125, 2), (5.015, 2), (8.345, 2), (0.045, 2), (1.45, 1), (-1.45, 1),
    (3.14159265358979, 15), (3.14159265358979, 16), (987654321, -3), (987654321, -15), (0.000123456, 5),
    (2.5, 0.9), (2.25, 1.9), (1e-21, 0), (4.35, 1), (1.255, 2), (10.075, 2),
]

WILDCARD_CASES = [
    ('abc', 'b*'), ('abc', '*c'), ('abc', 'a?c'), ('abc', 'x'), ('abc', 'a*c'), ('ac', 'a*c'),
    ('abcd', 'a*c'), ('anything', 'a*'), ('a*b', 'a~*b'), ('axb', 'a~*b'), ('ab', 'ab~'),
    ('ABC', 'a?c'), ('abc', 'A?C'), ('abc', '*'), ('abc', '?'), ('abc', '???'),
    ('abc', '????'), ('a?c', 'a~?c'), ('abc', 'a~?c'), ('abcabc', '*bc'), ('abcabc', 'a*b*c'),
    ('hello world', 'hello*'), ('hello world', '*o w*'), ('hello world', '*wor?d'), ('xyz', '*y'),
    ('aaa', 'a*a*a'), ('aa', 'a*a*a'), ('Straße', 'STRASSE'), ('éclair', 'ÉCLAIR'), ('a~b', 'a~~b'),
    ('mississippi', '*ss*ss*'), ('mississippi', 'm*i?p*'), ('abc', '**c'), ('abc', 'a*?'),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    wb = Workbook()
    ws = wb.active
    ws.title = 'Round'
    for i, (x, d) in enumerate(ROUND_CASES, start=1):
        ws.cell(row=i, column=1, value=x)
        ws.cell(row=i, column=2, value=d)
        ws.cell(row=i, column=3, value='=ROUND(A%d,B%d)' % (i, i))
    ws = wb.create_sheet('Wildcards')
    for i, (text, pattern) in enumerate(WILDCARD_CASES, start=1):
        ws.cell(row=i, column=1, value=text)
        ws.cell(row=i, column=2, value=pattern)
        ws.cell(row=i, column=3, value='=COUNTIF(A%d,B%d)' % (i, i))
        ws.cell(row=i, column=4, value='=IFERROR(SEARCH(B%d,A%d),0)' % (i, i))
    xlsx = os.path.join(here, 'round_wildcards.xlsx')
    wb.save(xlsx)

    out = tempfile.mkdtemp()
    env = dict(os.environ, LANG='en_US.UTF-8', LC_ALL='en_US.UTF-8', HOME=out)
    # Raw values (not as shown), every sheet to its own file.
    subprocess.run(['soffice', '--headless', '--norestore', '--convert-to',
                    'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,false,false,false,-1',
                    '--outdir', out, xlsx],
                   check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rows = {name: list(csv.reader(open(os.path.join(out, 'round_wildcards-%s.csv' % name), encoding='utf-8')))
            for name in ('Round', 'Wildcards')}
    with open(os.path.join(here, 'round.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['x', 'digits', 'round'])
        for (x, d), row in zip(ROUND_CASES, rows['Round']):
            w.writerow([repr(float(x)), repr(float(d)), row[2]])
    with open(os.path.join(here, 'wildcards.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['text', 'pattern', 'countif', 'search'])
        for (text, pattern), row in zip(WILDCARD_CASES, rows['Wildcards']):
            w.writerow([text, pattern, row[2], row[3]])
    shutil.rmtree(out, ignore_errors=True)


if __name__ == '__main__':
    main()
