#!/usr/bin/python3
"""Writes theme.xlsx and theme2013.xlsx into the folder given.

Both are written by openpyxl (a cell with the theme colour accent1 in its
font) and then get a theme part of their own in place of openpyxl's: the
theme "Harbour" with a colour scheme whose dark 1 is a system colour and
whose other colours are not the Office ones, major font Georgia and minor
font Arial with a script font each, and a format scheme "Harbour Format"
whose thin line is 6350 EMU wide. theme.xlsx has no defaultThemeVersion
in workbookPr, so the part is read; theme2013.xlsx names version 153222 in
workbookPr, so the 2013 preset stands and the part is not read.

    /usr/bin/python3 make_theme_workbook.py FOLDER

A copy of theme.xlsx is committed, a seed of the xlsx_workbook fuzz target.
"""

import os
import re
import sys
import zipfile

import openpyxl
from openpyxl.styles import Font
from openpyxl.styles.colors import Color

COLORS = [("dk1", '<a:sysClr val="windowText" lastClr="000000"/>'),
          ("lt1", '<a:srgbClr val="FFFFF0"/>'),
          ("dk2", '<a:srgbClr val="102030"/>'),
          ("lt2", '<a:srgbClr val="E0E8F0"/>'),
          ("accent1", '<a:srgbClr val="FF0000"/>'),
          ("accent2", '<a:srgbClr val="00A050"/>'),
          ("accent3", '<a:srgbClr val="123456"/>'),
          ("accent4", '<a:srgbClr val="654321"/>'),
          ("accent5", '<a:srgbClr val="ABCDEF"/>'),
          ("accent6", '<a:srgbClr val="FEDCBA"/>'),
          ("hlink", '<a:srgbClr val="0000EE"/>'),
          ("folHlink", '<a:srgbClr val="551A8B"/>')]

THEME = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Harbour">'
         '<a:themeElements><a:clrScheme name="Harbour Colours">'
         + "".join("<a:%s>%s</a:%s>" % (n, c, n) for n, c in COLORS) +
         '</a:clrScheme><a:fontScheme name="Harbour Fonts">'
         '<a:majorFont><a:latin typeface="Georgia"/><a:ea typeface=""/><a:cs typeface=""/>'
         '<a:font script="Jpan" typeface="Yu Mincho"/></a:majorFont>'
         '<a:minorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/>'
         '<a:font script="Grek" typeface="Arial"/></a:minorFont></a:fontScheme>'
         '<a:fmtScheme name="Harbour Format"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
         '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
         '</a:fillStyleLst><a:lnStyleLst><a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
         '<a:ln w="25400"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
         '<a:ln w="38100"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst>'
         '<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>'
         '<a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>'
         '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
         '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements>'
         '<a:objectDefaults/><a:extraClrSchemeLst/></a:theme>')


def rewrite(source, target, version):
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "xl/theme/theme1.xml":
                data = THEME.encode("utf-8")
            elif item.filename == "xl/workbook.xml":
                text = data.decode("utf-8")
                text = re.sub(r"<workbookPr[^>]*/>", "<workbookPr%s/>" % (
                    ' defaultThemeVersion="%d"' % version if version else ""), text)
                data = text.encode("utf-8")
            zout.writestr(item, data)


def main():
    folder = sys.argv[1]
    book = openpyxl.Workbook()
    sheet = book.active
    sheet["A1"] = "accent"
    sheet["A1"].font = Font(color=Color(theme=4))
    plain = os.path.join(folder, "theme-openpyxl.xlsx")
    book.save(plain)
    rewrite(plain, os.path.join(folder, "theme.xlsx"), 0)
    rewrite(plain, os.path.join(folder, "theme2013.xlsx"), 153222)


if __name__ == "__main__":
    main()
