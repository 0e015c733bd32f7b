# What LibreOffice and gnumeric compute for the paired statistics and the
# distribution functions: one workbook (data in A to D, one formula a row in
# F, written by openpyxl) recalculated by LibreOffice (headless, private
# profile) and by gnumeric (ssconvert --recalc), both saved as CSV.
#
# paired_dist_oracle.csv: formula, LibreOffice's result, gnumeric's result
#   (numbers with 16 digits, or the error text).
#
#   /usr/bin/python3 make_paired_dist_oracle.py    (run in this folder)
import csv, os, shutil, subprocess, tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))

DATA = {
    'A': [1, 2, 3, 4, 5, 'x', 7, 8, True, 10],
    'B': [2.5, 4.1, 6.2, 8.8, 9.9, 12.5, 'y', 16.4, 18.1, 21.0],
    'C': ['x', 'y', 'x', 'x', 'y', 'y', 'x', 'y', 'x', 'x'],
    'D': [58, 35, 10, 11, 25, 23, 45.35, 47.17, 10.48, 23.65],
}

FORMULAS = [
    'SUMPRODUCT(A1:A10,B1:B10)', 'SUMPRODUCT({1,2},{3,4})', 'SUMPRODUCT({1,2},{3;4})',
    'SUMPRODUCT((C1:C10="x")*D1:D10)', 'SUMPRODUCT((A1:A5>2)*B1:B5)', 'SUMXMY2(A1:A10,B1:B10)',
    'SUMXMY2({1,2},{3;4})', 'SUMX2MY2(A1:A10,B1:B10)', 'SUMX2PY2(A1:A10,B1:B10)', 'SUMXMY2({100000001},{100000000})',
    'SLOPE(B1:B10,A1:A10)', 'INTERCEPT(B1:B10,A1:A10)', 'RSQ(B1:B10,A1:A10)', 'PEARSON(A1:A10,B1:B10)',
    'STEYX(B1:B10,A1:A10)', 'CORREL(A1:A10,B1:B10)', 'COVAR(A1:A10,B1:B10)', 'COVARIANCE.P(A1:A10,B1:B10)',
    'SLOPE({1,2,3},{1,1,1})', 'CORREL({1,2,3},{5,5,5})', 'CORREL({1,2},{1,2,3})', 'COVAR(5,5)',
    'FISHER(0.75)', 'FISHER(1)', 'FISHERINV(-0.4)', 'INDEX(FREQUENCY(B1:B10,{5,10,15}),2)',
    'INDEX(FREQUENCY({1,2},{3,1}),3)',
    'NORMSDIST(-7.5)', 'NORMSDIST(1.96)', 'NORMSDIST(0.3)', 'NORMSINV(1E-50)', 'NORMSINV(0.975)', 'NORMSINV(1E-300)',
    'NORMDIST(1.3,0.5,2,TRUE)', 'NORMDIST(1.3,0.5,2,FALSE)', 'NORMINV(0.3,10,2)', 'STANDARDIZE(5,3,2)',
    'LOGNORMDIST(2,0.5,1.2)', 'LOGINV(0.2,0.5,1.2)', 'CONFIDENCE(0.05,1.5,40)', 'ZTEST(A1:A10,4)',
    'ZTEST(B1:B10,9,3)', 'GAMMADIST(2,3,2,TRUE)', 'GAMMADIST(2,3,2,FALSE)', 'GAMMADIST(150,120,1.1,TRUE)',
    'GAMMAINV(0.08,3,2)', 'GAMMAINV(0.999,250,0.5)', 'GAMMALN(0.5)', 'GAMMALN(123.4)', 'CHIDIST(3.84,1)',
    'CHIDIST(250,200)', 'CHIINV(0.05,1)', 'CHIINV(0.001,40)', 'CHITEST(D1:F2,D4:F5)', 'CHITEST(D1:D3,D7:D9)',
    'EXPONDIST(1,2,TRUE)', 'EXPONDIST(1,2,FALSE)', 'WEIBULL(2,3,4,TRUE)', 'WEIBULL(2,3,4,FALSE)',
    'BINOMDIST(3,10,0.5,TRUE)', 'BINOMDIST(950,2000,0.48,FALSE)', 'BINOMDIST(990,2000,0.5,TRUE)',
    'NEGBINOMDIST(10,5,0.25)', 'NEGBINOMDIST(900,200,0.2)', 'HYPGEOMDIST(1,4,8,20)',
    'HYPGEOMDIST(490,1000,1500,3000)', 'POISSON(2,5,TRUE)', 'POISSON(200,150,FALSE)', 'POISSON(140,150,TRUE)',
]


def main():
    book = openpyxl.Workbook()
    sheet = book.active
    for col, values in DATA.items():
        for i, v in enumerate(values, start=1):
            sheet[f'{col}{i}'] = v
    # CHITEST reads a 2 x 3 table in D1:F2 and D4:F5 as well.
    for r, row in enumerate([[58, 35, 10], [11, 25, 23]], start=1):
        for c, v in enumerate(row):
            sheet.cell(row=r, column=4 + c, value=v)
    for r, row in enumerate([[45.35, 47.17, 10.48], [23.65, 12.83, 10.52]], start=4):
        for c, v in enumerate(row):
            sheet.cell(row=r, column=4 + c, value=v)
    for i, f in enumerate(FORMULAS, start=1):
        cell = sheet[f'H{i}']
        # The newer names are stored with their prefix, as in any .xlsx.
        cell.value = '=' + f.replace('COVARIANCE.P(', '_xlfn.COVARIANCE.P(')
        cell.number_format = '0.000000000000000E+00'
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, 'cases.xlsx')
        book.save(source)
        subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless',
                        '--norestore', '--convert-to', 'csv', source, '--outdir', os.path.join(work, 'lo')],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        subprocess.run(['ssconvert', '--recalc', source, os.path.join(work, 'gnumeric.csv')], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        lo = [row[7] if len(row) > 7 else '' for row in csv.reader(open(os.path.join(work, 'lo', 'cases.csv')))]
        gn = [row[7] if len(row) > 7 else '' for row in csv.reader(open(os.path.join(work, 'gnumeric.csv')))]
    finally:
        shutil.rmtree(work)
    with open(os.path.join(HERE, 'paired_dist_oracle.csv'), 'w', newline='') as f:
        w = csv.writer(f)
        w.writerow(['formula', 'libreoffice', 'gnumeric'])
        for i, formula in enumerate(FORMULAS):
            w.writerow([formula, lo[i] if i < len(lo) else '', gn[i] if i < len(gn) else ''])


main()
