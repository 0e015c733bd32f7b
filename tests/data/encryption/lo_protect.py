"""Runs inside a headless LibreOffice over UNO (a named pipe, no network): makes a
workbook of known values and saves it with or without a password.

    /usr/bin/python3 lo_protect.py OUT_DIR
"""

import os
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue

PIPE = 'dravix_encryption_%d' % os.getpid()


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def values():
    """The cells every fixture holds: (row, column, value)."""
    out = [(0, 0, 'Dravix'), (0, 1, 42.5), (1, 0, 'encrypted'), (1, 1, -7)]
    for r in range(2, 402):
        out.append((r, 0, 'row %d %s' % (r, 'abcdefghij' * (r % 7))))
        out.append((r, 1, r * 1.25))
    return out


def connect(profile):
    proc = subprocess.Popen(
        ['soffice', '-env:UserInstallation=file://' + profile, '--headless', '--norestore',
         '--nologo', '--accept=pipe,name=%s;urp;' % PIPE],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
    for _ in range(120):
        try:
            ctx = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % PIPE)
            return proc, ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', ctx)
        except Exception:
            time.sleep(0.5)
    proc.kill()
    raise RuntimeError('LibreOffice did not start')


def new_document(desktop):
    doc = desktop.loadComponentFromURL('private:factory/scalc', '_blank', 0, (prop('Hidden', True),))
    sheet = doc.Sheets.getByIndex(0)
    for r, c, v in values():
        cell = sheet.getCellByPosition(c, r)
        if isinstance(v, str):
            cell.setString(v)
        else:
            cell.setValue(v)
    return doc


def save(desktop, path, filt, password=None, structure=None):
    doc = new_document(desktop)
    if structure:
        doc.protect(structure)
    args = [prop('FilterName', filt), prop('Overwrite', True)]
    if password:
        args.append(prop('Password', password))
    doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(path)), tuple(args))
    doc.close(True)


def main(out):
    profile = tempfile.mkdtemp()
    proc, desktop = connect(profile)
    try:
        save(desktop, os.path.join(out, 'lo_plain.xls'), 'MS Excel 97')
        save(desktop, os.path.join(out, 'lo_password.xls'), 'MS Excel 97', password='Dravix-43')
        save(desktop, os.path.join(out, 'lo_structure.xls'), 'MS Excel 97', structure='struct')
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        proc.wait(timeout=60)


if __name__ == '__main__':
    main(sys.argv[1])
