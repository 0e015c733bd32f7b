#!/usr/bin/python3
# Prints the function tables of two independent BIFF libraries, one row a
# line: "xlrd,id,name,min,max" from xlrd.formula.func_defs and
# "xlwt,id,name,return class,argument classes" from xlwt's ExcelMagic.
import xlrd.formula
import xlwt.ExcelMagic

for fid, row in sorted(xlrd.formula.func_defs.items()):
    print('xlrd,%d,%s,%d,%d' % (fid, row[0], row[1], row[2]))
for name, (fid, lo, hi, ret, args) in sorted(xlwt.ExcelMagic.all_funcs_by_name.items()):
    print('xlwt,%d,%s,%s,%s' % (fid, name, ret, args))
