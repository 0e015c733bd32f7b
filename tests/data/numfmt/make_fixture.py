#!/usr/bin/python3
# Builds numfmt.xlsx (value, format) pairs with openpyxl and converts it to
# numfmt.csv with LibreOffice (headless, en-US), which writes each cell as
# formatted. Run: /usr/bin/python3 make_fixture.py
import csv, datetime, os, shutil, subprocess, tempfile
from openpyxl import Workbook

CASES = [
    (9876543, '#,##0'), (56789, '0,'), (2345678, '0.0,,'), (0.125, '0%'), (45678, '0.00E+00'),
    (12300, '##0.0E+0'), (0.001, '0.00E+00'), (12.5, '.00'), (0.5, '#.##'), (1, '0.0#'),
    (1.25, '# ?/?'), (2.5, '# ??/16'), (1234.5678, '#,##0.00'), (-1234.5678, '#,##0.00'),
    (-1234.5678, '#,##0.00;(#,##0.00)'), (0, '0.00;-0.00;"zero"'), (3.14159, '0.000'),
    (-3.14159, '0.0'), (0.000123, '0.00E+00'), (123456789, '0.00E+00'), (1.5, '0.0"x"'),
    (42, '"Total: "0'), (42, '0_);(0)'), (-42, '0_);(0)'), (7, '000'), (7.5, '00.00'),
    (1234567.891, '#,##0.000'), (0.5, '0%'), (0.0123, '0.00%'), (2.75, '# ?/?'),
    (0.333333333, '# ???/???'), (5.0625, '# ?/8'), (-2.5, '# ?/?'), (150, '[>=100]0.0;0'),
    (-50, '[>=100]0.0;0'), (5, '[Red]0'), (-5, '[Blue]0;[Red]0'), (1234, '$#,##0'),
    (0.75, '??/??'), (100, '0.0,'), (43466, 'dd/mm/yyyy'), (43466.5, 'yyyy-mm-dd hh:mm'),
    (43466.75, 'h:mm AM/PM'), (43466.25, 'h:mm:ss'), (1.5, '[h]:mm'), (0.0625, '[mm]:ss'),
    (90 / 86400, 'mm:ss.00'), (43466, 'mmmm d, yyyy'), (43466, 'ddd, mmm d'), (43466, 'mmmmm'),
    (43831.6, 'd-mmm-yy'), (43831.6, 'hh:mm:ss AM/PM'), (12345.678, 'General'),
    (0.1, 'General'), (123456789012, 'General'), (1e-5, 'General'), (-7, '0;0'),
    (3, '0 "items"'), (1234.5, '#,##0.00 "EUR"'), (0.5, '?/2'), (10, '0.00E+00'),
    (123456789, '000-00-0000'), (1234567, '(000) 0000'), (0.5, '0.0%;(0.0%)'), (-0.5, '0.0%;(0.0%)'),
    (0.5, '@'), (-5, '@'), (0, '@'), (-5, '0;@'), (12, '0 "@"'), (12, '0 \\@'), (-3, '0;-0 "@"'),
    (1.005, '0.00'), (2.675, '0.00'), (0.285, '0.0%'), (1.0005, '#,##0.000'), (123456789012345678, '0'),
    (0.9995, '0.00E+00'),
]

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    wb = Workbook()
    ws = wb.active
    for i, (value, fmt) in enumerate(CASES, start=1):
        cell = ws.cell(row=i, column=1, value=value)
        cell.number_format = fmt
    xlsx = os.path.join(here, 'numfmt.xlsx')
    wb.save(xlsx)
    out = tempfile.mkdtemp()
    env = dict(os.environ, LANG='en_US.UTF-8', LC_ALL='en_US.UTF-8', HOME=out)
    subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(out, 'profile'), '--headless', '--norestore', '--convert-to',
                    'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true', '--outdir', out, xlsx],
                   check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = [row[0] if row else '' for row in csv.reader(open(os.path.join(out, 'numfmt.csv'), encoding='utf-8'))]
    with open(os.path.join(here, 'numfmt.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['value', 'format', 'shown'])
        for (value, fmt), text in zip(CASES, shown):
            w.writerow([repr(float(value)), fmt, text])
    shutil.rmtree(out, ignore_errors=True)

if __name__ == '__main__':
    main()
