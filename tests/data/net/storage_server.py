#!/usr/bin/python3
"""A cloud service on 127.0.0.1 for tests of the sign-in, storage, photo,
social and web mail clients, speaking the protocols written in
src/platform/net/OAuth.h, CloudStorage.h and PhotoServices.h.

Prints "PORT PID" as the first line of standard output; serves at most
--requests requests and exits after --lifetime seconds. Files live under
--root. --key/--secret are the application's; --token is an access token
accepted from the start and --refresh a refresh token accepted from the start.
Each request is appended to --log as a JSON line (path and body fields).
--state names a JSON file with the photo, social and mail services' contents
(keys "albums", "album_photos", "sets", "set_photos", "photo_meta",
"social_albums", "pictures", "feed", "mails"; "fail_upload": true refuses
uploads; "many_albums": N lists N albums; "malformed": a call whose answer is
broken JSON). GET /pictures/NAME serves NAME from --root; /pictures/huge
streams 1 GiB.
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
    p.add_argument("--state", default="")
    args = p.parse_args()
    state = {}
    if args.state:
        with open(args.state) as f:
            state = json.load(f)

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
            if url.path == "/pictures/huge":
                self.send_response(200)
                self.send_header("Content-Type", "image/png")
                self.send_header("Content-Length", str(1 << 30))
                self.end_headers()
                chunk = b"\0" * (1 << 20)
                try:
                    for _ in range(1 << 10):
                        self.wfile.write(chunk)
                except OSError:
                    pass
                return
            if url.path.startswith("/pictures/"):
                try:
                    with open(local(urllib.parse.unquote(url.path[len("/pictures"):])), "rb") as f:
                        return self.send(200, f.read(), "image/png")
                except (OSError, ValueError):
                    return self.send(404, {"error": "no such picture"})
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
            if self.path.split("/")[1] in ("albums", "sharing", "social", "mail"):
                if state.get("malformed") == self.path[1:]:
                    return self.send(200, b'{"albums": [{"id": "1", ', "application/json")
                answer = service(self.path[1:], req)
                status, body = answer if isinstance(answer, tuple) else (200, answer)
                if not isinstance(body, bytes):
                    # "BASE/" in the state's addresses stands for this server.
                    base = "http://127.0.0.1:%d/" % self.server.server_port
                    body = json.dumps(body).replace("BASE/", base).encode()
                return self.send(status, body)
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

    def service(call, req):
        """The photo, social and mail calls of PhotoServices.h over `state`."""
        if call == "albums/list":
            if state.get("many_albums"):
                one = '{"id": "%d", "title": "Album %d", "image": ""}'
                text = '{"albums": [' + ",".join(one % (i, i) for i in range(state["many_albums"])) + "]}"
                return (200, text.encode())
            return {"albums": state.setdefault("albums", [])}
        if call == "albums/photos":
            return {"photos": state.get("album_photos", {}).get(req.get("album"), [])}
        if call == "albums/create":
            album = {"id": "new-%d" % len(state.setdefault("albums", [])), "title": req.get("title", ""), "image": ""}
            state["albums"].append(album)
            return album
        if call in ("albums/upload", "sharing/upload", "social/post"):
            if state.get("fail_upload"):
                return (500, {"error": "storage quota exceeded"})
            data = base64.b64decode(req.get("data", ""))
            with open(os.path.join(root, "uploaded-" + os.path.basename(req.get("file", "x"))), "wb") as f:
                f.write(data)
            if call == "albums/upload":
                return {"id": "up-1", "filename": req.get("file"), "summary": req.get("description", ""), "url": ""}
            if call == "social/post":
                return {"id": "post-1"}
            if not req.get("set"):
                return {}
            photo = {"id": "shared-new", "title": req.get("title", ""), "description": req.get("description", "")}
            state.setdefault("set_photos", {}).setdefault(req["set"], []).append(photo)
            return photo
        if call == "sharing/account":
            return {"name": "tester"}
        if call == "sharing/sets":
            return {"sets": state.get("sets", [])}
        if call == "sharing/set_photos":
            return {"photos": state.get("set_photos", {}).get(req.get("set"), [])}
        if call == "sharing/stream":
            return {"photos": []}
        meta = state.get("photo_meta", {}).get(req.get("photo", ""), {})
        if call == "sharing/geo":
            return {"latitude": meta.get("latitude", 0), "longitude": meta.get("longitude", 0)}
        if call == "sharing/info":
            return {"title": meta.get("title", ""), "description": meta.get("description", "")}
        if call == "sharing/tags":
            return {"tags": meta.get("tags", [])}
        if call == "sharing/sizes":
            return {"sizes": meta.get("sizes", [])}
        if call == "social/user":
            return {"id": "me", "name": "Tester"}
        if call == "social/albums":
            return {"albums": state.get("social_albums", [])}
        if call == "social/pictures":
            return {"pictures": state.get("pictures", {}).get(req.get("album"), [])}
        if call == "social/image_url":
            return {"url": "http://127.0.0.1:%d/pictures/%s" % (server.server_port, req.get("picture", ""))}
        if call == "social/feed":
            start, count = int(req.get("offset", 0)), int(req.get("count", 10))
            return {"entries": state.get("feed", [])[start:start + count]}
        if call == "mail/list":
            return {"mails": state.get("mails", [])[: int(req.get("max", 10))]}
        if call == "mail/send":
            return {"sent": not state.get("fail_send", False)}
        if call == "mail/user":
            return {"email": "me@example.org", "name": "Tester"}
        return (404, {"error": "no such call"})

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_port, os.getpid(), flush=True)
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    while served["n"] < args.requests:
        server.handle_request()
        served["n"] += 1
    os._exit(0)


if __name__ == "__main__":
    main()
