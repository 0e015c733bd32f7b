#!/usr/bin/python3
"""BIFF8 formula bytes of an independent writer and reader.

  xlwt_formulas.py make       writes xlwt_formulas.txt: each formula text, a tab, the bytes
                              that xlwt compiles it to (hex, without the size)
  xlwt_formulas.py decompile F  reads lines of hex bytes from F and prints the formula that
                              xlrd's decompiler makes of each (numbers as xlrd writes them)
"""
import os
import sys

FORMULAS = [
    '1+2*3', '(1+2)*3', '-A1', 'A1%', '2^3', '"a"&"b"', '"say ""hi"""', 'A1<B1', 'A1<=B1', 'A1=B1',
    'A1>=B1', 'A1>B1', 'A1<>B1', 'TRUE', 'FALSE', '1.5', '65535', '65536', '0.001', '0.5', '123456789012',
    '$A$1', 'A$1', '$A1', 'B2:C3', '$B$2:$C$3', 'IV65536', 'SUM(A1:A10)', 'SUM(A1,B2,C3)', 'SUM(A1:B2,C3)*2',
    'AVERAGE(A1:A4)+MAX(B1:B4)', 'ROUND(A1,2)', 'ABS(-3)', 'PI()', 'NOW()', 'RAND()', 'LEN("abc")',
    'MID("abcdef",2,3)', 'IF(A1>0,1,2)', 'IF(A1,"yes","no")', 'IF(A1>0,SUM(B1:B3),"x")', 'IF(A1,B1,0)',
    'IF(A1>1,IF(A2>2,1,2),3)', 'AND(A1,B1,C1)', 'OR(A1>1,B1<2)', 'NOT(A1)', 'VLOOKUP(A1,B1:C10,2,FALSE)',
    'INDEX(A1:C3,2,2)', 'COUNTIF(A1:A10,">5")', 'CONCATENATE("a",B1,"c")', 'DATE(2024,1,31)', 'SUM(A1:A3)/3',
    '-(1+2)', 'MIN(A1:A5)-MAX(B1:B5)', '1/0', 'NA()', 'ISERROR(1/0)', 'LOOKUP(2,A1:A3,B1:B3)',
]

# xlwt's CHOOSE fails under Python 3: its bytes as xlwt would write them, by hand.
# CHOOSE(A1,"a","b") as its parser lays it out: A1, tAttrChoose n=2 with offsets (from the
# table) of each value and of the call, then each value followed by a tAttrGoto past the call.
CHOOSE = ('CHOOSE(A1,"a","b")', bytes.fromhex(
    '440000' '00c0'          # A1, value class
    '1904' '0200'            # tAttrChoose, 2 values
    '0600' '0e00' '1600'     # offsets from the table: "a", "b", the call
    '17' '0100' '61'         # "a"
    '1908' '0b00'            # goto: to the call (skip - 1)
    '17' '0100' '62'         # "b"
    '1908' '0300'            # goto
    '4203' '6400'            # FuncVar CHOOSE (value class), 3 arguments
))


def make():
    import xlwt
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'xlwt_formulas.txt'), 'w') as out:
        for text in FORMULAS:
            rpn = xlwt.Formula(text).rpn()[2:]
            out.write('%s\t%s\n' % (text, rpn.hex()))
        out.write('%s\t%s\n' % (CHOOSE[0], CHOOSE[1].hex()))


def decompile(path):
    from xlrd import formula
    from xlrd.book import Book
    book = Book()
    book.biff_version = 80
    book.name_obj_list = []
    with open(path) as lines:
        for line in lines:
            data = bytes.fromhex(line.strip())
            try:
                print(formula.decompile_formula(book, data, len(data), formula.FMLA_TYPE_CELL, browx=0, bcolx=0,
                                                r1c1=0))
            except Exception as e:  # the test shows the line
                print('failed: %r' % e)


if __name__ == '__main__':
    if sys.argv[1:2] == ['make']:
        make()
    elif sys.argv[1:2] == ['decompile']:
        decompile(sys.argv[2])
    else:
        sys.exit(__doc__)
