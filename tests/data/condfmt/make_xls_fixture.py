#!/usr/bin/python3
"""Makes cf_ranges.xls: an openpyxl workbook with cell-is and expression
rules over two ranges, with fonts, fills and borders, saved as .xls by
LibreOffice. cf_ranges.expected.txt lists what openpyxl reports of the
source workbook: one line per rule in priority order."""

import os
import shutil
import subprocess
import tempfile

from openpyxl import Workbook, load_workbook
from openpyxl.formatting.rule import CellIsRule, FormulaRule
from openpyxl.styles import Border, Font, PatternFill, Side

HERE = os.path.dirname(os.path.abspath(__file__))


def build(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    for r in range(1, 11):
        ws.cell(row=r, column=1, value=r * 10)
        ws.cell(row=r, column=3, value=r * 10)
    red_fill = PatternFill(start_color="FFFF0000", end_color="FFFF0000", fill_type="solid")
    bold_blue = Font(bold=True, italic=True, color="FF0000FF")
    thin = Side(style="thin", color="FF000000")
    box = Border(left=thin, right=thin, top=thin, bottom=thin)
    ranges = "A1:A10 C1:C10"
    ws.conditional_formatting.add(ranges, CellIsRule(operator="greaterThan", formula=["50"], fill=red_fill))
    ws.conditional_formatting.add(ranges, CellIsRule(operator="between", formula=["20", "$B$1"], font=bold_blue))
    ws.conditional_formatting.add(ranges, FormulaRule(formula=["MOD(A1,20)=0"], border=box))
    wb.save(path)


def describe(path):
    wb = load_workbook(path)
    ws = wb["Sheet1"]
    lines = []
    rules = []
    for cf in ws.conditional_formatting:
        for rule in cf.rules:
            rules.append((rule.priority, str(cf.sqref), rule))
    for priority, sqref, rule in sorted(rules, key=lambda x: x[0]):
        dxf = rule.dxf
        parts = []
        if dxf.font is not None:
            parts.append("font:bold=%d,italic=%d,color=%s" % (bool(dxf.font.b), bool(dxf.font.i), dxf.font.color.rgb))
        if dxf.fill is not None:
            parts.append("fill:%s,%s" % (dxf.fill.fill_type, dxf.fill.fgColor.rgb))
        if dxf.border is not None:
            parts.append("border:%s,%s,%s,%s" % (dxf.border.left.style, dxf.border.right.style,
                                                  dxf.border.top.style, dxf.border.bottom.style))
        lines.append("%d|%s|%s|%s|%s|%s" % (priority, sqref, rule.type, rule.operator or "",
                                            ";".join(rule.formula), " ".join(parts)))
    return lines


def main():
    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "cf_ranges.xlsx")
        build(src)
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"), "--headless", "--convert-to", "xls:MS Excel 97", "--outdir", tmp, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copy(os.path.join(tmp, "cf_ranges.xls"), os.path.join(HERE, "cf_ranges.xls"))
        with open(os.path.join(HERE, "cf_ranges.expected.txt"), "w") as out:
            out.write("\n".join(describe(src)) + "\n")
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
