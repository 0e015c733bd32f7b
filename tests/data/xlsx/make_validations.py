#!/usr/bin/python3
"""Writes validations.xlsx into the folder given: a sheet with data
validations of every kind the xlsx reading and writing tests compare with
openpyxl (tests/data/xlsx/dump_xlsx_validations.py)."""

import os
import sys

import openpyxl
from openpyxl.worksheet.datavalidation import DataValidation


def main():
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = 'Data'
    book.create_sheet('Lists')
    ws['A1'] = 1
    rules = [
        # An explicit list whose in-cell drop-down is hidden, with a prompt
        # longer than a prompt may be.
        (DataValidation(type='list', formula1='"Yes,No"', showDropDown=True, allow_blank=True,
                        showInputMessage=True, promptTitle='Answer', prompt='p' * 300), 'B2:B5'),
        (DataValidation(type='whole', operator='between', formula1='1', formula2='10', errorStyle='warning',
                        showErrorMessage=True, errorTitle='Out of range', error='Between 1 and 10'), 'C2:C10'),
        (DataValidation(type='decimal', operator='greaterThan', formula1='0.5', imeMode='off'), 'D2 D8'),
        # Relative references count from E10: its column is the smallest.
        (DataValidation(type='custom', formula1='ISNUMBER(E10)'), 'F5 E10'),
        (DataValidation(type='date', operator='lessThanOrEqual', formula1='DATE(2024,12,31)',
                        errorStyle='information'), 'G1:G3'),
        (DataValidation(type='textLength', operator='notEqual', formula1='$A$1'), 'H1'),
        (DataValidation(type='list', formula1='$A$1:$A$4'), 'I1:I4'),
        (DataValidation(type='time', operator='notBetween', formula1='0.25', formula2='0.5'), 'J1'),
        (DataValidation(type='list', formula1='Lists!$A$1:$A$3', showErrorMessage=False, showInputMessage=False),
         'K1:K9'),
    ]
    for rule, ranges in rules:
        ws.add_data_validation(rule)
        rule.add(ranges) if ' ' not in ranges else [rule.add(r) for r in ranges.split()]
    book.save(os.path.join(sys.argv[1], 'validations.xlsx'))


if __name__ == '__main__':
    main()
