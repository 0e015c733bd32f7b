#!/bin/sh
# Takes the ECMA-376 preset shape definitions (187 presets; the root element is
# spelled "presetShapeDefinitons") from the jar of Debian's libapache-poi-java
# into presetShapeDefinitions.xml beside this script. The build deflates the
# file into the program's "PresetShapes_xml" resource.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get download libapache-poi-java
dpkg-deb -x libapache-poi-java_*.deb root
jar=$(ls root/usr/share/java/poi-[0-9]*.jar | head -n 1)
unzip -p "$jar" org/apache/poi/sl/draw/geom/presetShapeDefinitions.xml > "$here/presetShapeDefinitions.xml"
count=$(grep -c '<pathLst' "$here/presetShapeDefinitions.xml" || true)
echo "presetShapeDefinitions.xml: $(wc -c < "$here/presetShapeDefinitions.xml") bytes, $count path lists"
