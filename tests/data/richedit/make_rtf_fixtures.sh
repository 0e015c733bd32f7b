#!/usr/bin/env bash
# Makes the RTF fixtures with LibreOffice (tests never run it):
#  writer_sample.rtf   written by our RTF writer (the test binary writes it),
#  writer_sample.txt   LibreOffice's text export of it,
#  writer_sample.html  LibreOffice's HTML export of it,
#  reader_sample.rtf   LibreOffice's RTF export of reader_source.fodt,
#  reader_sample.txt   LibreOffice's text export of reader_source.fodt.
# Usage: make_rtf_fixtures.sh <build dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DVX_WRITE_RTF_FIXTURE="$here/writer_sample.rtf" QT_QPA_PLATFORM=offscreen \
  "$build/tests/test_richedit" --gtest_filter='RTFWriterFixture.*' >/dev/null

convert() {  # source, filter, output
  soffice -env:UserInstallation=file://$work/profile --headless --convert-to "$2" --outdir "$work" "$1" >/dev/null 2>&1
  local base
  base=$(basename "${1%.*}")
  mv "$work/$base.${2%%:*}" "$3"
}
convert "$here/writer_sample.rtf" 'txt:Text (encoded):UTF8' "$here/writer_sample.txt"
convert "$here/writer_sample.rtf" html "$here/writer_sample.html"
convert "$here/reader_source.fodt" rtf "$here/reader_sample.rtf"
convert "$here/reader_source.fodt" 'txt:Text (encoded):UTF8' "$here/reader_sample.txt"
