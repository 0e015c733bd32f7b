#!/usr/bin/python3
# The Python server of a test run (python_client.c beside this file starts
# it). The libraries the test oracles import are imported once, here; the
# scripts run in workers forked from this process, each worker running one
# script after another in its own interpreter, with the script's folder,
# arguments, environment and standard streams, and put back as it was after
# each. Forking and ending a process costs more than most scripts take, on a
# busy machine most of all, so a worker lives for many scripts. A script that
# leaves something that cannot be put back (a thread, an open file, a signal
# handler of its own ...) ends its worker, and the next script gets a new one.
# The server ends when it has had no script for a while, or when scripts/test
# stops it at the end of the run.
#
#   forkserver.py SOCKET POOL
import array, atexit, builtins, gc, io, itertools, operator, os, runpy, selectors, signal, socket, struct, sys, traceback

IDLE_SECONDS = 300
# A worker ends after this many scripts, or when it has grown by this much,
# so that what the scripts leave behind does not pile up.
SCRIPTS_PER_WORKER = 200
GROWTH_LIMIT_KB = 256 * 1024
# What the oracle scripts import most; one that is missing is left out.
PRELOAD = ('openpyxl', 'xlrd', 'xlwt', 'xlsxwriter', 'olefile', 'lxml.etree', 'PIL.Image',
           'xml.etree.ElementTree', 'xml.dom.minidom', 'zipfile', 'json', 'csv', 'datetime',
           'decimal', 'hashlib', 'struct', 'zlib', 'argparse', 're', 'subprocess', 'tempfile',
           'random', 'logging', 'warnings', 'locale', 'threading')


def receive_fds(sock, size, count):
    """(bytes, [fd, ...]): one message and the descriptors sent with it."""
    fds = array.array('i')
    data, ancillary, _, _ = sock.recvmsg(size, socket.CMSG_SPACE(count * fds.itemsize))
    for level, kind, payload in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
    return data, list(fds)


def receive_request(conn):
    """(folder, arguments, environment), with fds 0-2 taken from the client."""
    head, fds = receive_fds(conn, 4, 3)
    if len(head) != 4 or len(fds) != 3:
        for fd in fds:
            os.close(fd)
        raise ConnectionError('a request without its length or its standard streams')
    (size,) = struct.unpack('<I', head)
    body = bytearray()
    while len(body) < size:
        chunk = conn.recv(min(1 << 20, size - len(body)))
        if not chunk:
            for fd in fds:
                os.close(fd)
            raise ConnectionError('the request ended early')
        body += chunk
    for target, fd in enumerate(fds):
        os.dup2(fd, target)
        os.close(fd)
    fields = bytes(body).split(b'\0')[:-1]
    argc = int(fields[1])
    return fields[0], [os.fsdecode(a) for a in fields[2:2 + argc]], fields[2 + argc:]


def run(argv):
    """Runs the script or -c program as python3 would, giving its exit status."""
    try:
        if argv[0] == '-c':
            sys.argv = ['-c'] + argv[2:]
            sys.path[0] = ''
            main = {'__name__': '__main__', '__builtins__': builtins, '__doc__': None}
            exec(compile(argv[1], '<string>', 'exec'), main)
        else:
            sys.argv = list(argv)
            sys.path[0] = os.path.dirname(os.path.abspath(argv[0]))
            runpy.run_path(argv[0], run_name='__main__')
        return 0
    except SystemExit as done:
        if done.code is None:
            return 0
        if isinstance(done.code, int):
            return done.code & 0xff
        print(done.code, file=sys.stderr)
        return 1
    except BaseException as error:
        # The traceback python3 prints: from the script's own frames on.
        tb = error.__traceback__
        while tb is not None and tb.tb_frame.f_code.co_filename in (__file__, '<frozen runpy>'):
            tb = tb.tb_next
        traceback.print_exception(type(error), error, tb)
        return 1


def standard_streams(unbuffered):
    """New sys.stdin, stdout and stderr on fds 0-2, made as python3 makes them
    when they are not terminals; a script may have closed or wrapped the last."""
    streams = []
    for fd, base in ((0, sys.__stdin__), (1, sys.__stdout__), (2, sys.__stderr__)):
        raw = io.FileIO(fd, 'rb' if fd == 0 else 'wb', closefd=False)
        if fd == 0:
            layer = io.BufferedReader(raw)
        else:
            layer = raw if unbuffered else io.BufferedWriter(raw)
        streams.append(io.TextIOWrapper(layer, encoding=base.encoding, errors=base.errors, newline='\n',
                                        line_buffering=fd == 2, write_through=unbuffered and fd > 0))
    return streams


def own_fds():
    # The folder's own descriptor, closed by now, is left out.
    return {fd for fd in os.listdir('/proc/self/fd') if os.path.exists('/proc/self/fd/' + fd)}


def threads():
    return len(os.listdir('/proc/self/task'))


def resident_kb():
    with open('/proc/self/statm') as f:
        return int(f.read().split()[1]) * (os.sysconf('SC_PAGE_SIZE') // 1024)


def library_state():
    """The namespaces of the loaded modules and of their classes, each with its
    names and values as they stand: (owner, namespace, names, values)."""
    state = []
    for name, module in list(sys.modules.items()):
        namespace = getattr(module, '__dict__', None)
        if name in ('sys', 'builtins', '__main__') or not isinstance(namespace, dict):
            continue
        state.append((namespace, namespace, tuple(namespace), tuple(namespace.values())))
        for value in list(namespace.values()):
            if isinstance(value, type) and getattr(value, '__module__', None) == name:
                members = value.__dict__
                state.append((value, members, tuple(members), tuple(members.values())))
    return state


def restore_libraries(state):
    """Puts back what a script replaced or deleted in a library: a function it
    patched, a cache it filled (a default folder that came from its
    environment, say). What a library added to itself stays. False when a
    name could not be put back."""
    for owner, namespace, names, values in state:
        count = len(names)
        if (len(namespace) >= count and tuple(itertools.islice(namespace, count)) == names
                and all(map(operator.is_, itertools.islice(namespace.values(), count), values))):
            continue
        for name, value in zip(names, values):
            if namespace.get(name, restore_libraries) is not value:
                try:
                    if owner is namespace:
                        namespace[name] = value
                    else:
                        setattr(owner, name, value)
                except (AttributeError, TypeError):
                    return False
    return True


class Interpreter:
    """What a script may change in the interpreter, as it was before the first;
    put back after each script, or the worker says it cannot go on."""

    # Where the interpreter's own libraries and the installed ones live: the
    # search path as it stands before any script, but for this file's folder.
    LIBRARY_FOLDERS = tuple(sorted({os.path.join(os.path.realpath(p), '') for p in sys.path[1:] if p}))

    def __init__(self):
        import decimal, locale, logging, warnings
        self.decimal, self.locale, self.logging, self.warnings = decimal, locale, logging, warnings
        self.modules = set(sys.modules)
        self.path = list(sys.path)
        self.meta_path = list(sys.meta_path)
        self.path_hooks = list(sys.path_hooks)
        self.importer_cache = set(sys.path_importer_cache)
        self.builtins = dict(vars(builtins))
        self.hooks = (sys.excepthook, sys.displayhook, sys.unraisablehook, sys.breakpointhook)
        self.recursion_limit = sys.getrecursionlimit()
        self.switch_interval = sys.getswitchinterval()
        self.signals = {s: signal.getsignal(s) for s in signal.valid_signals()
                        if s not in (signal.SIGKILL, signal.SIGSTOP)}
        self.signals[signal.SIGCHLD] = signal.SIG_DFL
        self.decimal_context = decimal.getcontext().copy()
        self.locale_name = locale.setlocale(locale.LC_ALL)
        self.warning_filters = list(warnings.filters)
        root = logging.getLogger()
        self.log_handlers, self.log_level = list(root.handlers), root.level
        self.log_disabled = logging.root.manager.disable
        self.umask = os.umask(0o022)
        os.umask(self.umask)
        self.libraries = library_state()
        self.fds = own_fds()
        self.resident_kb = resident_kb()

    def prepare(self):
        """Before a script: what python3 takes from the environment as it starts."""
        sys.stdin, sys.stdout, sys.stderr = standard_streams(bool(os.environ.get('PYTHONUNBUFFERED')))
        sys.dont_write_bytecode = bool(os.environ.get('PYTHONDONTWRITEBYTECODE'))
        sys.__stdin__, sys.__stdout__, sys.__stderr__ = sys.stdin, sys.stdout, sys.stderr
        if 'random' in sys.modules:
            sys.modules['random'].seed()

    def restore(self):
        """Puts the interpreter back; False when the worker has to end."""
        clean = threads() == 1 and gc.isenabled()
        for name in set(sys.modules) - self.modules:
            module = sys.modules.get(name)
            where = getattr(module, '__file__', None)
            # A library imported by a script stays; a module of the scripts'
            # own (beside them, or on a path they set) is imported anew.
            if module is None or where and not os.path.realpath(where).startswith(self.LIBRARY_FOLDERS):
                del sys.modules[name]
        sys.path[:] = self.path
        sys.meta_path[:] = self.meta_path
        sys.path_hooks[:] = self.path_hooks
        for key in set(sys.path_importer_cache) - self.importer_cache:
            del sys.path_importer_cache[key]
        namespace = vars(builtins)
        if namespace != self.builtins:
            namespace.clear()
            namespace.update(self.builtins)
        sys.excepthook, sys.displayhook, sys.unraisablehook, sys.breakpointhook = self.hooks
        sys.setrecursionlimit(self.recursion_limit)
        sys.setswitchinterval(self.switch_interval)
        sys.settrace(None)
        sys.setprofile(None)
        for number, handler in self.signals.items():
            if signal.getsignal(number) is not handler:
                try:
                    signal.signal(number, handler)
                except (OSError, ValueError, TypeError):
                    clean = False
        self.decimal.setcontext(self.decimal_context.copy())
        if self.locale.setlocale(self.locale.LC_ALL) != self.locale_name:
            self.locale.setlocale(self.locale.LC_ALL, self.locale_name)
        self.warnings.filters[:] = self.warning_filters
        self.warnings._filters_mutated()
        root = self.logging.getLogger()
        root.handlers[:] = self.log_handlers
        root.setLevel(self.log_level)
        self.logging.disable(self.log_disabled)
        os.umask(self.umask)
        # Children the script started and left: those that ended are reaped.
        try:
            while os.waitpid(-1, os.WNOHANG)[0] > 0:
                pass
        except ChildProcessError:
            pass
        gc.collect()
        if not restore_libraries(self.libraries):
            clean = False
        # A file the script left open and still reachable cannot be closed
        # from here without pulling it from under its owner.
        return clean and own_fds() == self.fds and resident_kb() - self.resident_kb < GROWTH_LIMIT_KB


def serve_one(conn, interpreter):
    """One script, from its request to its exit status; False when the worker has to end."""
    try:
        folder, argv, environment = receive_request(conn)
    except (OSError, ValueError, IndexError):
        return False
    os.environ.clear()
    for entry in environment:
        name, _, value = entry.partition(b'=')
        os.environb[name] = value
    interpreter.prepare()
    try:
        os.chdir(folder)
    except OSError as error:
        print('python3: %s' % error, file=sys.stderr)
        status = 1
    else:
        status = run(argv)
    # As python3 ends: the script's threads that are not daemons are waited
    # for, then its exit functions run. A thread ends the worker too.
    threaded = threads() > 1
    if threaded and 'threading' in sys.modules:
        try:
            sys.modules['threading']._shutdown()
        except BaseException:
            traceback.print_exc()
    try:
        atexit._run_exitfuncs()
    except BaseException:
        traceback.print_exc()
    atexit._clear()
    for stream in (sys.stdout, sys.stderr, sys.__stdout__, sys.__stderr__):
        try:
            stream.flush()
        except (OSError, ValueError, AttributeError):
            pass
    # The caller's streams are let go before it hears the status, so that
    # whoever reads them sees their end when the caller ends.
    null = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)
    os.close(null)
    try:
        conn.sendall(struct.pack('<i', status))
    except OSError:
        pass
    conn.close()
    del conn
    return interpreter.restore() and not threaded


def work(control):
    """A worker: takes a connection from the server, runs its script, says it
    is free again; ends when the server ends or when it cannot go on."""
    signal.signal(signal.SIGCHLD, signal.SIG_DFL)
    interpreter = Interpreter()
    for served in range(1, SCRIPTS_PER_WORKER + 1):
        try:
            _, fds = receive_fds(control, 1, 1)
        except OSError:
            break
        if not fds:
            break
        conn = socket.socket(fileno=fds[0])
        conn.setblocking(True)
        # A worker that ends says nothing: the server, which sees its socket
        # close, hands it no other script.
        if not serve_one(conn, interpreter) or served == SCRIPTS_PER_WORKER:
            break
        try:
            control.send(b'.')
        except OSError:
            break
    os._exit(0)


class Server:
    def __init__(self, listener):
        self.listener = listener
        self.selector = selectors.DefaultSelector()
        self.selector.register(listener, selectors.EVENT_READ)
        self.workers = set()  # the control sockets
        self.idle = []

    def start_worker(self):
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        if os.fork() == 0:
            try:
                self.listener.close()
                self.selector.close()
                ours.close()
                for other in self.workers:
                    other.close()
                # Nothing else of the server's goes with it: no connection
                # of another script's.
                os.closerange(3, theirs.fileno())
                os.closerange(theirs.fileno() + 1, os.sysconf('SC_OPEN_MAX'))
                work(theirs)
            finally:
                os._exit(0)
        theirs.close()
        self.workers.add(ours)
        self.selector.register(ours, selectors.EVENT_READ)
        return ours

    def drop(self, worker):
        self.selector.unregister(worker)
        self.workers.remove(worker)
        if worker in self.idle:
            self.idle.remove(worker)
        worker.close()

    def hand_over(self, conn):
        """Sends the connection to a free worker, a new one if none is free or
        the free one has ended."""
        while True:
            worker = self.idle.pop() if self.idle else self.start_worker()
            try:
                worker.sendmsg([b'r'], [(socket.SOL_SOCKET, socket.SCM_RIGHTS,
                                         array.array('i', [conn.fileno()]))])
                return
            except OSError:
                self.drop(worker)

    def serve(self):
        while True:
            events = self.selector.select(IDLE_SECONDS)
            if not events:
                return
            for key, _ in events:
                if key.fileobj is self.listener:
                    try:
                        conn, _ = self.listener.accept()
                    except (BlockingIOError, InterruptedError):
                        continue
                    with conn:
                        self.hand_over(conn)
                    continue
                worker = key.fileobj
                try:
                    said = worker.recv(1)
                except OSError:
                    said = b''
                if said:
                    self.idle.append(worker)
                else:
                    self.drop(worker)


def main(socket_path):
    for name in PRELOAD:
        try:
            __import__(name)
        except Exception:
            pass
    # Objects of the loaded libraries are left out of the workers' garbage
    # collections, which would otherwise touch, and so copy, all their pages.
    gc.freeze()
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(socket_path)
    listener.listen(128)
    listener.setblocking(False)
    with open(socket_path + '.pid', 'w') as f:
        f.write(str(os.getpid()))
    # The workers are not waited for: each tells the server when it is free,
    # and its end shows as the end of its socket.
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    try:
        Server(listener).serve()
    finally:
        for leftover in (socket_path, socket_path + '.pid'):
            try:
                os.remove(leftover)
            except OSError:
                pass


if __name__ == '__main__':
    main(sys.argv[1])
