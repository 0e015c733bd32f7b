#!/usr/bin/python3
"""An FTP server on 127.0.0.1 for tests of the FTP client.

Serves --root to one user (--user, --password, full rights) on a free port and
prints "PORT PID" as the first line of standard output. With --tls-dir it
makes a self-signed certificate for 127.0.0.1 there (cert.pem, trusted by the
test as its authority) and requires TLS on the control and data connections.
With --log every command the server receives is appended there as it came
(passwords included: the tests look for what crossed the wire).
Exits after --lifetime seconds whatever happens.
"""

import argparse
import os
import subprocess
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--tls-dir")
    p.add_argument("--log")
    p.add_argument("--lifetime", type=float, default=60)
    args = p.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = FTPHandler
    if args.tls_dir:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataHandler(TLS_DTPHandler):
            # pyftpdlib closes a data connection that is readable before its
            # command arrives; a client that starts TLS on it at once (as
            # curl does) is then cut off in the middle of the handshake.
            def readable(self):
                if self._ssl_accepting:
                    return True
                return super().readable()

        cert = os.path.join(args.tls_dir, "cert.pem")
        key = os.path.join(args.tls_dir, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-addext", "basicConstraints=critical,CA:TRUE",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        handler = TLS_FTPHandler
        handler.dtp_handler = DataHandler
        handler.certfile = cert
        handler.keyfile = key
        handler.tls_control_required = True
        handler.tls_data_required = True
    if args.log:
        base = handler

        class LoggingHandler(base):
            def pre_process_command(self, line, cmd, arg):
                with open(args.log, "a") as log:
                    log.write(line + "\n")
                return super().pre_process_command(line, cmd, arg)

        handler = LoggingHandler
    handler.authorizer = authorizer
    handler.banner = "test server ready"
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], os.getpid(), flush=True)
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    try:
        server.serve_forever(handle_exit=True)
    finally:
        server.close_all()
    sys.exit(0)


if __name__ == "__main__":
    main()
