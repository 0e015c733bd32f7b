#!/usr/bin/python3
# The Python server of a test run (python_client.c beside this file starts
# it): the libraries the test oracles import are imported once, and each
# script a test runs is a fork of this process, in the test's folder, with its
# arguments, environment and standard streams. It ends when it has had no
# script for a while, or when scripts/test stops it at the end of the run.
#
#   forkserver.py SOCKET POOL
import array, atexit, builtins, gc, os, runpy, signal, socket, struct, sys, traceback

IDLE_SECONDS = 300
# What the oracle scripts import most; one that is missing is left out.
PRELOAD = ('openpyxl', 'xlrd', 'xlwt', 'xlsxwriter', 'olefile', 'lxml.etree', 'PIL.Image',
           'xml.etree.ElementTree', 'xml.dom.minidom', 'zipfile', 'json', 'csv', 'datetime',
           'decimal', 'hashlib', 'struct', 'zlib', 'argparse', 're', 'subprocess', 'tempfile')


def receive_request(conn):
    """(folder, arguments, environment), with fds 0-2 taken from the client."""
    fds = array.array('i')
    head, ancillary, _, _ = conn.recvmsg(4, socket.CMSG_SPACE(3 * fds.itemsize))
    for level, kind, data in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            fds.frombytes(data[:len(data) - len(data) % fds.itemsize])
    if len(head) != 4 or len(fds) != 3:
        raise ConnectionError('a request without its length or its standard streams')
    (size,) = struct.unpack('<I', head)
    body = bytearray()
    while len(body) < size:
        chunk = conn.recv(min(1 << 20, size - len(body)))
        if not chunk:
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


def serve_one(conn):
    """In the forked child: the whole life of one script."""
    signal.signal(signal.SIGCHLD, signal.SIG_DFL)
    conn.setblocking(True)
    try:
        folder, argv, environment = receive_request(conn)
    except (OSError, ValueError, IndexError):
        os._exit(70)
    os.environ.clear()
    for entry in environment:
        name, _, value = entry.partition(b'=')
        os.environb[name] = value
    os.chdir(folder)
    status = run(argv)
    try:
        atexit._run_exitfuncs()
    except BaseException:
        traceback.print_exc()
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except (OSError, ValueError):
            pass
    try:
        conn.sendall(struct.pack('<i', status))
    except OSError:
        pass
    os._exit(status)


def main(socket_path):
    for name in PRELOAD:
        try:
            __import__(name)
        except Exception:
            pass
    # Objects of the loaded libraries are left out of the children's garbage
    # collections, which would otherwise touch, and so copy, all their pages.
    gc.freeze()
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(socket_path)
    listener.listen(128)
    listener.settimeout(IDLE_SECONDS)
    with open(socket_path + '.pid', 'w') as f:
        f.write(str(os.getpid()))
    # The children are not waited for: each tells its client how it ended.
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    try:
        while True:
            try:
                conn, _ = listener.accept()
            except socket.timeout:
                break
            except InterruptedError:
                continue
            if os.fork() == 0:
                listener.close()
                serve_one(conn)
            conn.close()
    finally:
        for leftover in (socket_path, socket_path + '.pid'):
            try:
                os.remove(leftover)
            except OSError:
                pass


if __name__ == '__main__':
    main(sys.argv[1])
