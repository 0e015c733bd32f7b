#!/usr/bin/python3
"""Theme parts written by other programs, and what ElementTree reads in them.

  theme_parts.py make FOLDER
      writes openpyxl.xml and xlsxwriter.xml (the theme part of a workbook
      each program saved), harbour.xml (the theme of tests/data/xlsx/theme.xlsx,
      a theme of its own), libreoffice.xlsx (a CSV file LibreOffice converted
      with a profile of its own under FOLDER: its workbook part names no
      theme), theme-package.zip (openpyxl's part as the package a BIFF8 THEME
      record carries) and prints nothing.
  theme_parts.py dump PART
      prints the theme's name, the twelve colours in the model's slot order
      (lt1 dk1 lt2 dk2 accent1..6 hlink folHlink; srgbClr's value, sysClr's
      lastClr), the major and minor Latin typefaces and the number of fill,
      background fill, line and effect styles.
"""

import os
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
SLOTS = ["lt1", "dk1", "lt2", "dk2"] + ["accent%d" % i for i in range(1, 7)] + ["hlink", "folHlink"]


def theme_of(xlsx):
    with zipfile.ZipFile(xlsx) as z:
        return z.read("xl/theme/theme1.xml")


def make(folder):
    import openpyxl
    import xlsxwriter

    book = openpyxl.Workbook()
    book.active["A1"] = 1
    book.save(os.path.join(folder, "openpyxl.xlsx"))
    book = xlsxwriter.Workbook(os.path.join(folder, "xlsxwriter.xlsx"))
    book.add_worksheet().write(0, 0, 1)
    book.close()
    csv = os.path.join(folder, "libreoffice.csv")
    with open(csv, "w") as f:
        f.write("1,2\n")
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"), "--headless",
                    "--norestore", "--convert-to", "xlsx", "--outdir", folder, csv],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
    for name in ("openpyxl", "xlsxwriter"):
        with open(os.path.join(folder, name + ".xml"), "wb") as f:
            f.write(theme_of(os.path.join(folder, name + ".xlsx")))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "harbour.xml"), "wb") as f:
        f.write(theme_of(os.path.join(here, "..", "xlsx", "theme.xlsx")))
    # The theme package of a THEME record: a theme manager part naming the
    # theme part.
    with zipfile.ZipFile(os.path.join(folder, "theme-package.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/theme/theme/themeManager.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.themeManager+xml"/>'
                   '<Override PartName="/theme/theme/theme1.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/officeDocument" Target="theme/theme/themeManager.xml"/></Relationships>')
        z.writestr("theme/theme/themeManager.xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<a:themeManager xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"/>')
        z.writestr("theme/theme/_rels/themeManager.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/theme" Target="theme1.xml"/></Relationships>')
        z.writestr("theme/theme/theme1.xml", theme_of(os.path.join(folder, "openpyxl.xlsx")))


def dump(part):
    with open(part, "rb") as f:
        root = ET.fromstring(f.read())
    elements = root.find(A + "themeElements")
    print("name", root.get("name"))
    colours = elements.find(A + "clrScheme")
    for slot in SLOTS:
        colour = colours.find(A + slot)[0]
        value = colour.get("val") if colour.tag == A + "srgbClr" else colour.get("lastClr")
        print(slot, value.upper())
    fonts = elements.find(A + "fontScheme")
    for font in ("majorFont", "minorFont"):
        print(font, fonts.find(A + font).find(A + "latin").get("typeface"))
    formats = elements.find(A + "fmtScheme")
    for styles in ("fillStyleLst", "bgFillStyleLst", "lnStyleLst", "effectStyleLst"):
        print(styles, len(list(formats.find(A + styles))))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        dump(sys.argv[2])
