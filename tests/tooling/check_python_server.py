# python3 as the test programs call it (tests/support/python): with a pool
# named, a script run through the server prints, reads and exits as the real
# python3 does, in the caller's folder and environment; other command lines
# and runs without a pool reach the real python3. The server's workers run
# many scripts each: what one script changes, the next does not see.
import os, subprocess, sys, tempfile, unittest

CLIENT = sys.argv.pop(1) if len(sys.argv) > 1 else None
PYTHON = '/usr/bin/python3'

SCRIPT = r'''
import os, subprocess, sys
print("argv", sys.argv[1:])
print("name", __name__, os.path.basename(__file__))
print("folder", os.path.basename(os.getcwd()))
print("variable", os.environ.get("DVX_CHECK_VARIABLE"))
print("stdin", sys.stdin.read().strip())
print("path0", os.path.basename(sys.path[0]))
print("child", subprocess.run([sys.executable, "-c", "raise SystemExit(5)"]).returncode)
print("to stderr", file=sys.stderr)
sys.exit(int(sys.argv[1]))
'''

FAILING = '''import json
def fail(x):
    return json.loads(x)
fail("{")
'''


# Changes all it can to the interpreter it runs in, and imports a module of
# its own from beside it.
LEAKY = r'''
import builtins, decimal, importlib, io, locale, logging, os, random, signal, sys, tempfile, warnings, weakref
import openpyxl.reader.excel
helper = importlib.import_module("helper")  # written beside the script by the test
print("helper", helper.VALUE)
openpyxl.reader.excel.find_images = None
tempfile.tempdir = "/nowhere"
class Kept:
    pass
kept = Kept()
weakref.finalize(kept, print, "finalized at exit")
sys.path.insert(0, "/nowhere")
sys.argv.append("more")
decimal.getcontext().prec = 5
warnings.simplefilter("error")
logging.basicConfig(level=logging.DEBUG)
signal.signal(signal.SIGTERM, lambda *_: None)
signal.signal(signal.SIGPIPE, signal.SIG_IGN)
sys.setrecursionlimit(321)
os.umask(0o077)
os.environ["DVX_LEFT_BEHIND"] = "1"
os.chdir("/")
builtins.left_behind = True
locale.setlocale(locale.LC_NUMERIC, "C")
random.seed(1)
sys.excepthook = None
sys.stdout.flush()
sys.stdout = io.TextIOWrapper(sys.stdout.buffer, encoding="latin-1")
print("latin-1 out")
sys.stdout.flush()
'''

# Shows what LEAKY changed, as a new interpreter has it.
PROBE = r'''
import builtins, decimal, importlib, logging, os, random, signal, sys, tempfile, warnings, weakref
import openpyxl.reader.excel
helper = importlib.import_module("helper")  # written beside the script by the test
print("helper", helper.VALUE)
print("patched", openpyxl.reader.excel.find_images is None, "temporary folder", tempfile.gettempdir())
class Gone:
    pass
gone = Gone()
weakref.finalize(gone, print, "finalized")
del gone
print("path", "/nowhere" in sys.path, "argv", sys.argv[1:])
print("precision", decimal.getcontext().prec)
warnings.warn("only a warning")
print("log level", logging.getLogger().level, len(logging.getLogger().handlers))
print("signals", signal.getsignal(signal.SIGTERM) is signal.SIG_DFL, signal.getsignal(signal.SIGPIPE) is signal.SIG_IGN)
print("recursion", sys.getrecursionlimit())
mask = os.umask(0); os.umask(mask); print("umask", oct(mask))
print("variable", os.environ.get("DVX_LEFT_BEHIND"), "folder", os.path.basename(os.getcwd()))
print("builtin", hasattr(builtins, "left_behind"), "excepthook", sys.excepthook is sys.__excepthook__)
print("random", random.random() != random.Random(1).random())
print("unicode \u00e9\u20ac")
'''

# A thread that is not a daemon keeps python3 going until it ends.
THREADED = r'''
import threading, time
def late():
    time.sleep(0.3)
    print("from the thread", flush=True)
threading.Thread(target=late).start()
print("main done")
'''


class PythonServer(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='dvx-python-')
        self.pool = os.path.join(self.work, 'pool')
        os.mkdir(self.pool)
        self.folder = os.path.join(self.work, 'here')
        os.mkdir(self.folder)
        for name, text in (('script.py', SCRIPT), ('failing.py', FAILING), ('leaky.py', LEAKY),
                           ('probe.py', PROBE), ('threaded.py', THREADED)):
            with open(os.path.join(self.work, name), 'w') as f:
                f.write(text)

    def tearDown(self):
        for name in os.listdir(self.pool):
            if name.endswith('.pid'):
                with open(os.path.join(self.pool, name)) as f:
                    try:
                        os.kill(int(f.read()), 15)
                    except OSError:
                        pass
        subprocess.run(['rm', '-rf', self.work], check=False)

    def run_both(self, args, stdin=''):
        """(through the server, through the real python3), each (status, stdout, stderr)."""
        results = []
        for program, pool in ((CLIENT, self.pool), (PYTHON, None)):
            env = dict(os.environ, DVX_CHECK_VARIABLE='set here')
            env.pop('DVX_PYTHON_POOL', None)
            if pool:
                env['DVX_PYTHON_POOL'] = pool
            done = subprocess.run([program] + args, input=stdin, capture_output=True, text=True,
                                  cwd=self.folder, env=env, timeout=120)
            results.append((done.returncode, done.stdout, done.stderr))
        return results

    def servers(self):
        return [n for n in os.listdir(self.pool) if n.endswith('.pid')]

    def test_scripts_and_programs_run_as_python3_runs_them(self):
        cases = [
            ([os.path.join(self.work, 'script.py'), '0', 'a b'], 'some input'),
            ([os.path.join(self.work, 'script.py'), '3'], ''),
            ([os.path.join(self.work, 'failing.py')], ''),
            (['-c', 'import sys; print(sys.argv); print(sys.path[0] == "")', 'x'], ''),
            (['-c', 'import openpyxl, sys; sys.stdout.write(openpyxl.Workbook().active.title)'], ''),
            (['-c', 'raise SystemExit("a message")'], ''),
            (['-c', 'print("unicode \u00e9\u20ac")'], ''),
            (['-V'], ''),
        ]
        for args, stdin in cases:
            with self.subTest(args=args):
                ours, real = self.run_both(args, stdin)
                self.assertEqual(ours, real)
        self.assertEqual(len(self.servers()), 1)

    def test_a_script_sees_nothing_of_the_one_before(self):
        # One after the other, the scripts go to the same worker.
        sequence = []
        for program, pool in ((CLIENT, self.pool), (PYTHON, None)):
            outputs = []
            for script, value in (('leaky.py', '1'), ('probe.py', '22'), ('threaded.py', None),
                                  ('probe.py', '333')):
                if value:
                    with open(os.path.join(self.work, 'helper.py'), 'w') as f:
                        f.write('VALUE = %s\n' % value)
                env = dict(os.environ)
                env.pop('DVX_PYTHON_POOL', None)
                if pool:
                    env['DVX_PYTHON_POOL'] = pool
                done = subprocess.run([program, os.path.join(self.work, script)], capture_output=True,
                                      cwd=self.folder, env=env, timeout=120)
                outputs.append((script, done.returncode, done.stdout, done.stderr))
            sequence.append(outputs)
        ours, real = sequence
        self.assertEqual(ours, real)
        self.assertIn(b'helper 22', real[1][2])
        self.assertIn(b'from the thread', real[2][2])
        self.assertEqual(len(self.servers()), 1)

    def test_workers_that_end_are_replaced(self):
        env = dict(os.environ, DVX_PYTHON_POOL=self.pool)
        # More than one worker's share of scripts, each after a script that
        # ends its worker at once.
        for i in range(210):
            args = ['-c', 'import os; os._exit(0)'] if i % 50 == 0 else ['-c', 'print(%d)' % i]
            done = subprocess.run([CLIENT] + args, capture_output=True, text=True, env=env, timeout=120)
            if i % 50:
                self.assertEqual((done.returncode, done.stdout), (0, '%d\n' % i))
        self.assertEqual(len(self.servers()), 1)

    def test_without_a_pool_no_server_starts(self):
        done = subprocess.run([CLIENT, '-c', 'print(1)'], capture_output=True, text=True,
                              env={k: v for k, v in os.environ.items() if k != 'DVX_PYTHON_POOL'})
        self.assertEqual((done.returncode, done.stdout), (0, '1\n'))
        self.assertEqual(self.servers(), [])

    def test_scripts_at_once_each_get_their_own_streams(self):
        env = dict(os.environ, DVX_PYTHON_POOL=self.pool)
        runs = [subprocess.Popen([CLIENT, '-c', 'import sys, time; time.sleep(0.2); print(sys.argv[1]); sys.exit(int(sys.argv[1]))',
                                  str(i)], stdout=subprocess.PIPE, text=True, env=env) for i in range(12)]
        for i, run in enumerate(runs):
            out, _ = run.communicate(timeout=120)
            self.assertEqual((run.returncode, out), (i, '%d\n' % i))
        self.assertEqual(len(self.servers()), 1)


if __name__ == '__main__':
    unittest.main(verbosity=2)
