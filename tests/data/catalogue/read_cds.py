#!/usr/bin/python3
"""Prints the rows of a client-dataset file in file order (ElementTree), one
line per row, its non-null fields as name=value separated by tabs."""
import sys
import xml.etree.ElementTree as ET

for row in ET.parse(sys.argv[1]).getroot().find("rows"):
    print("\t".join(f"{k}={v}" for k, v in row.attrib.items()))
