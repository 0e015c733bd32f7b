#!/usr/bin/python3
"""Makes controls.xls: a workbook with form controls, built through
LibreOffice's UNO interface and saved by LibreOffice as .xls.

Sheet1 holds a check box linked to C1, two option buttons linked to C2 and
C3, a list box filled from E1:E3 (texts "red", "green", "blue") and linked
to C4, and a scroll bar from 0 to 10 linked to C5.

Run by hand (tests never run LibreOffice):  /usr/bin/python3 make_controls.py
(LibreOffice and python3-uno come from `scripts/install-deps --fixtures`.)
LibreOffice is started on a pipe of its own and stopped at the end.
"""

import os
import shutil
import subprocess
import tempfile
import time

import uno
from com.sun.star.awt import Point, Size
from com.sun.star.beans import NamedValue, PropertyValue
from com.sun.star.table import CellAddress, CellRangeAddress

HERE = os.path.dirname(os.path.abspath(__file__))
PIPE = 'dravix_make_controls'


def connect(work):
    office = subprocess.Popen(['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'),
                               '--headless', '--norestore', '--invisible',
                               '--accept=pipe,name=%s;urp;' % PIPE],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
    for _ in range(120):
        try:
            ctx = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % PIPE)
            return office, ctx
        except Exception:  # noqa: BLE001 - the office is still starting
            time.sleep(0.5)
    office.kill()
    raise RuntimeError('LibreOffice did not start')


def add_control(doc, sheet, kind, name, x, y, width, height, props):
    shape = doc.createInstance('com.sun.star.drawing.ControlShape')
    shape.Position = Point(x, y)
    shape.Size = Size(width, height)
    model = doc.createInstance('com.sun.star.form.component.' + kind)
    model.Name = name
    for key, value in props.items():
        setattr(model, key, value)
    shape.Control = model
    sheet.DrawPage.add(shape)
    return model


def bind_cell(doc, model, col, row):
    binding = doc.createInstanceWithArguments(
        'com.sun.star.table.CellValueBinding', (NamedValue('BoundCell', CellAddress(0, col, row)),))
    model.setValueBinding(binding)


def build(ctx, target):
    desktop = ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', ctx)
    hidden = PropertyValue('Hidden', 0, True, 0)
    doc = desktop.loadComponentFromURL('private:factory/scalc', '_blank', 0, (hidden,))
    sheet = doc.Sheets.getByIndex(0)
    for row, text in enumerate(('red', 'green', 'blue')):
        sheet.getCellByPosition(4, row).String = text
    check = add_control(doc, sheet, 'CheckBox', 'Check', 6000, 200, 3000, 600, {'Label': 'Check'})
    bind_cell(doc, check, 2, 0)
    one = add_control(doc, sheet, 'RadioButton', 'One', 6000, 1200, 3000, 600, {'Label': 'One'})
    bind_cell(doc, one, 2, 1)
    two = add_control(doc, sheet, 'RadioButton', 'Two', 6000, 2200, 3000, 600, {'Label': 'Two'})
    bind_cell(doc, two, 2, 2)
    lst = add_control(doc, sheet, 'ListBox', 'Colours', 10000, 200, 3000, 2500, {})
    source = doc.createInstanceWithArguments(
        'com.sun.star.table.CellRangeListSource',
        (NamedValue('CellRange', CellRangeAddress(0, 4, 0, 4, 2)),))
    lst.setListEntrySource(source)
    bind_cell(doc, lst, 2, 3)
    scroll = add_control(doc, sheet, 'ScrollBar', 'Scroll', 6000, 3400, 5000, 600,
                         {'ScrollValueMin': 0, 'ScrollValueMax': 10, 'LineIncrement': 1, 'BlockIncrement': 2})
    bind_cell(doc, scroll, 2, 4)
    doc.storeToURL(uno.systemPathToFileUrl(target), (PropertyValue('FilterName', 0, 'MS Excel 97', 0),))
    doc.close(True)


def main():
    work = tempfile.mkdtemp()
    office = None
    try:
        office, ctx = connect(work)
        build(ctx, os.path.join(work, 'controls.xls'))
        shutil.copy(os.path.join(work, 'controls.xls'), os.path.join(HERE, 'controls.xls'))
    finally:
        if office is not None:
            office.terminate()
            try:
                office.wait(timeout=60)
            except subprocess.TimeoutExpired:
                office.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
