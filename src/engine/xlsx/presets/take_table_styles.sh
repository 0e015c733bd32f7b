#!/bin/sh
# Takes the ECMA-376 predefined table styles (144 table and pivot table
# styles, each as its dxfs and one tableStyle) from the poi-ooxml jar of
# Debian's libapache-poi-java into presetTableStyles.xml beside this script,
# and checks them. The build deflates the file into the program's
# "PresetTableStyles_xml" resource.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get download libapache-poi-java
dpkg-deb -x libapache-poi-java_*.deb root
jar=$(ls root/usr/share/java/poi-ooxml-[0-9]*.jar | head -n 1)
unzip -p "$jar" org/apache/poi/xssf/usermodel/presetTableStyles.xml > "$here/presetTableStyles.xml"
/usr/bin/python3 - "$here/presetTableStyles.xml" <<'PY'
import sys
import xml.etree.ElementTree as E
root = E.parse(sys.argv[1]).getroot()
assert root.tag == "presetTableStyles", root.tag
names = [style.tag for style in root]
assert len(names) == 144 and len(set(names)) == 144, len(names)
for style in root:
    assert [c.tag for c in style] == ["dxfs", "tableStyles"], style.tag
    assert len(style[1].findall("tableStyle")) == 1, style.tag
medium28 = root.find("TableStyleMedium28")
whole = [e for e in medium28[1][0] if e.get("type") == "wholeTable"][0]
assert len(medium28[0]) == 7 and whole.get("dxfId") == "7"
print(f"presetTableStyles.xml: {len(names)} styles")
PY
