#!/usr/bin/python3
"""Makes the .xls fixtures of the compound-file tests with LibreOffice.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_fixtures.py

  embedded.xls    a sheet of a few hundred cells (its "Workbook" stream lives
                  in the FAT) and a Word document embedded as an OLE object,
                  which LibreOffice stores as an "MBD..." storage holding both
                  small (mini stream) and large streams.
  small.xls       one sheet with two cells: its "Workbook" stream is below the
                  mini stream cutoff.
  large.xls.xz    65,000 rows of 8 numbers: a "Workbook" stream of about
                  9.5 MB, so the FAT needs more than 109 sectors and a DIFAT
                  sector. The values repeat per column, so xz packs it into about
                  130 KB; the tests unpack it into a temporary folder.
"""

import base64
import lzma
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"')


def convert(work, source, target_filter):
    subprocess.run(
        ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'),
         '--headless', '--norestore', '--convert-to', target_filter, source,
         '--outdir', work],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)


def write(path, text):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def word_document(work):
    # Enough text for a "WordDocument" stream above the 4096-byte cutoff.
    paragraphs = ''.join('<text:p>Embedded paragraph %d of the test document.</text:p>' % i
                         for i in range(200))
    write(os.path.join(work, 'inner.fodt'),
          '<?xml version="1.0" encoding="UTF-8"?>\n'
          '<office:document %s office:version="1.3" '
          'office:mimetype="application/vnd.oasis.opendocument.text">'
          '<office:body><office:text>%s</office:text></office:body></office:document>\n'
          % (NS, paragraphs))
    convert(work, os.path.join(work, 'inner.fodt'), 'doc:MS Word 97')
    with open(os.path.join(work, 'inner.doc'), 'rb') as f:
        return f.read()


def sheet_rows(count):
    rows = []
    for r in range(count):
        rows.append('<table:table-row>'
                    '<table:table-cell office:value-type="string"><text:p>Item %d</text:p></table:table-cell>'
                    '<table:table-cell office:value-type="float" office:value="%d.125"><text:p>%d.125</text:p>'
                    '</table:table-cell></table:table-row>' % (r, r, r))
    return ''.join(rows)


def spreadsheet(name, rows, shapes=''):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document %s office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:body><office:spreadsheet><table:table table:name="%s">%s%s</table:table>'
            '</office:spreadsheet></office:body></office:document>\n' % (NS, name, shapes, rows))


def main():
    work = tempfile.mkdtemp(prefix='ole2fixtures')
    try:
        doc = word_document(work)
        shapes = ('<table:shapes><draw:frame svg:width="6cm" svg:height="3cm" svg:x="4cm" svg:y="1cm">'
                  '<draw:object-ole><office:binary-data>%s</office:binary-data></draw:object-ole>'
                  '</draw:frame></table:shapes>' % base64.b64encode(doc).decode('ascii'))
        write(os.path.join(work, 'embedded.fods'), spreadsheet('Data', sheet_rows(300), shapes))
        convert(work, os.path.join(work, 'embedded.fods'), 'xls:MS Excel 97')
        shutil.copy(os.path.join(work, 'embedded.xls'), HERE)

        write(os.path.join(work, 'small.fods'), spreadsheet('Small', sheet_rows(2)))
        convert(work, os.path.join(work, 'small.fods'), 'xls:MS Excel 97')
        shutil.copy(os.path.join(work, 'small.xls'), HERE)

        with open(os.path.join(work, 'large.csv'), 'w') as f:
            line = ','.join('%d.333333333333333' % c for c in range(8)) + '\n'
            for _ in range(65000):
                f.write(line)
        convert(work, os.path.join(work, 'large.csv'), 'xls:MS Excel 97')
        with open(os.path.join(work, 'large.xls'), 'rb') as src, \
                lzma.open(os.path.join(HERE, 'large.xls.xz'), 'wb',
                          preset=9 | lzma.PRESET_EXTREME) as dst:
            shutil.copyfileobj(src, dst)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
