#!/usr/bin/python3
"""Writes the table packages into the folder given:

totals.xlsx      an xlsxwriter workbook: Table1 over A1:D10 in
                 TableStyleMedium9 with a totals row, SUBTOTAL(109,[Amount])
                 under Amount, a label under Item, first column shown.
same_names.xlsx  three sheets whose tables are all called Table1 with id 1,
                 the third written TABLE1 (rewritten with zipfile from an
                 openpyxl workbook of Table1, Table2 and Table3).
name_clash.xlsx  a table Data beside a defined name Data (openpyxl writes
                 both without a check).
wide.xlsx        an xlsxwriter table Sales over B1:F5 (Item, Region, Amount,
                 Price, Tax; ids 1 to 5) with its autofilter, and
                 =SUM(Sales[Amount]) in H1.
calculated.xlsx  an openpyxl table Sales over B1:D5 (Item, Amount, Tax) with a
                 totals row: the label Total, SUM(Sales[Amount]) (custom),
                 Tax calculated as Sales[[#This Row],[Amount]]*0.2, and
                 =SUM(Sales[Tax]) in F1.
query_tables.xlsx  a sheet whose table has a query table (queryTable7.xml,
                 related to the table part) and which has one of its own
                 (queryTable3.xml, related to the sheet part).

    /usr/bin/python3 make_tables.py FOLDER

Copies of each are committed as tables_<name>.xlsx, seeds of the
xlsx_workbook fuzz target.
"""

import io
import os
import re
import sys
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.worksheet.table import Table, TableStyleInfo


def totals(path):
    book = xlsxwriter.Workbook(path)
    sheet = book.add_worksheet("Sales")
    rows = [["Pen", "North", 3, 1.5], ["Ink", "South", 7, 4.25], ["Pad", "East", 2, 3.0], ["Pen", "West", 9, 1.5],
            ["Cap", "North", 1, 0.5], ["Ink", "East", 4, 4.25], ["Pad", "South", 6, 3.0], ["Pen", "East", 5, 1.5]]
    sheet.add_table("A1:D10", {
        "name": "Table1",
        "style": "Table Style Medium 9",
        "first_column": True,
        "total_row": True,
        "data": rows,
        "columns": [
            {"header": "Item", "total_string": "Total"},
            {"header": "Region"},
            {"header": "Amount", "total_function": "sum"},
            {"header": "Price"},
        ],
    })
    book.close()


def same_names(path):
    book = openpyxl.Workbook()
    book.active.title = "First"
    for n, title in enumerate(["First", "Second", "Third"], start=1):
        sheet = book.active if n == 1 else book.create_sheet(title)
        sheet.append(["Key", "Value"])
        for r in range(3):
            sheet.append([f"{title}{r}", n * 10 + r])
        table = Table(displayName=f"Table{n}", ref="A1:B4")
        table.tableStyleInfo = TableStyleInfo(name="TableStyleLight1", showRowStripes=True)
        sheet.add_table(table)
    buffer = io.BytesIO()
    book.save(buffer)
    source = zipfile.ZipFile(io.BytesIO(buffer.getvalue()))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in source.infolist():
            data = source.read(item.filename)
            if re.fullmatch(r"xl/tables/table\d+\.xml", item.filename):
                text = data.decode()
                new = "TABLE1" if 'displayName="Table3"' in text else "Table1"
                text = re.sub(r'\bid="\d+"', 'id="1"', text, count=1)
                text = re.sub(r'\b(name|displayName)="Table\d"', rf'\1="{new}"', text)
                data = text.encode()
            out.writestr(item, data)


def one_table_book(name):
    """A workbook whose Sheet1 holds the table name over A1:B2."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Sheet1"
    sheet.append(["Key", "Value"])
    sheet.append(["a", 1])
    sheet.add_table(Table(displayName=name, ref="A1:B2"))
    return book


def name_clash(path):
    from openpyxl.workbook.defined_name import DefinedName
    book = one_table_book("Data")
    book.defined_names.append(DefinedName("Data", attr_text="Sheet1!$D$1"))
    book.save(path)


QT = ('<queryTable xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" name="{0}" '
      'connectionId="{1}" autoFormatId="16" applyNumberFormats="0" applyBorderFormats="0" applyFontFormats="0" '
      'applyPatternFormats="0" applyAlignmentFormats="0" applyWidthHeightFormats="0"/>')
QT_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/queryTable"
QT_CONTENT = "application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml"


def query_tables(path):
    book = one_table_book("Feed")
    buffer = io.BytesIO()
    book.save(buffer)
    source = zipfile.ZipFile(io.BytesIO(buffer.getvalue()))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in source.infolist():
            data = source.read(item.filename)
            if item.filename == "[Content_Types].xml":
                text = data.decode()
                for n in (3, 7):
                    text = text.replace("</Types>", f'<Override PartName="/xl/queryTables/queryTable{n}.xml" '
                                                    f'ContentType="{QT_CONTENT}"/></Types>')
                data = text.encode()
            elif item.filename == "xl/worksheets/_rels/sheet1.xml.rels":
                data = data.decode().replace("</Relationships>", f'<Relationship Id="rIdSheetQuery" Type="{QT_TYPE}" '
                                             'Target="../queryTables/queryTable3.xml"/></Relationships>').encode()
            out.writestr(item, data)
        out.writestr("xl/tables/_rels/table1.xml.rels",
                     '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                     f'package/2006/relationships"><Relationship Id="rId1" Type="{QT_TYPE}" '
                     'Target="../queryTables/queryTable7.xml"/></Relationships>')
        out.writestr("xl/queryTables/queryTable7.xml", QT.format("TableQuery", 1))
        out.writestr("xl/queryTables/queryTable3.xml", QT.format("SheetQuery", 2))


def wide(path):
    book = xlsxwriter.Workbook(path)
    sheet = book.add_worksheet("Data")
    rows = [["Pen", "North", 3, 1.5, 0.2], ["Ink", "South", 7, 4.25, 0.2], ["Pad", "East", 2, 3.0, 0.1],
            ["Cap", "West", 9, 0.5, 0.1]]
    sheet.add_table("B1:F5", {
        "name": "Sales",
        "style": "Table Style Medium 2",
        "data": rows,
        "columns": [{"header": h} for h in ("Item", "Region", "Amount", "Price", "Tax")],
    })
    sheet.write_formula("H1", "=SUM(Sales[Amount])", None, 21)
    book.close()


def calculated(path):
    from openpyxl.worksheet.filters import AutoFilter
    from openpyxl.worksheet.table import TableColumn, TableFormula
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Data"
    sheet.append([None, "Item", "Amount", "Tax"])
    for n, (item, amount) in enumerate([("Pen", 3), ("Ink", 7), ("Pad", 2)], start=2):
        sheet.cell(n, 2, item)
        sheet.cell(n, 3, amount)
        sheet.cell(n, 4, "=Sales[[#This Row],[Amount]]*0.2")
    sheet["B5"] = "Total"
    sheet["C5"] = "=SUM(Sales[Amount])"
    sheet["F1"] = "=SUM(Sales[Tax])"
    item, amount, tax = (TableColumn(id=n, name=name) for n, name in enumerate(("Item", "Amount", "Tax"), start=1))
    table = Table(displayName="Sales", ref="B1:D5", totalsRowCount=1, tableColumns=[item, amount, tax],
                  autoFilter=AutoFilter(ref="B1:D4"))
    item.totalsRowLabel = "Total"
    amount.totalsRowFunction = "custom"
    amount.totalsRowFormula = TableFormula(attr_text="SUM(Sales[Amount])")
    tax.calculatedColumnFormula = TableFormula(attr_text="Sales[[#This Row],[Amount]]*0.2")
    table.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
    sheet.add_table(table)
    book.save(path)


def column_letters(number):
    letters = ""
    while number > 0:
        number, rest = divmod(number - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def outside(path):
    """Sheet1 with the table Inside over A1:B2 and the table Outside, whose
    range reaches column 2**20, past the sheet's 16,384 columns."""
    book = one_table_book("Inside")
    sheet = book.active
    sheet["D1"] = "Far"
    sheet["D2"] = "x"
    sheet.add_table(Table(displayName="Outside", ref="D1:D2"))
    buffer = io.BytesIO()
    book.save(buffer)
    source = zipfile.ZipFile(io.BytesIO(buffer.getvalue()))
    far = "D1:%s2" % column_letters(2 ** 20)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in source.infolist():
            data = source.read(item.filename)
            if re.fullmatch(r"xl/tables/table\d+\.xml", item.filename) and b'displayName="Outside"' in data:
                data = data.replace(b'ref="D1:D2"', ('ref="%s"' % far).encode())
            out.writestr(item, data)


def main():
    folder = sys.argv[1]
    totals(os.path.join(folder, "totals.xlsx"))
    same_names(os.path.join(folder, "same_names.xlsx"))
    name_clash(os.path.join(folder, "name_clash.xlsx"))
    query_tables(os.path.join(folder, "query_tables.xlsx"))
    wide(os.path.join(folder, "wide.xlsx"))
    calculated(os.path.join(folder, "calculated.xlsx"))
    outside(os.path.join(folder, "outside.xlsx"))


if __name__ == "__main__":
    main()
