#!/bin/sh
# LibreOffice's and gnumeric's .xlsx of the openpyxl workbook of the reading
# tests (make_reading_workbooks.py), kept here as lo_cells.xlsx and
# gnumeric_cells.xlsx, and LibreOffice's .xlsx of the drawings, comments and
# tables workbook (make_sheet_parts.py) as lo_parts.xlsx, with the source as
# sheet_parts.xlsx:  sh make_converted.sh
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_reading_workbooks.py" "$work"
mkdir "$work/lo" "$work/profile"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to xlsx --outdir "$work/lo" \
  "$work/cells.xlsx" >/dev/null 2>&1
cp "$work/lo/cells.xlsx" "$here/lo_cells.xlsx"
ssconvert "$work/cells.xlsx" "$here/gnumeric_cells.xlsx" >/dev/null 2>&1
/usr/bin/python3 "$here/make_sheet_parts.py" "$work"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to xlsx --outdir "$work/lo" \
  "$work/sheet_parts.xlsx" >/dev/null 2>&1
cp "$work/sheet_parts.xlsx" "$here/sheet_parts.xlsx"
cp "$work/lo/sheet_parts.xlsx" "$here/lo_parts.xlsx"
