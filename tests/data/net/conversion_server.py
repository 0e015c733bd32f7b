#!/usr/bin/python3
"""A conversion service on 127.0.0.1 for tests of the online PDF conversion.

Listens on a free port (printed as the first line of standard output), takes
at most --requests POST requests and exits; it also exits after --lifetime
seconds whatever happens. Each request is answered by --mode:
  ok     200 with the --answer file, sent in pieces of 1 KiB with a length
  error  500 with a short text
A request without the expected X-Api-Key header gets 401. What was received
(path, the headers that matter, body length and first bytes) is appended to
--log as one JSON line per request.
"""

import argparse
import http.server
import json
import time


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--answer", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--mode", choices=["ok", "error"], default="ok")
    p.add_argument("--requests", type=int, default=1)
    p.add_argument("--lifetime", type=float, default=60)
    p.add_argument("--log", required=True)
    args = p.parse_args()
    answer = open(args.answer, "rb").read()
    served = {"n": 0}

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def do_POST(self):
            served["n"] += 1
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            record = {
                "path": self.path,
                "key_ok": self.headers.get("X-Api-Key") == args.key,
                "content_type": self.headers.get("Content-Type"),
                "input": self.headers.get("X-Input-Format"),
                "output": self.headers.get("X-Output-Format"),
                "length": len(body),
                "head": body[:5].decode("latin-1"),
            }
            with open(args.log, "a") as f:
                f.write(json.dumps(record) + "\n")
            if not record["key_ok"]:
                self.send_error(401, "bad key")
            elif args.mode == "error":
                text = b"conversion failed"
                self.send_response(500)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(text)))
                self.end_headers()
                self.wfile.write(text)
            else:
                self.send_response(200)
                self.send_header("Content-Type", "application/rtf")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                for i in range(0, len(answer), 1024):
                    self.wfile.write(answer[i:i + 1024])
                    self.wfile.flush()
                    time.sleep(0.002)

    class Server(http.server.HTTPServer):
        def handle_error(self, request, client_address):
            pass  # a client that hangs up early is part of the tests

    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    deadline = time.time() + args.lifetime
    server.timeout = 0.5
    while served["n"] < args.requests and time.time() < deadline:
        server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
