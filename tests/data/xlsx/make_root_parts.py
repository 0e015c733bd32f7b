#!/usr/bin/python3
"""Writes root_parts.xlsx into the folder given: openpyxl's workbook with
parts added by zipfile that the engine keeps without reading them:

- custom XML items customXml/item1.xml (UTF-8, named by two relationships)
  and customXml/item3.xml (UTF-16LE with a byte-order mark), each with an
  item properties part (itemProps1.xml, itemProps3.xml: a datastoreItem with
  a GUID and schemas);
- a custom data properties part (xl/customData/customDataProps1.xml) with its
  custom data part (xl/customData/customData1.bin);
- the ribbon customisation userCustomization/customUI.xml;
- a web extension task pane part (xl/webextensions/taskpanes.xml) with the
  web extension it names (webextension1.xml);
- an unrelated root part extra/notes.xml, named by two root relationships,
  whose body declares the transitional relationships namespace;
- a thumbnail, and a package digital signature (_xmlsignatures/origin.sigs
  with _xmlsignatures/sig1.xml), which a save that rewrites the package
  cannot keep valid.

    /usr/bin/python3 make_root_parts.py FOLDER

A copy is committed, a seed of the xlsx_workbook fuzz target.
"""

import os
import sys
import zipfile

import openpyxl

REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
MS2006 = "http://schemas.microsoft.com/office/2006/relationships"
MS2007 = "http://schemas.microsoft.com/office/2007/relationships"
MS2011 = "http://schemas.microsoft.com/office/2011/relationships"
DS = "http://schemas.openxmlformats.org/officeDocument/2006/customXml"
RELS_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="%s">' % PKG


def rels(*items):
    return (RELS_HEAD + "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % item for item in items)
            + "</Relationships>").encode()


def item_props(guid, *schemas):
    refs = "".join('<ds:schemaRef ds:uri="%s"/>' % s for s in schemas)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n'
            '<ds:datastoreItem ds:itemID="{%s}" xmlns:ds="%s"><ds:schemaRefs>%s</ds:schemaRefs>'
            '</ds:datastoreItem>' % (guid, DS, refs)).encode()


PARTS = {
    "customXml/item1.xml": b'<?xml version="1.0" encoding="UTF-8"?><first xmlns="urn:example:one"><v>1</v></first>',
    "customXml/itemProps1.xml": item_props("6A3C1F2E-0B1D-4C55-9E77-2F1A4B9C8D01", "urn:example:one"),
    "customXml/_rels/item1.xml.rels": rels(("rId1", REL + "/customXmlProps", "itemProps1.xml")),
    "customXml/item3.xml": '\ufeff<?xml version="1.0" encoding="UTF-16"?><third xmlns="urn:example:three">'
                           '\u00e9t\u00e9</third>'.encode("utf-16-le"),
    "customXml/itemProps3.xml": item_props("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "urn:example:three",
                                           "urn:example:other"),
    "customXml/_rels/item3.xml.rels": rels(("rId1", REL + "/customXmlProps", "itemProps3.xml")),
    "xl/customData/customDataProps1.xml": b'<?xml version="1.0" encoding="UTF-8"?><datastoreItem '
                                          b'xmlns="http://schemas.microsoft.com/office/2007/customData" '
                                          b'id="Data1"/>',
    "xl/customData/_rels/customDataProps1.xml.rels": rels(("rId1", MS2007 + "/customData", "customData1.bin")),
    "xl/customData/customData1.bin": bytes(range(64)),
    "userCustomization/customUI.xml": b'<mso:customUI xmlns:mso="http://schemas.microsoft.com/office/2006/01/'
                                      b'customui"><mso:ribbon/></mso:customUI>',
    "xl/webextensions/taskpanes.xml": b'<?xml version="1.0" encoding="UTF-8"?><wetp:taskpanes xmlns:wetp='
                                      b'"http://schemas.microsoft.com/office/webextensions/taskpanes/2010/11" '
                                      b'xmlns:r="%s"><wetp:taskpane dockstate="right" visibility="0" '
                                      b'width="350" row="4"><wetp:webextensionref r:id="rId1"/></wetp:taskpane>'
                                      b'</wetp:taskpanes>' % REL.encode(),
    "xl/webextensions/_rels/taskpanes.xml.rels": rels(("rId1", MS2011 + "/webextension", "webextension1.xml")),
    "xl/webextensions/webextension1.xml": b'<?xml version="1.0" encoding="UTF-8"?><we:webextension xmlns:we='
                                          b'"http://schemas.microsoft.com/office/webextensions/webextension/'
                                          b'2010/11" id="{52811C31-4593-43B8-A697-EB873422D156}"/>',
    "extra/notes.xml": b'<?xml version="1.0" encoding="UTF-8"?><notes xmlns="urn:example:notes" '
                       b'xmlns:r="%s"><n>kept</n></notes>' % REL.encode(),
    "docProps/thumbnail.jpeg": b"\xff\xd8\xff\xe0" + b"thumbnail" * 30 + b"\xff\xd9",
    "_xmlsignatures/origin.sigs": b"",
    "_xmlsignatures/_rels/origin.sigs.rels": rels(("rId1", PKG + "/digital-signature/signature", "sig1.xml")),
    "_xmlsignatures/sig1.xml": b'<?xml version="1.0" encoding="UTF-8"?><Signature '
                               b'xmlns="http://www.w3.org/2000/09/xmldsig#" Id="idPackageSignature"/>',
}
TYPES = ('<Default Extension="jpeg" ContentType="image/jpeg"/>'
         '<Default Extension="sigs" ContentType="application/vnd.openxmlformats-package.digital-signature-origin"/>'
         '<Override PartName="/_xmlsignatures/sig1.xml" '
         'ContentType="application/vnd.openxmlformats-package.digital-signature-xmlsignature+xml"/>'
         '<Override PartName="/customXml/itemProps1.xml" '
         'ContentType="application/vnd.openxmlformats-officedocument.customXmlProperties+xml"/>'
         '<Override PartName="/customXml/itemProps3.xml" '
         'ContentType="application/vnd.openxmlformats-officedocument.customXmlProperties+xml"/>'
         '<Override PartName="/xl/customData/customDataProps1.xml" '
         'ContentType="application/vnd.ms-excel.customDataProperties+xml"/>'
         '<Override PartName="/xl/customData/customData1.bin" ContentType="application/vnd.ms-excel.customData"/>'
         '<Override PartName="/xl/webextensions/taskpanes.xml" '
         'ContentType="application/vnd.ms-office.webextensiontaskpanes+xml"/>'
         '<Override PartName="/xl/webextensions/webextension1.xml" '
         'ContentType="application/vnd.ms-office.webextension+xml"/>'
         '<Override PartName="/extra/notes.xml" ContentType="application/vnd.example.notes+xml"/>')


def main():
    folder = sys.argv[1]
    book = openpyxl.Workbook()
    book.active["A1"] = "root parts"
    plain = os.path.join(folder, "root_parts-openpyxl.xlsx")
    book.save(plain)
    with zipfile.ZipFile(plain) as zin, zipfile.ZipFile(os.path.join(folder, "root_parts.xlsx"), "w",
                                                         zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename).decode("utf-8")
            if item.filename == "[Content_Types].xml":
                data = data.replace("<Default ", TYPES + "<Default ", 1)
            elif item.filename == "xl/_rels/workbook.xml.rels":
                data = data.replace("</Relationships>",
                                    '<Relationship Id="rIdX1" Type="%s/customXml" Target="../customXml/item1.xml"/>'
                                    '<Relationship Id="rIdX3" Type="%s/customXml" Target="../customXml/item3.xml"/>'
                                    '<Relationship Id="rIdX1b" Type="%s/customXml" Target="/customXml/item1.xml"/>'
                                    '<Relationship Id="rIdCd" Type="%s/customDataProps" '
                                    'Target="customData/customDataProps1.xml"/></Relationships>'
                                    % (REL, REL, REL, MS2007))
            elif item.filename == "_rels/.rels":
                data = data.replace("</Relationships>",
                                    '<Relationship Id="rIdThumb" Type="%s/metadata/thumbnail" '
                                    'Target="docProps/thumbnail.jpeg"/>'
                                    '<Relationship Id="rIdUi" Type="%s/ui/userCustomization" '
                                    'Target="userCustomization/customUI.xml"/>'
                                    '<Relationship Id="rIdPanes" Type="%s/webextensiontaskpanes" '
                                    'Target="xl/webextensions/taskpanes.xml"/>'
                                    '<Relationship Id="rIdNotes" Type="urn:example:notes" Target="extra/notes.xml"/>'
                                    '<Relationship Id="rIdNotes2" Type="urn:example:notes-again" '
                                    'Target="/extra/notes.xml"/>'
                                    '<Relationship Id="rIdSig" Type="%s/digital-signature/origin" '
                                    'Target="_xmlsignatures/origin.sigs"/></Relationships>'
                                    % (PKG, MS2006, MS2011, PKG))
            zout.writestr(item, data)
        for name, data in PARTS.items():
            zout.writestr(name, data)


if __name__ == "__main__":
    main()
