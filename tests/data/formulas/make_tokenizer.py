#!/usr/bin/python3
# Formula texts and where openpyxl's Tokenizer ends their tokens.
# The example scripts of python3-xlsxwriter run in a temporary folder; the
# f texts of their cells and the texts of their defined names are read from
# the workbooks they write. For each distinct text, tokenizer.txt holds the
# formula and the end positions (code units from the start of "=...") of its
# operands, of the ")" of calls and parentheses and of the "}" of array
# constants, the tokens whose ends the engine's parser must agree with.
# functions.txt lists openpyxl's FORMULAE names.
# Run: /usr/bin/python3 make_tokenizer.py
import glob, os, re, shutil, subprocess, sys, tempfile, zipfile
import xml.etree.ElementTree as ET
from openpyxl.formula.tokenizer import Tokenizer
from openpyxl.utils import FORMULAE

NS = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'


def example_scripts():
    files = subprocess.run(['dpkg', '-L', 'python3-xlsxwriter'], capture_output=True, text=True).stdout.split()
    return sorted(f for f in files if '/examples/' in f and f.endswith('.py'))


def formulas_of(path):
    texts = []
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if re.match(r'xl/worksheets/sheet\d+\.xml$', name):
                for f in ET.fromstring(z.read(name)).iter(NS + 'f'):
                    if f.text and f.get('t') != 'dataTable':
                        texts.append(f.text)
            elif name == 'xl/workbook.xml':
                for d in ET.fromstring(z.read(name)).iter(NS + 'definedName'):
                    if d.text:
                        texts.append(d.text)
    return texts


def ends_of(formula):
    tokens = Tokenizer(formula).items
    if '=' + ''.join(t.value for t in tokens) != formula:
        return None
    ends, at, arrays = [], 1, 0
    for t in tokens:
        at += len(t.value.encode('utf-16-le')) // 2
        if t.type == 'ARRAY' and t.subtype == 'OPEN':
            arrays += 1
        elif t.type == 'ARRAY' and t.subtype == 'CLOSE':
            arrays -= 1
            if arrays == 0:
                ends.append(at)
        elif arrays == 0 and (t.type == 'OPERAND' or t.subtype == 'CLOSE'):
            ends.append(at)
    return ends


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    work = tempfile.mkdtemp()
    seen, lines = set(), []
    for script in example_scripts():
        if 'http' in os.path.basename(script):
            continue  # serves a workbook over the network
        try:
            subprocess.run([sys.executable, script], cwd=work, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            pass
    for path in sorted(glob.glob(os.path.join(work, '*.xlsx'))):
        for text in formulas_of(path):
            formula = '=' + text
            if formula in seen or '\t' in formula or '\n' in formula:
                continue
            seen.add(formula)
            ends = ends_of(formula)
            if ends is not None:
                lines.append(formula + '\t' + ','.join(map(str, ends)))
    shutil.rmtree(work, ignore_errors=True)
    with open(os.path.join(here, 'tokenizer.txt'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    with open(os.path.join(here, 'functions.txt'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(sorted(FORMULAE)) + '\n')


if __name__ == '__main__':
    main()
