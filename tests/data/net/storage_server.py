#!/usr/bin/python3
"""A cloud storage service on 127.0.0.1 for tests of the sign-in and storage
client, speaking the protocol written in src/platform/net/OAuth.h and
CloudStorage.h.

Prints "PORT PID" as the first line of standard output; serves at most
--requests requests and exits after --lifetime seconds. Files live under
--root. --key/--secret are the application's; --token is an access token
accepted from the start and --refresh a refresh token accepted from the start.
Each request is appended to --log as a JSON line (path and body fields).
"""

import argparse
import base64
import datetime
import hashlib
import http.server
import json
import os
import secrets
import threading
import urllib.parse


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--secret", required=True)
    p.add_argument("--token", default="")
    p.add_argument("--refresh", default="")
    p.add_argument("--log", required=True)
    p.add_argument("--requests", type=int, default=200)
    p.add_argument("--lifetime", type=float, default=60)
    args = p.parse_args()

    codes = {}  # code -> (challenge, redirect_uri)
    access = {args.token} if args.token else set()
    refresh = {args.refresh} if args.refresh else set()
    served = {"n": 0}
    root = os.path.realpath(args.root)

    def local(path):
        parts = [x for x in path.split("/") if x]
        if any(x in (".", "..") for x in parts):
            raise ValueError("bad path")
        return os.path.join(root, *parts)

    def item(path):
        full = local(path)
        st = os.stat(full)
        name = os.path.basename(full)
        modified = datetime.datetime.fromtimestamp(st.st_mtime, datetime.timezone.utc)
        return {
            "name": name,
            "path": "/" + "/".join(x for x in path.split("/") if x),
            "folder": os.path.isdir(full),
            "size": 0 if os.path.isdir(full) else st.st_size,
            "modified": modified.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "created": "" if name.startswith("nodate") else "2024-01-02T03:04:05Z",
        }

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def send(self, status, body, kind="application/json"):
            data = body if isinstance(body, bytes) else json.dumps(body).encode()
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def record(self, fields):
            with open(args.log, "a") as f:
                f.write(json.dumps(dict(fields, path=self.path, method=self.command)) + "\n")

        def authorized(self):
            auth = self.headers.get("Authorization", "")
            return auth.startswith("Bearer ") and auth[7:] in access

        def body(self):
            n = int(self.headers.get("Content-Length", "0"))
            return self.rfile.read(n) if n else b""

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            q = dict(urllib.parse.parse_qsl(url.query))
            self.record({"query": q})
            if url.path == "/oauth/authorize":
                if q.get("client_id") != args.key or q.get("code_challenge_method") != "S256":
                    return self.send(400, {"error": "bad authorisation request"})
                code = secrets.token_urlsafe(12)
                codes[code] = (q.get("code_challenge", ""), q.get("redirect_uri", ""))
                target = q["redirect_uri"] + "?" + urllib.parse.urlencode({"code": code, "state": q.get("state", "")})
                self.send_response(302)
                self.send_header("Location", target)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if url.path.startswith("/shared/"):
                try:
                    with open(local(urllib.parse.unquote(url.path[len("/shared"):])), "rb") as f:
                        return self.send(200, f.read(), "application/octet-stream")
                except (OSError, ValueError):
                    return self.send(404, {"error": "not shared"})
            if url.path == "/account":
                if not self.authorized():
                    return self.send(401, {"error": "invalid token"})
                return self.send(200, {"name": "tester"})
            self.send(404, {"error": "no such call"})

        def do_PUT(self):
            url = urllib.parse.urlsplit(self.path)
            data = self.body()
            self.record({"bytes": len(data)})
            if not self.authorized():
                return self.send(401, {"error": "invalid token"})
            if url.path != "/storage/upload":
                return self.send(404, {"error": "no such call"})
            path = dict(urllib.parse.parse_qsl(url.query)).get("path", "")
            with open(local(path), "wb") as f:
                f.write(data)
            self.send(200, item(path))

        def do_POST(self):
            raw = self.body()
            try:
                req = json.loads(raw or b"{}")
            except ValueError:
                return self.send(400, {"error": "not json"})
            self.record({"body": req})
            if self.path == "/oauth/token":
                if req.get("client_id") != args.key or req.get("client_secret") != args.secret:
                    return self.send(401, {"error": "bad client"})
                if req.get("grant_type") == "authorization_code":
                    challenge, redirect = codes.pop(req.get("code", ""), (None, None))
                    verifier = req.get("code_verifier", "")
                    digest = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
                    if challenge is None or digest != challenge or redirect != req.get("redirect_uri"):
                        return self.send(400, {"error": "invalid_grant"})
                elif req.get("grant_type") == "refresh_token":
                    if req.get("refresh_token") not in refresh:
                        return self.send(400, {"error": "invalid_grant"})
                else:
                    return self.send(400, {"error": "unsupported_grant_type"})
                token, again = "at-" + secrets.token_hex(8), "rt-" + secrets.token_hex(8)
                access.add(token)
                refresh.add(again)
                return self.send(200, {"access_token": token, "refresh_token": again, "expires_in": 3600})
            if not self.authorized():
                return self.send(401, {"error": "invalid token"})
            path = req.get("path", "")
            try:
                if self.path == "/storage/drive":
                    return self.send(200, {"name": "Test drive", "used": 10, "total": 1000})
                if self.path == "/storage/list":
                    folder = local(path)
                    names = sorted(os.listdir(folder))
                    return self.send(200, {"entries": [item(path + "/" + n) for n in names]})
                if self.path == "/storage/create_folder":
                    os.mkdir(local(path))
                    return self.send(200, item(path))
                if self.path == "/storage/download":
                    with open(local(path), "rb") as f:
                        return self.send(200, f.read(), "application/octet-stream")
                if self.path == "/storage/share_link":
                    return self.send(200, {"url": "http://127.0.0.1:%d/shared%s" % (self.server.server_port, path)})
            except (OSError, ValueError) as e:
                return self.send(400, {"error": str(e)})
            self.send(404, {"error": "no such call"})

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_port, os.getpid(), flush=True)
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    while served["n"] < args.requests:
        server.handle_request()
        served["n"] += 1
    os._exit(0)


if __name__ == "__main__":
    main()
