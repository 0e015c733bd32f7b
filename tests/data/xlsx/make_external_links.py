#!/usr/bin/python3
"""Writes links.xlsx into the folder given: a workbook by openpyxl whose
formulas refer to other workbooks ("[1]Sales!B2", "SUM([1]Costs!A1:A3)",
"[1]!Rate", "[3]Data!A1"), with three external link parts added by hand:
an external workbook at "file:///C:/Data/Book%201.xlsx" with two sheet
names, a workbook-level and a sheet-level defined name, cached values of
every type (one of a sheet it does not have, one shared string) and an
extension list after the book; a
DDE link with two items; and a relative workbook "Sub/Other%23.xlsx".

    /usr/bin/python3 make_external_links.py FOLDER

A copy is committed, a seed of the xlsx_workbook fuzz target.
"""

import os
import sys
import zipfile

import openpyxl

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
LINK_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml"

LINKS = [
    ('<externalBook xmlns:r="%s" r:id="rId1"><sheetNames><sheetName val="Sales"/><sheetName val="Costs"/>'
     '</sheetNames><definedNames><definedName name="Rate" refersTo="=Sales!$C$1"/>'
     '<definedName name="Local" sheetId="1"/></definedNames>'
     '<sheetDataSet><sheetData sheetId="0"><row r="2"><cell r="B2"><v>42</v></cell>'
     '<cell t="str"><v>North</v></cell><cell r="E2" t="b"><v>1</v></cell></row>'
     '<row r="3"><cell r="A3" t="e"><v>#N/A</v></cell><cell r="B3"><v>0.1</v></cell>'
     '<cell r="C3" t="s"><v>0</v></cell></row></sheetData>'
     '<sheetData sheetId="1"><row r="1"><cell r="A1"><v>1</v></cell><cell r="B1"><v>2</v></cell></row></sheetData>'
     '<sheetData sheetId="7"><row r="1"><cell r="A1"><v>9</v></cell></row></sheetData>'
     '</sheetDataSet></externalBook>'
     '<extLst><ext uri="{5B0C7E1D-2A3F-4B6C-9D8E-7F6A5B4C3D2E}" xmlns:dvx="urn:dravix:test:extension">'
     '<dvx:linkNote state="kept"/></ext></extLst>' % REL,
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath",
     "file:///C:/Data/Book%201.xlsx"),
    ('<ddeLink ddeService="Prices" ddeTopic="Feed"><ddeItems><ddeItem name="Gold" advise="1"/>'
     '<ddeItem name="Silver"/></ddeItems></ddeLink>', None, None),
    ('<externalBook xmlns:r="%s" r:id="rId1"><sheetNames><sheetName val="Data"/></sheetNames></externalBook>' % REL,
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath",
     "Sub/Other%23.xlsx"),
]


def main():
    folder = sys.argv[1]
    book = openpyxl.Workbook()
    sheet = book.active
    sheet["A1"] = "=[1]Sales!B2"
    sheet["A2"] = "=SUM([1]Costs!A1:A3)"
    sheet["A3"] = "=[1]!Rate*2"
    sheet["A4"] = "=[3]Data!A1"
    sheet["A5"] = 7
    plain = os.path.join(folder, "links-openpyxl.xlsx")
    book.save(plain)
    target = os.path.join(folder, "links.xlsx")
    with zipfile.ZipFile(plain) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename).decode("utf-8")
            if item.filename == "[Content_Types].xml":
                data = data.replace("</Types>", "".join(
                    '<Override PartName="/xl/externalLinks/externalLink%d.xml" ContentType="%s"/>' % (i + 1, LINK_TYPE)
                    for i in range(len(LINKS))) + "</Types>")
            elif item.filename == "xl/_rels/workbook.xml.rels":
                data = data.replace("</Relationships>", "".join(
                    '<Relationship Id="rIdLink%d" Type="%s/externalLink" Target="externalLinks/externalLink%d.xml"/>'
                    % (i + 1, REL, i + 1) for i in range(len(LINKS))) + "</Relationships>")
            elif item.filename == "xl/workbook.xml":
                refs = "".join('<externalReference r:id="rIdLink%d"/>' % (i + 1) for i in range(len(LINKS)))
                data = data.replace("</sheets>", "</sheets><externalReferences>%s</externalReferences>" % refs)
                if 'xmlns:r=' not in data.split(">", 2)[1]:
                    data = data.replace("<workbook ", '<workbook xmlns:r="%s" ' % REL, 1)
            zout.writestr(item, data)
        for i, (body, rel_type, rel_target) in enumerate(LINKS):
            zout.writestr("xl/externalLinks/externalLink%d.xml" % (i + 1),
                          '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                          '<externalLink xmlns="%s">%s</externalLink>' % (MAIN, body))
            # openpyxl wants a relationship part for every link, even an empty one.
            relationship = ('<Relationship Id="rId1" Type="%s" Target="%s" TargetMode="External"/>'
                            % (rel_type, rel_target)) if rel_type else ""
            zout.writestr("xl/externalLinks/_rels/externalLink%d.xml.rels" % (i + 1),
                          '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                          '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                          '%s</Relationships>' % relationship)


if __name__ == "__main__":
    main()
