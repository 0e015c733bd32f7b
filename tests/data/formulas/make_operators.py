#!/usr/bin/python3
# Builds operators.xlsx with openpyxl: one operator formula per row of
# column A (Z1 stays blank). LibreOffice (headless, en-US) recalculates it
# and writes the raw results beside the formulas to operators.csv.
# Run: /usr/bin/python3 make_operators.py
import csv, os
from openpyxl import Workbook
from libreoffice_csv import recalculate

FORMULAS = [
    '=1/0', '=0/0', '=#N/A+#DIV/0!', '=#N/A=#DIV/0!', '="3"+1', '=""+1', '=TRUE+1', '=Z1+1',
    '=0^0', '=1E308*10', '="A"="a"', '=1<"a"', '="a"<TRUE', '=-"2"', '=+"2"', '="a"&TRUE', '=1&2',
    '=2^0.5', '=(-8)^(1/3)', '=0^-1', '=5%', '=2^3', '=7-10', '=6*7', '=1/4', '="10"/"4"', '=2<>2',
    '=3>=3', '="b">"a"', '="1"=1', '=Z1=0', '=Z1=""', '=FALSE<TRUE', '=-1E308-1E308', '=1E-300*1E-300',
    '=0.1+0.2=0.3', '="2"^"3"', '=10%%', '=TRUE&""', '=Z1&"x"',
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    wb = Workbook()
    ws = wb.active
    ws.title = 'Operators'
    for i, f in enumerate(FORMULAS, start=1):
        ws.cell(row=i, column=1, value=f)
    xlsx = os.path.join(here, 'operators.xlsx')
    wb.save(xlsx)

    rows = recalculate(xlsx, ('Operators',))['Operators']
    with open(os.path.join(here, 'operators.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['formula', 'result'])
        for formula, row in zip(FORMULAS, rows):
            w.writerow([formula, row[0] if row else ''])


if __name__ == '__main__':
    main()
