#!/usr/bin/python3
"""The workbook cost figures, each against its reference, side by side.

Whole processes are run alternated (ours, then the reference) PAIRS times
for each work; the figure is the median of the pair ratios of the tasks' own
times (bench_WorkbookCostTasks prints its time with the process start-up
left out; a reference program is timed whole). Peak resident sizes are the
largest of each side's runs. Run it pinned, at a quiet moment:

  taskset -c 7 /usr/bin/python3 bench/workbook_cost_pairs.py BUILD_DIR [--pairs N] [--only NAME,...]

Works (files made once into $DVX_COST_BENCH_DIR or /tmp/dzv_cost_bench):
  xlsx-open    .xlsx of 10^6 cells (python3-xlsxwriter) opened and every cell
               read, against `unzip -p` of its sheet part
  xlsx-sst     the same cells with their texts in the shared string table
  xls-xlwt     .xls of 655,360 cells (xlwt) loaded and every cell read,
               against FreeXL reading every cell
  xls-lo       .xls of 10^6 cells (LibreOffice) the same
  recalc       open + full recalculation of 10^5 formulas, against
               LibreOffice headless load + calculateAll() in one running office
  memory       resident growth per formula cell of opening 1.25M formula
               cells, against LibreOffice's growth for the same file
  write        10^6 cells written as .xlsx, against libxlsxwriter in
               constant-memory mode
  rules        .xlsx of 10^3 to 4x10^4 one-cell data validations (each its
               own definition, and one definition over every other cell),
               and of 10^4 and 4x10^4 conditional formats, hyperlinks and
               comments, opened: the time per rule (the open of the same
               sheet without them taken off), against the time per rule
               at the smallest count

With --ref OTHER_BUILD every work also runs OTHER_BUILD's programs,
alternated with ours, and prints ours against theirs (`vs ref`).
"""
import os, re, resource, shutil, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'data'))

TABLE = 1000


def bench_dir():
    d = os.environ.get('DVX_COST_BENCH_DIR', os.path.join(tempfile.gettempdir(), 'dzv_cost_bench'))
    os.makedirs(d, exist_ok=True)
    return d


def make_cells_xlsx(path, rows, cols, shared_strings=False):
    """Half numbers, half texts from 1,000 different ones; constant-memory mode
    writes the texts inline, the ordinary mode into the shared string table."""
    import xlsxwriter
    book = xlsxwriter.Workbook(path, {'constant_memory': not shared_strings})
    sheet = book.add_worksheet('Data')
    for r in range(rows):
        for c in range(cols):
            if c % 2:
                sheet.write_string(r, c, 'item %d' % ((r * 7 + c) % 1000))
            else:
                sheet.write_number(r, c, r * 31 + c + 0.5)
    book.close()


def formula_rows(sheet, rows):
    """Eight formula cells a row: a SUM chain, a windowed SUM, an exact
    VLOOKUP and an INDEX/MATCH into the 1,000-row table F:G, an IF, a SUMIF,
    LEN/UPPER and CONCATENATE/LEFT; A a number, H a lookup key, L a text."""
    for i in range(1, rows + 1):
        r = i - 1
        sheet.write_number(r, 0, (i * 37 % 1000) / 10.0)
        sheet.write_formula(r, 1, '=SUM(A1)' if i == 1 else '=SUM(A%d,B%d)' % (i, i - 1))
        sheet.write_formula(r, 2, '=SUM(A%d:A%d)' % (max(1, i - 49), i))
        sheet.write_formula(r, 3, '=VLOOKUP(H%d,$F$1:$G$%d,2,FALSE)' % (i, TABLE))
        sheet.write_formula(r, 4, '=INDEX($G$1:$G$%d,MATCH(H%d,$F$1:$F$%d,0))' % (TABLE, i, TABLE))
        if i <= TABLE:
            sheet.write_number(r, 5, i * 3)
            sheet.write_number(r, 6, i * 13 % 100)
        sheet.write_number(r, 7, 3 * (1 + (i * 7919) % TABLE))
        sheet.write_formula(r, 8, '=IF(B%d>A%d*2,B%d-A%d,A%d)' % (i, i, i, i, i))
        sheet.write_formula(r, 9, '=SUMIF($G$1:$G$100,">"&G%d)' % (1 + i % 100))
        sheet.write_string(r, 11, 'word%d text' % (i % 97))
        sheet.write_formula(r, 12, '=LEN(UPPER(L%d))' % i)
        sheet.write_formula(r, 13, '=CONCATENATE(LEFT(L%d,4),"-",A%d)' % (i, i))


def make_formulas_xlsx(path, rows):
    import xlsxwriter
    book = xlsxwriter.Workbook(path, {'constant_memory': True})
    formula_rows(book.add_worksheet('Calc'), rows)
    book.close()


def soffice_convert(src, fmt, outdir):
    work = tempfile.mkdtemp()
    try:
        subprocess.run(['soffice', '-env:UserInstallation=file://' + work + '/profile', '--headless',
                        '--convert-to', fmt, '--outdir', outdir, src], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def files():
    d = bench_dir()
    f = {k: os.path.join(d, v) for k, v in {
        'xlsx': 'cells_1m.xlsx', 'xlsx_sst': 'cells_1m_sst.xlsx', 'xlwt': 'cells_xlwt.xls', 'lo_src': 'cells_lo_1m.xlsx', 'lo': 'cells_lo_1m.xls',
        'formulas': 'formulas_100k.xlsx', 'formulas_big': 'formulas_1250k.xlsx'}.items()}
    if not os.path.exists(f['xlsx']):
        make_cells_xlsx(f['xlsx'], 100000, 10)
    if not os.path.exists(f['xlsx_sst']):
        make_cells_xlsx(f['xlsx_sst'], 100000, 10, shared_strings=True)
    if not os.path.exists(f['xlwt']):
        subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'make_workbook_load_bench.py'), f['xlwt'], '65536', '10'],
                       check=True)
    if not os.path.exists(f['lo']):
        make_cells_xlsx(f['lo_src'], 62500, 16)
        soffice_convert(f['lo_src'], 'xls', d)
    if not os.path.exists(f['formulas']):
        make_formulas_xlsx(f['formulas'], 12500)
    if not os.path.exists(f['formulas_big']):
        make_formulas_xlsx(f['formulas_big'], 156250)
    return f


RULE_COUNTS = (1000, 2500, 10000, 20000, 40000)
OTHER_COUNTS = (10000, 40000)


def make_rules_xlsx(path, kind, count):
    """count one-cell items of kind down column B; every row has a number in A."""
    import xlsxwriter
    book = xlsxwriter.Workbook(path)
    sheet = book.add_worksheet('Rules')
    red = book.add_format({'font_color': '#9C0006'})
    rows = 2 * count if kind == 'dv-equal' else count
    for r in range(rows):
        sheet.write_number(r, 0, r)
    for i in range(count):
        if kind == 'dv':
            sheet.data_validation(i, 1, i, 1, {'validate': 'integer', 'criteria': 'between',
                                               'minimum': 0, 'maximum': i + 1})
        elif kind == 'dv-equal':
            sheet.data_validation(2 * i, 1, 2 * i, 1, {'validate': 'integer', 'criteria': 'between',
                                                       'minimum': 0, 'maximum': 100})
        elif kind == 'cf':
            sheet.conditional_format(i, 1, i, 1, {'type': 'cell', 'criteria': '>', 'value': i, 'format': red})
        elif kind == 'link':
            sheet.write_url(i, 1, 'https://example.com/%d' % i, string='link %d' % i)
        elif kind == 'comment':
            sheet.write_comment(i, 1, 'note %d' % i)
        # 'plain': the numbers alone
    book.close()


def rule_files():
    d = bench_dir()
    out = {}
    works = [('dv', n) for n in RULE_COUNTS] + [('dv-equal', n) for n in RULE_COUNTS] + \
            [(k, n) for k in ('cf', 'link', 'comment') for n in OTHER_COUNTS]
    for kind, n in works:
        path = os.path.join(d, 'rules_%s_%d.xlsx' % (kind, n))
        if not os.path.exists(path):
            make_rules_xlsx(path, kind, n)
        out[(kind, n)] = path
    return out, works


def run(argv, env=None):
    """(seconds, peak KiB, stdout) of a whole process; seconds is the task's own
    figure where it prints one, else the wall time."""
    t0 = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = p.stdout.read().decode()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError('%s failed (%d)' % (' '.join(argv), p.returncode))
    m = re.search(r'^seconds ([0-9.]+)$', out, re.M)
    return (float(m.group(1)) if m else wall), usage.ru_maxrss, out


def field(out, name):
    m = re.search(r'^%s (\S+)$' % name, out, re.M)
    return m.group(1) if m else None


def report(name, ours, theirs, peak_ours, peak_theirs, note=''):
    ratios = [a / b for a, b in zip(ours, theirs)]
    print('%-10s %6.2fx  ours %8.3f s  ref %8.3f s  (medians of %d pairs; ratios %s)  peak ours %.0f MiB ref %s%s'
          % (name, statistics.median(ratios), statistics.median(ours), statistics.median(theirs), len(ratios),
             ' '.join('%.2f' % r for r in ratios), peak_ours / 1024.0,
             '%.0f MiB' % (peak_theirs / 1024.0) if peak_theirs else '-', note), flush=True)


def pair_processes(name, ours_argv, ref_argv, pairs, old_argv=None):
    """With old_argv (the same work from another build) also ours against it."""
    ours, theirs, old, po, pt, info = [], [], [], 0, 0, ''
    for _ in range(pairs):
        s, peak, out = run(ours_argv)
        ours.append(s); po = max(po, peak)
        info = 'cells %s' % field(out, 'cells') if field(out, 'cells') else ''
        s, peak, out = run(ref_argv)
        theirs.append(s); pt = max(pt, peak)
        if old_argv:
            old.append(run(old_argv)[0])
    report(name, ours, theirs, po, pt, '  ' + info if info else '')
    if old_argv:
        report('  vs ref', ours, old, po, 0, '  (this build against the reference build)')


def rules_pairs(tasks, ref_tasks, pairs):
    """Open time per item over the same sheet's without the items (the two
    alternated, the median of the differences); with a reference build each
    figure also against that build's, alternated."""
    paths, works = rule_files()
    first = {}
    for kind, n in works:
        rows = 2 * n if kind == 'dv-equal' else n
        plain = os.path.join(bench_dir(), 'rules_plain_%d.xlsx' % rows)
        if not os.path.exists(plain):
            make_rules_xlsx(plain, 'plain', rows)
        ours, extra, theirs = [], [], []
        for _ in range(pairs):
            t = run([tasks, 'open', paths[(kind, n)]])[0]
            ours.append(t)
            extra.append(t - run([tasks, 'open', plain])[0])
            if ref_tasks:
                theirs.append(run([ref_tasks, 'open', paths[(kind, n)]])[0])
        per = statistics.median(extra) / n * 1e6
        base = first.setdefault(kind, per)
        note = ''
        if ref_tasks:
            ratios = [a / b for a, b in zip(ours, theirs)]
            note = '  vs ref %.2fx (ref %.3f s; ratios %s)' % (statistics.median(ratios), statistics.median(theirs),
                                                             ' '.join('%.2f' % r for r in ratios))
        print('%-10s %6d  %5.2fx of the first  %7.2f us per item  open %7.3f s  (medians of %d)%s'
              % (kind, n, per / base, per, statistics.median(ours), pairs, note), flush=True)


def find_soffice_bin(pid):
    """The soffice.bin under the process pid (the soffice script execs or starts it)."""
    for _ in range(50):
        for entry in os.listdir('/proc'):
            if not entry.isdigit():
                continue
            try:
                with open('/proc/%s/stat' % entry) as f:
                    stat = f.read()
                with open('/proc/%s/comm' % entry) as f:
                    comm = f.read().strip()
            except OSError:
                continue
            ppid = int(stat.rsplit(')', 1)[1].split()[1])
            if comm == 'soffice.bin' and (ppid == pid or int(entry) == pid):
                return int(entry)
        time.sleep(0.1)
    return pid


def resident_kib(pid, key='VmRSS'):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith(key + ':'):
                return int(line.split()[1])
    return 0


def recalc_pairs(tasks, path, pairs, name='recalc'):
    from headless_office import Office
    ours, ours_calc, theirs, theirs_calc, po, pt = [], [], [], [], 0, 0
    with Office('dzvcost', attempts=1500) as office:
        soffice = find_soffice_bin(office.process.pid)
        doc = office.load(path)  # warm: the office's first load pays its own start
        doc.close(True)
        for _ in range(pairs):
            s, peak, out = run([tasks, 'recalc', path])
            ours.append(s); ours_calc.append(float(field(out, 'recalc'))); po = max(po, peak)
            t0 = time.perf_counter()
            doc = office.load(path)
            t1 = time.perf_counter()
            doc.calculateAll()
            t2 = time.perf_counter()
            doc.close(True)
            theirs.append(t2 - t0); theirs_calc.append(t2 - t1)
            pt = max(pt, resident_kib(soffice, 'VmHWM'))
    report(name, ours, theirs, po, pt)
    report('  alone', ours_calc, theirs_calc, po, pt, '  (recalculation alone)')


def memory_pairs(tasks, path, pairs, name='memory'):
    """Each LibreOffice figure from an office of its own: started, warmed with
    a one-cell workbook (Calc's code loaded), then the file loaded."""
    from headless_office import Office
    import xlsxwriter
    tiny = os.path.join(bench_dir(), 'one_cell.xlsx')
    if not os.path.exists(tiny):
        book = xlsxwriter.Workbook(tiny)
        book.add_worksheet().write_formula(0, 0, '=1+1')
        book.close()
    ours, theirs, po, pt = [], [], 0, 0
    for _ in range(pairs):
        _, peak, out = run([tasks, 'memory', path])
        cells = int(field(out, 'cells'))
        ours.append(int(field(out, 'growth_kib')) * 1024.0 / cells); po = max(po, peak)
        with Office('dzvcostmem', attempts=1500) as office:
            soffice = find_soffice_bin(office.process.pid)
            office.load(tiny).close(True)
            time.sleep(1)
            before = resident_kib(soffice)
            doc = office.load(path)
            time.sleep(1)
            after = resident_kib(soffice)
            pt = max(pt, resident_kib(soffice, 'VmHWM'))
            doc.close(True)
        theirs.append((after - before) * 1024.0 / cells)
    ratios = [a / b for a, b in zip(ours, theirs)]
    print('%-10s %6.2fx  ours %6.0f B/cell  LibreOffice %6.0f B/cell  (medians of %d pairs; ratios %s)  '
          'peak ours %.0f MiB ref %.0f MiB'
          % (name, statistics.median(ratios), statistics.median(ours), statistics.median(theirs), len(ratios),
             ' '.join('%.2f' % r for r in ratios), po / 1024.0, pt / 1024.0), flush=True)


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    build = os.path.abspath(args[0])
    pairs, only, ref = 5, None, None
    if '--pairs' in args:
        pairs = int(args[args.index('--pairs') + 1])
    if '--only' in args:
        only = set(args[args.index('--only') + 1].split(','))
    if '--ref' in args:
        ref = os.path.join(os.path.abspath(args[args.index('--ref') + 1]), 'bench', 'bench_WorkbookCostTasks')
    tasks = os.path.join(build, 'bench', 'bench_WorkbookCostTasks')
    lxw = os.path.join(build, 'bench', 'xlsxwriter_cells')
    want = lambda n: only is None or n in only
    old = lambda argv: [ref] + argv[1:] if ref else None
    if want('rules'):
        rules_pairs(tasks, ref, pairs)
    if only is not None and only <= {'rules'}:
        return 0
    f = files()
    if want('xlsx-open'):
        argv = [tasks, 'open', f['xlsx']]
        pair_processes('xlsx-open', argv,
                       ['sh', '-c', "unzip -p '%s' xl/worksheets/sheet1.xml > /dev/null" % f['xlsx']], pairs,
                       old(argv))
    if want('xlsx-sst'):
        argv = [tasks, 'open', f['xlsx_sst']]
        pair_processes('xlsx-sst', argv,
                       ['sh', '-c', "unzip -p '%s' xl/worksheets/sheet1.xml > /dev/null" % f['xlsx_sst']], pairs,
                       old(argv))
    if want('xls-xlwt'):
        argv = [tasks, 'open', f['xlwt']]
        pair_processes('xls-xlwt', argv, [tasks, 'freexl', f['xlwt']], pairs, old(argv))
    if want('xls-lo'):
        argv = [tasks, 'open', f['lo']]
        pair_processes('xls-lo', argv, [tasks, 'freexl', f['lo']], pairs, old(argv))
    if want('recalc'):
        recalc_pairs(tasks, f['formulas'], pairs)
        if ref:
            recalc_pairs(ref, f['formulas'], pairs, 'recalc ref')
    if want('memory'):
        memory_pairs(tasks, f['formulas_big'], pairs)
        if ref:
            memory_pairs(ref, f['formulas_big'], pairs, 'memory ref')
    if want('write'):
        out = os.path.join(bench_dir(), 'written.xlsx')
        ref_out = os.path.join(bench_dir(), 'written_lxw.xlsx')
        argv = [tasks, 'write', out]
        pair_processes('write', argv, [lxw, '--constant-memory', ref_out], pairs, old(argv))
    return 0


if __name__ == '__main__':
    sys.exit(main())
