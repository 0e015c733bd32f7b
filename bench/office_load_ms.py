#!/usr/bin/python3
"""How long LibreOffice takes to load a document, without its start-up: one
headless office with a profile of its own, reached over a named pipe (no
network), loads a one-line RTF and then FILE, each ROUNDS times, hidden, and
closes each again. Prints the fastest load of FILE less the fastest load of
the one-line file, in ms (what a document costs beyond the least one does).

    office_load_ms.py FILE [ROUNDS]

Exits 2 when soffice or its Python bridge is missing."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
except ImportError:
    print('the Python bridge of LibreOffice (python3-uno) is not installed', file=sys.stderr)
    sys.exit(2)


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def load_ms(desktop, path):
    url = uno.systemPathToFileUrl(os.path.abspath(path))
    start = time.perf_counter()
    doc = desktop.loadComponentFromURL(url, '_blank', 0, (prop('Hidden', True), prop('ReadOnly', True)))
    ms = (time.perf_counter() - start) * 1000
    if doc is None:
        raise RuntimeError('LibreOffice did not load ' + path)
    doc.close(True)
    return ms


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    soffice = shutil.which('soffice')
    if not soffice:
        print('soffice is not installed', file=sys.stderr)
        sys.exit(2)
    with tempfile.TemporaryDirectory(prefix='dravix_office_load_') as work:
        tiny = os.path.join(work, 'tiny.rtf')
        with open(tiny, 'w') as f:
            f.write('{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 One line.\\par}')
        pipe = 'dravix_office_load_%d' % os.getpid()
        office = subprocess.Popen([soffice, '-env:UserInstallation=file://' + work + '/profile', '--headless',
                                   '--norestore', '--nologo', '--accept=pipe,name=%s;urp;' % pipe],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
                'com.sun.star.bridge.UnoUrlResolver', uno.getComponentContext())
            context = None
            for _ in range(1200):  # at most two minutes for the office to start
                try:
                    context = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
                    break
                except NoConnectException:
                    time.sleep(0.1)
            if context is None:
                raise RuntimeError('LibreOffice did not start')
            desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
            load_ms(desktop, tiny)  # the first load sets up what every later one finds ready
            least = min(load_ms(desktop, tiny) for _ in range(rounds))
            file_ms = min(load_ms(desktop, path) for _ in range(rounds))
            print('%.1f %.1f' % (file_ms - least, least))
            try:
                desktop.terminate()
            except Exception:
                pass  # the bridge goes with the office
        finally:
            try:
                office.wait(timeout=30)
            except subprocess.TimeoutExpired:
                office.kill()
                office.wait()


if __name__ == '__main__':
    main()
