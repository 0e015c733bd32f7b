#!/usr/bin/python3
"""Writes a client-dataset file (the XML data packet) with ElementTree.

usage: write_cds.py OUT.cds favorites|groups ROWS.json
ROWS.json is a list of objects, field name to text; absent fields are null.
The field lists are the program's Favorites.cds and Groups.cds.
"""
import json
import sys
import xml.etree.ElementTree as ET

FIELDS = {
    "favorites": [("ID", "autoinc", None), ("RecordType", "string", 1), ("Name", "string", 50),
                  ("Description", "string", 150), ("Path", "string", 200), ("IconPath", "string", 200),
                  ("Priority", "string", 25), ("Group", "string", 25), ("Type", "string", 20),
                  ("SearchWord", "string", 25), ("Comments", "memo", None), ("LastUpdated", "string", 25)],
    "groups": [("ID", "autoinc", None), ("Name", "string", 20), ("Description", "string", 200),
               ("IconPath", "string", 200), ("DateCreated", "string", 25)],
}

out, kind, rows_file = sys.argv[1:4]
with open(rows_file, encoding="utf-8") as f:
    rows = json.load(f)
root = ET.Element("dataset", version="1")
fields = ET.SubElement(root, "fields")
for name, type_, size in FIELDS[kind]:
    attrs = {"name": name, "type": type_}
    if size is not None:
        attrs["size"] = str(size)
    ET.SubElement(fields, "field", attrs)
packet_rows = ET.SubElement(root, "rows", autoinc=str(len(rows) + 1))
for number, row in enumerate(rows, start=1):
    attrs = {"ID": str(number)}
    attrs.update({k: v for k, v in row.items()})
    ET.SubElement(packet_rows, "row", attrs)
ET.ElementTree(root).write(out, encoding="UTF-8", xml_declaration=True)
