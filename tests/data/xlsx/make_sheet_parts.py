#!/usr/bin/python3
"""Writes sheet_parts.xlsx into the folder given: an openpyxl workbook whose
two sheets each hold a comment, a table and a drawing (a bar chart on the
first sheet with a picture beside it and a hyperlink, a picture with a link
to a web page on the second), so both sheets have drawing, VML, comments
and table parts of the same names; and sheet_parts_unlinked.xlsx, a copy
whose first sheet has lost the relationship of its table part.

    /usr/bin/python3 make_sheet_parts.py FOLDER

make_converted.sh turns it into lo_parts.xlsx through LibreOffice; both
copies of sheet_parts.xlsx are committed, seeds of the xlsx_workbook fuzz target.
"""

import io
import os
import re
import sys
import zipfile

import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.drawing.image import Image
from openpyxl.worksheet.table import Table, TableStyleInfo
from PIL import Image as PilImage

A = "http://schemas.openxmlformats.org/drawingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def picture(colour):
    data = io.BytesIO()
    PilImage.new("RGB", (24, 16), colour).save(data, format="PNG")
    data.seek(0)
    return Image(data)


def fill(ws, title, table_name, comment_cell, text):
    ws.title = title
    ws.append(["Item", "Count", "Price"])
    for i in range(1, 6):
        ws.append(["item %d" % i, i * 3, i * 1.25])
    table = Table(displayName=table_name, ref="A1:C6")
    table.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
    ws.add_table(table)
    ws[comment_cell].comment = Comment(text, "Tester")


def main(folder):
    wb = openpyxl.Workbook()
    first = wb.active
    fill(first, "Sales", "SalesTable", "B3", "Checked on Monday")
    chart = BarChart()
    chart.title = "Counts"
    chart.add_data(Reference(first, min_col=2, min_row=1, max_row=6), titles_from_data=True)
    chart.set_categories(Reference(first, min_col=1, min_row=2, max_row=6))
    first.add_chart(chart, "E2")
    first.add_image(picture((200, 40, 40)), "E20")
    first["A8"].hyperlink = "https://example.com/sales"
    second = wb.create_sheet()
    fill(second, "Stock", "StockTable", "C4", "Recount needed")
    second.add_image(picture((40, 40, 200)), "E2")
    path = os.path.join(folder, "sheet_parts.xlsx")
    wb.save(path + ".tmp")
    link_picture(path + ".tmp", path)
    os.remove(path + ".tmp")
    unlink_table(path, os.path.join(folder, "sheet_parts_unlinked.xlsx"))


def rewrite(source, target, change):
    with zipfile.ZipFile(source) as z, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        for item in z.infolist():
            data = z.read(item.filename)
            changed = change(item.filename, data.decode()) if item.filename.endswith((".xml", ".rels")) else None
            out.writestr(item, data if changed is None else changed.encode())


def link_picture(source, target):
    """The second sheet's picture links to a web page: an external
    relationship of its drawing part."""
    def change(name, text):
        if name == "xl/drawings/drawing2.xml":
            new = text.replace('descr="Picture"/>', 'descr="Picture"><a:hlinkClick xmlns:a="%s" xmlns:r="%s" '
                               'r:id="rId9"/></cNvPr>' % (A, R))
        elif name == "xl/drawings/_rels/drawing2.xml.rels":
            new = text.replace("</Relationships>", '<Relationship Type="%s/hyperlink" Target="https://example.com/stock" '
                               'TargetMode="External" Id="rId9"/></Relationships>' % R)
        else:
            return None
        assert new != text
        return new
    rewrite(source, target, change)


def unlink_table(source, target):
    """A copy whose first sheet names its table part with no relationship."""
    def change(name, text):
        if name != "xl/worksheets/_rels/sheet1.xml.rels":
            return None
        new = re.sub(r'<Relationship [^>]*relationships/table"[^>]*/>', "", text)
        assert new != text
        return new
    rewrite(source, target, change)


if __name__ == "__main__":
    main(sys.argv[1])
