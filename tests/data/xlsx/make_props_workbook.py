#!/usr/bin/python3
"""Writes props.xlsx with openpyxl into the folder given: title, creator,
keywords, subject, description, category, last modified by, created and
modified dates, a company, workbook protection with a password, two worksheets (the second hidden), and then adds
docProps/custom.xml by hand (openpyxl here does not write it): properties with
pids 5 and 3 (given in that order), a number, an integer, a boolean, a date, a
vt:decimal kept by its element name and one with a link target.

    /usr/bin/python3 make_props_workbook.py FOLDER [--pid1 | --same-pid]

With --pid1 the file is pid1.xlsx and the text property has pid 1; with
--same-pid it is same-pid.xlsx and the text property has pid 5, the boolean's. A copy of
props.xlsx is committed, a seed of the xlsx_workbook fuzz target.
"""

import datetime
import os
import sys
import zipfile

import openpyxl
from openpyxl.workbook.protection import WorkbookProtection

CUSTOM = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" \
xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">\
<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="5" name="Checked"><vt:bool>true</vt:bool></property>\
<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="TEXTPID" name="Client"><vt:lpwstr>Acme &amp; Co</vt:lpwstr></property>\
<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="4" name="Rate"><vt:r8>0.125</vt:r8></property>\
<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="6" name="Count"><vt:i4>42</vt:i4></property>\
<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="7" name="Due"><vt:filetime>2024-03-01T12:00:00Z</vt:filetime></property>\
<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="8" name="Amount"><vt:decimal>12.50</vt:decimal></property>\
<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="9" name="Linked" linkTarget="Total"><vt:lpwstr>7</vt:lpwstr></property>\
</Properties>'''


def main():
    folder = sys.argv[1]
    pid1 = '--pid1' in sys.argv[2:]
    same_pid = '--same-pid' in sys.argv[2:]
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = 'First'
    ws['A1'] = 'one'
    hidden = book.create_sheet('Hidden one')
    hidden['A1'] = 2
    hidden.sheet_state = 'hidden'
    book.security = WorkbookProtection(workbookPassword='secret', lockStructure=True)
    p = book.properties
    p.title = 'Quarterly figures'
    p.creator = 'Ann Author'
    p.keywords = 'sales; north'
    p.subject = 'Sales'
    p.description = 'Figures of the quarter'
    p.category = 'Reports'
    p.lastModifiedBy = 'Bob Editor'
    p.created = datetime.datetime(2020, 1, 2, 3, 4, 5)
    p.modified = datetime.datetime(2021, 6, 7, 8, 9, 10)
    plain = os.path.join(folder, 'props-plain.xlsx')
    book.save(plain)
    target = os.path.join(folder, 'pid1.xlsx' if pid1 else 'same-pid.xlsx' if same_pid else 'props.xlsx')
    with zipfile.ZipFile(plain) as src, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == '[Content_Types].xml':
                data = data.replace(b'</Types>', b'<Override PartName="/docProps/custom.xml" ContentType="'
                                    b'application/vnd.openxmlformats-officedocument.custom-properties+xml"/></Types>')
            elif item.filename == '_rels/.rels':
                data = data.replace(b'</Relationships>', b'<Relationship Id="rIdCustom" Type="http://schemas.'
                                    b'openxmlformats.org/officeDocument/2006/relationships/custom-properties" '
                                    b'Target="docProps/custom.xml"/></Relationships>')
            elif item.filename == 'docProps/app.xml':
                data = data.replace(b'</Properties>', b'<Company>Acme</Company><Manager>Carl</Manager></Properties>')
            dst.writestr(item, data)
        dst.writestr('docProps/custom.xml', CUSTOM.replace('TEXTPID', '1' if pid1 else '5' if same_pid else '3'))
    os.remove(plain)


if __name__ == '__main__':
    main()
