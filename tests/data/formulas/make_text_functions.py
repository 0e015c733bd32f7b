#!/usr/bin/python3
# Builds text_functions.xlsx with openpyxl: data cells in H1:J5 and one text,
# conversion or information formula per row of column A, and ISFORMULA over
# H1:J2 as an array formula in L1:N2. LibreOffice (headless) recalculates it
# in en-US and in de-DE and writes the raw results beside the formulas to
# text_functions_en.csv and text_functions_de.csv.
# Run: /usr/bin/python3 make_text_functions.py
import csv, os, shutil, subprocess, tempfile
from openpyxl import Workbook
from openpyxl.styles import Alignment, Protection

TEXT_FORMATS = [
    '0', '0.00', '#,##0', '#,##0.00', '0%', '0.0%', '0.00E+00', '# ?/?', '# ??/??', '000000', '#.##',
    '0.0;(0.0)', '0;-0;"zero"', '"Total: "0', '0.00" kg"', '#,##0,', '00.00', '?.??', '0.000', '@',
    'yyyy-mm-dd', 'dd/mm/yyyy', 'd-mmm-yy', 'mmmm d, yyyy', 'dddd', 'ddd', 'mmm', 'yyyy', 'h:mm', 'h:mm:ss',
    'h:mm AM/PM', '[h]:mm', 'mm:ss', 'General', '[<100]0;0.0', '#,##0.00_);(#,##0.00)', '0.00;[Red]-0.00',
]
TEXT_VALUES = ['1234.5678', '-1234.5678', '0.5', '45000.75', '0']

FORMULAS = (
    ['=TEXT(%s,"%s")' % (v, f.replace('"', '""')) for f in TEXT_FORMATS for v in TEXT_VALUES[:4]] +
    ['=TEXT(0,"0;-0;""zero""")', '=TEXT(5,"")', '=TEXT("abc","@")', '=TEXT(H2,"0")'] +
    ['=VALUE("1,000")', '=VALUE("12.5")', '=VALUE("1e3")', '=VALUE("50%")', '=VALUE(" 7 ")',
     '=VALUE("2023-03-15")', '=VALUE("3/15/2023")', '=VALUE("12:30")', '=VALUE("abc")', '=VALUE("1.234,5")',
     '=VALUE("1,5")', '=VALUE(TRUE)'] +
    ['=DOLLAR(98.765)', '=DOLLAR(98.765,-1)', '=DOLLAR(-2.5)', '=DOLLAR(1234.5,0)', '=DOLLAR(1,5)',
     '=DOLLAR(1234567.891)', '=DOLLAR(1,128)'] +
    ['=FIXED(98765.43,1)', '=FIXED(98765.43,1,TRUE)', '=FIXED(-0.5,0)', '=FIXED(1234.5678)',
     '=FIXED(1234.5678,-2)', '=FIXED(0.125,2)', '=FIXED(1234567.891,3)', '=FIXED(1,128)'] +
    ['=ISBLANK(H3)', '=ISBLANK(I2)', '=ISTEXT(H2)', '=ISTEXT(I2)', '=ISNUMBER(H1)', '=ISNUMBER(H2)',
     '=ISLOGICAL(H5)', '=ISERR(NA())', '=ISERR(1/0)', '=ISNA(NA())', '=ISERROR(1/0)', '=ISNONTEXT(H1)',
     '=ISNONTEXT(H3)', '=ISREF(H1)', '=ISREF(H1:I2)', '=ISREF(1)', '=_xlfn.ISFORMULA(H4)', '=_xlfn.ISFORMULA(H1)',
     '=_xlfn.SHEET("x")', '=ERROR.TYPE(1/0)', '=ERROR.TYPE(NA())', '=TYPE(H2)', '=TYPE(H1)', '=TYPE(H5)'] +
    ['=CELL("type",H1)', '=CELL("type",H2)', '=CELL("type",H3)', '=CELL("contents",H1)',
     '=CELL("contents",H2)', '=CELL("prefix",H2)', '=CELL("prefix",J2)', '=CELL("prefix",H1)',
     '=CELL("protect",H1)', '=CELL("protect",J1)', '=CELL("row",J2)', '=CELL("col",J2)', '=CELL("ROW",I3:J5)']
)


def recalculate(xlsx, language, locale):
    out = tempfile.mkdtemp()
    try:
        env = dict(os.environ, LANG=locale + '.UTF-8', LC_ALL=locale + '.UTF-8', HOME=out)
        subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(out, 'profile'), '--headless', '--norestore', '--convert-to',
                        'csv:Text - txt - csv (StarCalc):44,34,76,1,,%d,false,false,false,false,false,-1' % language,
                        '--outdir', out, xlsx],
                       check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stem = os.path.splitext(os.path.basename(xlsx))[0]
        with open(os.path.join(out, '%s-Cases.csv' % stem), encoding='utf-8') as f:
            return list(csv.reader(f))
    finally:
        shutil.rmtree(out, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    wb = Workbook()
    ws = wb.active
    ws.title = 'Cases'
    ws['H1'] = 5
    ws['H2'] = 'x'
    ws['H4'] = '=1+1'
    ws['H5'] = True
    ws['I1'] = '=H1*2'
    ws['I2'] = '=""'
    ws['J1'] = 7
    ws['J1'].protection = Protection(locked=False)
    ws['J2'] = 'right'
    ws['J2'].alignment = Alignment(horizontal='right')
    ws['L1'] = '=_xlfn.ISFORMULA(H1:J2)'
    ws.formula_attributes['L1'] = {'t': 'array', 'ref': 'L1:N2'}
    for i, f in enumerate(FORMULAS, start=1):
        ws.cell(row=i, column=1, value=f)
    xlsx = os.path.join(here, 'text_functions.xlsx')
    wb.save(xlsx)
    for suffix, language, locale in (('en', 1033, 'en_US'), ('de', 1031, 'de_DE')):
        rows = recalculate(xlsx, language, locale)
        with open(os.path.join(here, 'text_functions_%s.csv' % suffix), 'w', newline='', encoding='utf-8') as f:
            w = csv.writer(f)
            w.writerow(['formula', 'result'])
            for formula, row in zip(FORMULAS, rows):
                w.writerow([formula, row[0] if row else ''])
            w.writerow(['=ISFORMULA(H1:J2)', ';'.join(','.join(r[11:14]) for r in rows[:2])])


if __name__ == '__main__':
    main()
