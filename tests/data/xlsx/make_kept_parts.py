#!/usr/bin/python3
"""Writes kept.xlsm into the folder given: openpyxl's workbook turned into a
macro-enabled one by zipfile, with parts nothing in the engine reads: a VBA
project (xl/vbaProject.bin, arbitrary bytes) with a signature part it refers
to, a custom XML item with its item properties part, a thumbnail of the
package root, and the workbook part's fileVersion and fileSharing elements.

    /usr/bin/python3 make_kept_parts.py FOLDER

A copy is committed, a seed of the xlsx_workbook fuzz target.
"""

import os
import sys
import zipfile

import openpyxl

REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
MS = "http://schemas.microsoft.com/office/2006/relationships"
RELS_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="%s">' % PKG

PARTS = {
    "xl/vbaProject.bin": bytes(range(256)) * 8,
    "xl/vbaProjectSignature.bin": b"signature" * 20,
    "xl/_rels/vbaProject.bin.rels": (RELS_HEAD + '<Relationship Id="rId1" Type="%s/vbaProjectSignature" '
                                     'Target="vbaProjectSignature.bin"/></Relationships>' % MS).encode(),
    "customXml/item1.xml": b'<?xml version="1.0" encoding="UTF-8"?><data xmlns="urn:example:kept"><v>42</v></data>',
    "customXml/itemProps1.xml": (
        b'<?xml version="1.0" encoding="UTF-8" standalone="no"?>'
        b'<ds:datastoreItem ds:itemID="{6A3C1F2E-0B1D-4C55-9E77-2F1A4B9C8D01}" '
        b'xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml">'
        b'<ds:schemaRefs/></ds:datastoreItem>'),
    "customXml/_rels/item1.xml.rels": (RELS_HEAD + '<Relationship Id="rId1" Type="%s/customXmlProps" '
                                       'Target="itemProps1.xml"/></Relationships>' % REL).encode(),
    "docProps/thumbnail.jpeg": b"\xff\xd8\xff\xe0" + b"thumbnail" * 30 + b"\xff\xd9",
}
TYPES = ('<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/>'
         '<Default Extension="jpeg" ContentType="image/jpeg"/>'
         '<Override PartName="/xl/vbaProjectSignature.bin" ContentType="application/vnd.ms-office.vbaProjectSignature"/>'
         '<Override PartName="/customXml/itemProps1.xml" '
         'ContentType="application/vnd.openxmlformats-officedocument.customXmlProperties+xml"/>')
MACRO_MAIN = "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
PLAIN_MAIN = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"


def main():
    folder = sys.argv[1]
    book = openpyxl.Workbook()
    book.active["A1"] = "kept"
    plain = os.path.join(folder, "kept-openpyxl.xlsx")
    book.save(plain)
    with zipfile.ZipFile(plain) as zin, zipfile.ZipFile(os.path.join(folder, "kept.xlsm"), "w",
                                                         zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename).decode("utf-8")
            if item.filename == "[Content_Types].xml":
                data = data.replace(PLAIN_MAIN, MACRO_MAIN)
                data = data.replace("<Default ", TYPES + "<Default ", 1)
            elif item.filename == "xl/_rels/workbook.xml.rels":
                data = data.replace("</Relationships>",
                                    '<Relationship Id="rIdVba" Type="%s/vbaProject" Target="vbaProject.bin"/>'
                                    '<Relationship Id="rIdXml" Type="%s/customXml" Target="../customXml/item1.xml"/>'
                                    "</Relationships>" % (MS, REL))
            elif item.filename == "_rels/.rels":
                data = data.replace("</Relationships>",
                                    '<Relationship Id="rIdThumb" Type="%s/metadata/thumbnail" '
                                    'Target="docProps/thumbnail.jpeg"/></Relationships>' % PKG)
            elif item.filename == "xl/workbook.xml":
                data = data.replace("<workbookPr", '<fileVersion appName="xl" lastEdited="7" lowestEdited="7" '
                                    'rupBuild="22228"/><fileSharing readOnlyRecommended="1" userName="Ann"/>'
                                    "<workbookPr", 1)
            zout.writestr(item, data)
        for name, data in PARTS.items():
            zout.writestr(name, data)


if __name__ == "__main__":
    main()
