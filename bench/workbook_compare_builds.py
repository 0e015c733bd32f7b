#!/usr/bin/python3
"""Old build against new: every cell, formula text and recalculated result
(`dump`) and every resaved .xlsx part and .xls stream (`resave`) of each
workbook, from two builds' bench_WorkbookCostTasks (a change that should only
change the cost keeps them all). A difference counts only where two runs of
the old program agree; parts that carry the save time are run again old and
new back to back until they agree, and what stays is listed as unresolved
with whether two old runs differ there too.

  JOBS=3 taskset -c 2-7 /usr/bin/python3 bench/workbook_compare_builds.py \
      OLD/bench/bench_WorkbookCostTasks NEW/bench/bench_WorkbookCostTasks OUTDIR \
      tests/data/**/*.xls* $DVX_COST_BENCH_DIR/*.xls*
"""
import hashlib, os, shutil, subprocess, sys, zipfile
from concurrent.futures import ThreadPoolExecutor

if len(sys.argv) < 5:
    print(__doc__)
    sys.exit(2)
old, new, outdir = sys.argv[1:4]
files = sys.argv[4:]


def run(tasks, task, src, tag):
    d = os.path.join(outdir, tag, hashlib.md5(src.encode()).hexdigest()[:10])
    os.makedirs(d, exist_ok=True)
    f = os.path.join(d, os.path.basename(src))
    if not os.path.exists(f):
        shutil.copy(src, f)
    p = subprocess.run([tasks, task, f], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=900)
    res = {'rc': p.returncode, 'err': p.stderr.decode(errors='replace')[-300:]}
    if task == 'dump':
        res['dump'] = hashlib.md5(p.stdout).hexdigest()
        res['lines'] = p.stdout.count(b'\n')
        with open(f + '.dump.txt', 'wb') as o:
            o.write(p.stdout)
    else:
        for ext in ('.resaved.xlsx', '.resaved.xls'):
            out = f + ext
            if not os.path.exists(out):
                res[ext] = None
            elif ext == '.resaved.xlsx':
                try:
                    with zipfile.ZipFile(out) as z:
                        res[ext] = {n: hashlib.md5(z.read(n)).hexdigest() for n in z.namelist()}
                except zipfile.BadZipFile:
                    res[ext] = 'badzip'
            else:
                import olefile
                try:
                    with olefile.OleFileIO(out) as o:
                        res[ext] = {'/'.join(n): hashlib.md5(o.openstream(n).read()).hexdigest()
                                    for n in o.listdir()}
                except Exception:
                    with open(out, 'rb') as b:
                        res[ext] = hashlib.md5(b.read()).hexdigest()
    return res


def check(src):
    lines = []
    for task in ('dump', 'resave'):
        a = run(old, task, src, 'old1')
        b = run(new, task, src, 'new')
        if a == b:
            continue
        a2 = run(old, task, src, 'old2')
        keys = set(a) | set(b)
        diff = [k for k in keys if a.get(k) != b.get(k) and k != 'err']
        flaky = [k for k in diff if a.get(k) != a2.get(k)]
        real = [k for k in diff if k not in flaky]
        for ext in ('.resaved.xlsx', '.resaved.xls'):
          if isinstance(a.get(ext), dict) and isinstance(b.get(ext), dict):
            pa, pb, pa2 = a[ext], b[ext], a2.get(ext) or {}
            parts = sorted(n for n in set(pa) | set(pb) if pa.get(n) != pb.get(n))
            flaky_parts = [n for n in parts if pa.get(n) != pa2.get(n)]
            if ext in real or ext in flaky:
                lines.append('  %s parts differing: %s (old runs differ too: %s)' % (ext, parts, flaky_parts))
                if parts and set(parts) <= set(flaky_parts):
                    real = [k for k in real if k != ext]
                    if ext not in flaky:
                        flaky.append(ext)
        # Parts that carry the save time: old and new run back to back,
        # a few times, until they agree (or the difference stays).
        for attempt in range(4):
            if not flaky:
                break
            x = run(old, task, src, 'oldr%d' % attempt)
            y = run(new, task, src, 'newr%d' % attempt)
            flaky = [k for k in flaky if x.get(k) != y.get(k)]
        if flaky:
            x = run(old, task, src, 'oldq')
            y = run(old, task, src, 'oldq2')
            lines.append('  unresolved %s: old runs back to back differ too: %s' % (flaky, [k for k in flaky if x.get(k) != y.get(k)]))
        if real:
            lines.append('DIFF %s %s: %s (rc %s/%s) %s' % (task, src, real, a['rc'], b['rc'], b['err'][-120:]))
        if flaky:
            lines.append('old-varies %s %s: %s' % (task, src, flaky))
    return src, lines


with ThreadPoolExecutor(int(os.environ.get('JOBS', '3'))) as ex:
    total = 0
    bad = 0
    for src, lines in ex.map(check, files):
        total += 1
        for l in lines:
            print(l, flush=True)
            if l.startswith('DIFF'):
                bad += 1
    print('files %d, real differences %d' % (total, bad))
