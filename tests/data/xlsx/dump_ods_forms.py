#!/usr/bin/python3
"""Prints the form controls of an OpenDocument spreadsheet (as LibreOffice
writes them) one line each, in document order, with the settings that
spreadsheet form controls carry:

    /usr/bin/python3 dump_ods_forms.py FILE
"""

import sys
import zipfile
import xml.etree.ElementTree as ET

FORM = "{urn:oasis:names:tc:opendocument:xmlns:form:1.0}"
KEYS = ["name", "label", "linked-cell", "source-cell-range", "multiple", "dropdown", "size", "current-state",
        "min-value", "max-value", "step-size", "page-step-size", "value", "orientation", "current-selected"]


def main():
    with zipfile.ZipFile(sys.argv[1]) as z:
        root = ET.fromstring(z.read("content.xml"))
    for form in root.iter(FORM + "form"):
        for control in form:
            if control.tag == FORM + "properties":
                continue
            parts = [control.tag.replace(FORM, "")]
            for key in KEYS:
                value = control.get(FORM + key)
                if value is not None:
                    parts.append("%s=%s" % (key, value))
            print(" ".join(parts))


if __name__ == "__main__":
    main()
