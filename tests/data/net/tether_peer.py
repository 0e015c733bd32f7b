#!/usr/bin/env python3
"""A LAN tethering peer written from the protocol note in
src/platform/net/TetheringProtocol.h, with the standard library alone.

It finds a manager by a discovery query to 127.255.255.255 (loopback only),
pairs with it as the initiator, lists one profile, connects to the first
remote profile and sends the resources it is given. Prints what happened,
one word a line: "found", "paired", "sent", "closed" (the other side
closed the connection), "done".

  tether_peer.py --port P --password PW [--mode normal|early|oversize]
                 [--resource HINT=TEXT | HINT=@FILE]...
"""

import argparse
import hashlib
import hmac
import os
import socket
import struct
import sys
import time

MAGIC = b"DVXT"
VERSION = 1


def string(s):
    b = s.encode("utf-8")
    return struct.pack("<H", len(b)) + b


def read_string(b, at):
    (n,) = struct.unpack_from("<H", b, at)
    return b[at + 2:at + 2 + n].decode("utf-8"), at + 2 + n


def frame(kind, body):
    return struct.pack("<IB", 1 + len(body), kind) + body


class Closed(Exception):
    pass


def recv_exact(sock, n):
    out = b""
    while len(out) < n:
        part = sock.recv(n - len(out))
        if not part:
            raise Closed()
        out += part
    return out


def recv_frame(sock):
    (length,) = struct.unpack("<I", recv_exact(sock, 4))
    body = recv_exact(sock, length)
    return body[0], body[1:]


def discover(port, deadline=5.0):
    my_id = os.urandom(16)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind(("127.0.0.1", 0))
    s.settimeout(0.5)
    query = MAGIC + struct.pack("<HB", VERSION, 1) + my_id
    end = time.time() + deadline
    while time.time() < end:
        s.sendto(query, ("127.255.255.255", port))
        try:
            data, sender = s.recvfrom(2048)
        except socket.timeout:
            continue
        if data[:4] != MAGIC or data[6] != 2:
            continue
        their_id = data[7:23]
        text, at = read_string(data, 23)
        (tcp_port,) = struct.unpack_from("<H", data, at)
        return my_id, their_id, text, sender[0], tcp_port
    raise SystemExit("no manager answered")


def proof(label, password, ni, nr, ii, ir):
    return hmac.new(password.encode("utf-8"), label + ni + nr + ii + ir, hashlib.sha256).digest()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--mode", default="normal")
    ap.add_argument("--resource", action="append", default=[])
    a = ap.parse_args()

    my_id, their_id, text, host, tcp_port = discover(a.port)
    assert host.startswith("127."), host
    print("found", flush=True)
    sock = socket.create_connection((host, tcp_port), timeout=10)
    profile_id = os.urandom(16)
    try:
        if a.mode == "early":
            # A resource before any handshake.
            body = profile_id + os.urandom(16) + string("Text") + struct.pack("<I", 2) + b"hi"
            sock.sendall(frame(8, body))
            recv_frame(sock)
            return
        nonce = os.urandom(32)
        sock.sendall(frame(1, struct.pack("<H", VERSION) + my_id + string("Tessaro") + nonce))
        kind, body = recv_frame(sock)
        assert kind == 2, kind
        r_id = body[2:18]
        _, at = read_string(body, 18)
        r_nonce = body[at:at + 32]
        sock.sendall(frame(3, proof(b"DVXT-I", a.password, nonce, r_nonce, my_id, r_id)))
        kind, body = recv_frame(sock)
        if kind != 4 or not hmac.compare_digest(body, proof(b"DVXT-R", a.password, nonce, r_nonce, my_id, r_id)):
            print("bad proof", flush=True)
            return
        print("paired", flush=True)
        sock.sendall(frame(5, struct.pack("<H", 1) + profile_id + string("TessaroApp1:py 9") + string("a")))
        while True:
            kind, body = recv_frame(sock)
            if kind == 5:
                break
        (count,) = struct.unpack_from("<H", body, 0)
        assert count >= 1
        target = body[2:18]
        sock.sendall(frame(6, profile_id + target))
        if a.mode == "oversize":
            # A frame that declares more than the stream limit, then some of it.
            sock.sendall(struct.pack("<IB", 0x7FFFFFFF, 8) + b"\0" * 65536)
            print("sent", flush=True)
        for r in a.resource:
            hint, value = r.split("=", 1)
            data = open(value[1:], "rb").read() if value.startswith("@") else value.encode("latin-1")
            body = profile_id + target + string(hint) + struct.pack("<I", len(data)) + data
            sock.sendall(frame(8, body))
            print("sent", flush=True)
        # Let the other side read everything, then wait for it to close.
        sock.shutdown(socket.SHUT_WR)
        while True:
            recv_frame(sock)
    except (Closed, ConnectionResetError, BrokenPipeError):
        print("closed", flush=True)
    except socket.timeout:
        print("timeout", flush=True)
    finally:
        sock.close()
        print("done", flush=True)


if __name__ == "__main__":
    main()
