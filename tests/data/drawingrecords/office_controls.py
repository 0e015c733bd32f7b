# Has LibreOffice (headless, with a profile of its own) convert an .xls to
# .ods and prints the form controls of its content, one line per control in
# document order: "KIND LINKED-CELL SOURCE-RANGE" (a "-" for what the
# control has none of), the cell addresses as LibreOffice writes them.
#
#   office_controls.py book.xls
import os, shutil, subprocess, sys, tempfile, zipfile
import xml.etree.ElementTree as ET

FORM = 'urn:oasis:names:tc:opendocument:xmlns:form:1.0'
KINDS = ('checkbox', 'radio', 'listbox', 'combobox', 'button', 'frame', 'fixedtext', 'value-range')

source = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp()
try:
    subprocess.run(['soffice', '--headless', '--norestore', '--invisible',
                    '-env:UserInstallation=file://' + work + '/profile',
                    '--convert-to', 'ods', '--outdir', work, source],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=600)
    name = os.path.splitext(os.path.basename(source))[0] + '.ods'
    with zipfile.ZipFile(os.path.join(work, name)) as ods:
        root = ET.fromstring(ods.read('content.xml'))
    for element in root.iter():
        kind = element.tag.split('}')[-1]
        if not element.tag.startswith('{' + FORM + '}') or kind not in KINDS:
            continue
        linked = element.get('{%s}linked-cell' % FORM, '-')
        source_range = element.get('{%s}source-cell-range' % FORM, '-')
        print(kind, linked, source_range)
finally:
    shutil.rmtree(work, ignore_errors=True)
