# LibreOffice (headless, en-US) recalculates a workbook and writes the raw
# values of each sheet as CSV; the fixture scripts read them from here.
import csv, os, shutil, subprocess, tempfile


def recalculate(xlsx, sheets):
    """The rows of each named sheet after recalculation, as lists of texts."""
    out = tempfile.mkdtemp()
    try:
        env = dict(os.environ, LANG='en_US.UTF-8', LC_ALL='en_US.UTF-8', HOME=out)
        # Raw values (not as shown), every sheet to its own file.
        subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(out, 'profile'), '--headless', '--norestore', '--convert-to',
                        'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,false,false,false,-1',
                        '--outdir', out, xlsx],
                       check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stem = os.path.splitext(os.path.basename(xlsx))[0]
        rows = {}
        for name in sheets:
            with open(os.path.join(out, '%s-%s.csv' % (stem, name)), encoding='utf-8') as f:
                rows[name] = list(csv.reader(f))
        return rows
    finally:
        shutil.rmtree(out, ignore_errors=True)
