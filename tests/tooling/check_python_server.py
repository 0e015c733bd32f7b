# python3 as the test programs call it (tests/support/python): with a pool
# named, a script run through the server prints, reads and exits as the real
# python3 does, in the caller's folder and environment; other command lines
# and runs without a pool reach the real python3.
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


class PythonServer(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='dvx-python-')
        self.pool = os.path.join(self.work, 'pool')
        os.mkdir(self.pool)
        self.folder = os.path.join(self.work, 'here')
        os.mkdir(self.folder)
        for name, text in (('script.py', SCRIPT), ('failing.py', FAILING)):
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
