# LibreOffice started headless for the fixture scripts, reached through
# python3-uno over a named pipe, with a profile of its own in a temporary
# folder that goes when the office does.
#
#   with headless_office.Office('tag') as office:
#       doc = office.load(path)
import os, shutil, subprocess, tempfile, time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def do_range_steps(sheet, steps, doc=None):
    """Does steps on a sheet: ('insert_rows' | 'delete_rows' | 'insert_cols' |
    'delete_cols', first, count) with 0-based indexes, or ('move' | 'copy',
    (top, left, bottom, right), (row, col)), or ('insert_copy_rows' |
    'insert_copy_cols', (top, left, bottom, right), (row, col)): the block is
    copied as it stands, rows (columns) are inserted at row (col), and the
    copy is pasted there (these need the document, doc)."""
    for step in steps:
        kind = step[0]
        if kind == 'insert_rows':
            sheet.Rows.insertByIndex(step[1], step[2])
        elif kind == 'delete_rows':
            sheet.Rows.removeByIndex(step[1], step[2])
        elif kind == 'insert_cols':
            sheet.Columns.insertByIndex(step[1], step[2])
        elif kind == 'delete_cols':
            sheet.Columns.removeByIndex(step[1], step[2])
        elif kind == 'move':
            (top, left, bottom, right), (row, col) = step[1], step[2]
            source = sheet.getCellRangeByPosition(left, top, right, bottom).RangeAddress
            dest = sheet.getCellByPosition(col, row).CellAddress
            sheet.moveRange(dest, source)
        elif kind == 'copy':
            (top, left, bottom, right), (row, col) = step[1], step[2]
            source = sheet.getCellRangeByPosition(left, top, right, bottom).RangeAddress
            sheet.copyRange(sheet.getCellByPosition(col, row).CellAddress, source)
        elif kind in ('insert_copy_rows', 'insert_copy_cols'):
            (top, left, bottom, right), (row, col) = step[1], step[2]
            controller = doc.getCurrentController()
            controller.select(sheet.getCellRangeByPosition(left, top, right, bottom))
            copied = controller.getTransferable()
            if kind == 'insert_copy_rows':
                sheet.Rows.insertByIndex(row, bottom - top + 1)
            else:
                sheet.Columns.insertByIndex(col, right - left + 1)
            controller.select(sheet.getCellByPosition(col, row))
            controller.insertTransferable(copied)


class Office:
    """A headless LibreOffice of its own; `desktop` once entered."""

    def __init__(self, tag, attempts=150):
        self.tag = tag
        self.attempts = attempts
        self.work = None
        self.process = None
        self.desktop = None

    def __enter__(self):
        self.work = tempfile.mkdtemp()
        pipe = '%s%d' % (self.tag, os.getpid())
        self.process = subprocess.Popen(['soffice', '--headless', '--norestore', '--invisible',
                                         '-env:UserInstallation=file://' + self.work + '/profile',
                                         '--accept=pipe,name=%s;urp;' % pipe],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            context = self._connect(pipe)
            self.desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _connect(self, pipe):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
        for _ in range(self.attempts):
            try:
                return resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
            except Exception:
                time.sleep(0.2)
        raise RuntimeError('LibreOffice did not start')

    def load(self, path):
        """The document at path, opened hidden."""
        return self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), '_blank', 0,
                                                 (prop('Hidden', True),))

    def __exit__(self, *exc):
        if self.desktop is not None:
            try:
                self.desktop.terminate()
            except Exception:
                pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.terminate()
            self.process.wait(timeout=10)
        shutil.rmtree(self.work, ignore_errors=True)
        return False
