# The test run's soffice (tests/support/office/soffice): a conversion through
# the pooled office gives the bytes a fresh LibreOffice gives, other command
# lines reach the real soffice, a document the office cannot read falls back
# to the real soffice without losing the pooled office, a killed office is
# replaced, and stopping the pool leaves no office running.
import os, signal, subprocess, sys, tempfile, time, unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WRAPPER_DIR = os.path.join(HERE, '..', 'support', 'office')
WRAPPER = os.path.join(WRAPPER_DIR, 'soffice')
CSV = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true,false,false,2'


def make_book(path):
    import openpyxl
    book = openpyxl.Workbook()
    book.active['A1'] = 'first'
    second = book.create_sheet('Second')
    second['A1'], second['B1'], second['C1'] = 1.5, 'text, with comma', '=A1*2'
    second['A2'] = 12345678901
    book.save(path)


def processes_naming(text):
    found = []
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                if text.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


class OfficePool(unittest.TestCase):
    """The cases of one process share one pool, as a test run's tests do.
    Starting an office is most of what they cost: CTest runs each case in a
    process of its own (tests/CMakeLists.txt), beside the others, and a case
    starts the offices it compares at once rather than one after another."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='dvx-office-pool-')
        cls.pool = os.path.join(cls.work, 'pool')
        os.mkdir(cls.pool)
        cls.env = dict(os.environ, DVX_OFFICE_POOL=cls.pool, DVX_OFFICE_POOL_SIZE='1',
                       PATH=WRAPPER_DIR + os.pathsep + os.environ.get('PATH', ''), HOME=cls.work)
        cls.book = os.path.join(cls.work, 'book.xlsx')
        make_book(cls.book)

    @classmethod
    def tearDownClass(cls):
        subprocess.run([WRAPPER, '--dvx-stop-pool'], env=cls.env, check=False)
        subprocess.run(['rm', '-rf', cls.work], check=False)

    def setUp(self):
        self.calls_before = len(self.all_calls())

    def soffice_started(self, *args, pooled=True, profile='profile'):
        """soffice started with args; the caller waits for it."""
        env = self.env if pooled else {k: v for k, v in self.env.items() if k != 'DVX_OFFICE_POOL'}
        profile = '-env:UserInstallation=file://' + os.path.join(self.work, profile)
        return subprocess.Popen(['soffice', profile, '--headless', '--norestore'] + list(args), env=env,
                                cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def finished(self, process):
        out, err = process.communicate(timeout=300)
        return subprocess.CompletedProcess(process.args, process.returncode, out, err)

    def soffice(self, *args, pooled=True):
        return self.finished(self.soffice_started(*args, pooled=pooled))

    def all_calls(self):
        try:
            with open(os.path.join(self.pool, 'calls.log')) as log:
                return [line.split(' ', 1)[0] for line in log]
        except FileNotFoundError:
            return []

    def calls(self):
        """The calls of this case alone."""
        return self.all_calls()[self.calls_before:]

    def office_pid(self):
        names = [n for n in os.listdir(self.pool) if n.endswith('.pid')]
        self.assertEqual(len(names), 1, names)
        with open(os.path.join(self.pool, names[0])) as f:
            return int(f.read())

    def read(self, *parts):
        with open(os.path.join(self.work, *parts), 'rb') as f:
            return f.read()

    def test_1_pooled_conversions_equal_a_fresh_office(self):
        # The fresh offices (a profile each) start while the pool's office does.
        fresh = [self.soffice_started('--convert-to', CSV, '--outdir', 'fresh', self.book, pooled=False,
                                      profile='fresh-csv'),
                 self.soffice_started('--convert-to', 'xlsx', '--outdir', 'fresh-x', 'book.xlsx', pooled=False,
                                      profile='fresh-xlsx')]
        self.assertEqual(self.soffice('--convert-to', CSV, '--outdir', 'ours', self.book).returncode, 0)
        self.assertEqual(self.soffice('--convert-to', 'xlsx', '--outdir', 'ours-x', 'book.xlsx').returncode, 0)
        for process in fresh:
            result = self.finished(process)
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.calls(), ['pooled', 'pooled'])
        self.assertEqual(self.read('ours', 'book-Second.csv'), self.read('fresh', 'book-Second.csv'))
        self.assertIn(b'"text, with comma",3', self.read('ours', 'book-Second.csv'))
        import zipfile
        for part in ('xl/worksheets/sheet2.xml', 'xl/sharedStrings.xml'):
            with zipfile.ZipFile(os.path.join(self.work, 'ours-x', 'book.xlsx')) as ours, \
                    zipfile.ZipFile(os.path.join(self.work, 'fresh-x', 'book.xlsx')) as fresh:
                self.assertEqual(ours.read(part), fresh.read(part), part)

    def test_2_other_command_lines_reach_the_real_soffice(self):
        result = self.soffice('--version')
        self.assertIn('LibreOffice', result.stdout)
        self.assertEqual(self.calls(), ['real'])

    def test_3_a_damaged_document_falls_back_and_keeps_the_office(self):
        # The profile the fallback's soffice runs with is made while the pool's office starts.
        made = self.soffice_started('--convert-to', 'csv', '--outdir', 'made', self.book, pooled=False)
        self.assertEqual(self.soffice('--convert-to', 'csv', '--outdir', 'a', self.book).returncode, 0)
        self.assertEqual(self.finished(made).returncode, 0)
        pid = self.office_pid()
        with open(os.path.join(self.work, 'damaged.xlsx'), 'wb') as f:
            f.write(b'PK\x03\x04 not a package')
        self.soffice('--convert-to', 'csv', '--outdir', 'b', 'damaged.xlsx')
        self.assertFalse(os.path.exists(os.path.join(self.work, 'b', 'damaged.csv')))
        self.assertEqual(self.calls(), ['pooled', 'failed'])
        self.assertEqual(self.office_pid(), pid)

    def test_4_a_killed_office_is_replaced(self):
        self.assertEqual(self.soffice('--convert-to', 'csv', '--outdir', 'c', self.book).returncode, 0)
        pid = self.office_pid()
        os.killpg(pid, signal.SIGKILL)
        time.sleep(0.5)
        self.assertEqual(self.soffice('--convert-to', 'csv', '--outdir', 'd', self.book).returncode, 0)
        self.assertTrue(os.path.exists(os.path.join(self.work, 'd', 'book.csv')))
        self.assertNotEqual(self.office_pid(), pid)
        subprocess.run([WRAPPER, '--dvx-stop-pool'], env=self.env, check=True)
        time.sleep(0.5)
        self.assertFalse(os.path.exists(self.pool))
        self.assertEqual(processes_naming(self.pool), [])


if __name__ == '__main__':
    unittest.main(verbosity=2)
