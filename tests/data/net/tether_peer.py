#!/usr/bin/env python3
"""A LAN tethering peer written from the protocol note in
src/platform/net/TetheringProtocol.h, with the standard library and the
AES-GCM of python3-cryptography. It talks to loopback only, and every loop
in it is bounded.

As an initiator it finds a manager by a discovery query to 127.255.255.255
(or is given --connect PORT), pairs with the code it is given, lists one
profile, connects to the first remote profile and sends the resources it is
given. Prints what happened, one word (and details) a line: "found",
"paired", "sent", "closed" (the other side closed the connection), "done".

  tether_peer.py --port P --password PW [--mode MODE] [--resource HINT=TEXT | HINT=@FILE]...

  tether_peer.py ... [--fill N]   (one more resource of N bytes, hint "Textbig")

Modes besides "normal", each an attack or a check of one:
  early     a resource before any handshake
  oversize  after pairing, a frame that declares more than the stream limit
  guess     --tries wrong codes in turn: "failed SECONDS" when the challenge
            came and the proof was refused, "refused SECONDS" when the
            address was turned away at once
  replay    pairs, sends a sealed frame a second time; then replays the
            hello and proof of that pairing on a new connection
  flip      pairs, then sends a sealed frame with one bit changed
  rogue     listens as a responder on --listen (a port, 0 for any; prints
            "listening PORT"), answers the first hello with a challenge and
            reports every frame it is sent; with --salt HEX it answers
            --exchanges hellos in turn, each with that salt, and checks each
            proof against the code --password stretched once for the salt
            ("table yes|no") and stretched for the exchange ("exchange KEY
            yes|no")
  hold      one silent connection from each of the --sources addresses,
            opened again whenever the responder closes it, for --hold
            seconds (at most --count openings in all): prints "holding N"
            once all are open and "reopened N" at the end
  probe     sends a hello and records what the responder sends back until
            it closes or 3 s pass: prints "hello HEX" and "reply HEX"
  flood     opens --count connections from the --sources addresses
            (127.0.0.x) at once and holds them for --hold seconds; prints
            "held N" for those the responder still holds once the count
            stops falling
  stream    --count peers pair at once, each declares a resource of --size
            bytes, and after a pause sends all of it; prints per peer
            "stream-sent" or "stream-refused"
  proofs    one connection from each of the --sources addresses, each sending
            a hello and 32 random bytes as its proof in one write, opened
            again whenever the responder closes it, for --hold seconds (at
            most --count openings in all); prints "flooding" once all are
            open and "opened N" at the end
  fakes     answers discovery queries on --port with --count fake managers
            "Tessaro" (at most 1024), each with a transport port of its own
            on 127.0.0.1, or on --source, from where the answers then come:
            one in --answering answers a hello with a challenge and then
            says nothing, the others accept and say nothing; prints "fake
            ID challenge|silent" for each (when at most 64), "ready" and
            "answered N", for --hold seconds
  shadow    learns the id of the manager that answers on --port (as anyone
            on the LAN can, by asking; prints "shadowing ID"), then answers
            every other query at once with that id and the port of a
            listener of its own (with --fresh, a new listener for each
            query), answers each hello with a well-formed challenge under
            that id, takes the proof and closes ("proof N" for each), for
            --hold seconds; with --crowd N it answers each query (the first
            8) N times instead, each time from a transport never announced
            before (two listeners on each of N/2 new addresses 127.16.x.y,
            all listening to the end), prints "crowded N" for each query and
            "proofs N" at the end; with
            --delay S it sends each challenge S seconds after the hello
  answers   waits for a query of the manager --target (its id in hex) on
            --port, then sends it discovery answers, each with an id of its
            own, at --rate a second from --sources addresses (127.1.x.y),
            for --hold seconds; meanwhile it asks on --port every 200 ms and
            times that manager's answer (2 s at most): prints "probes N lost
            L median MS worst MS" and "sent N"
  queries   asks the manager --target on --port 20 times, 0.1 s apart, each
            query from a socket of its own, then floods its discovery port
            with queries: --burst N at once from one socket, or from --count
            sockets on addresses 127.2.x.y, as fast as it can, for --hold
            seconds. From 0.2 s after the flood's end it asks 20 times more,
            0.1 s apart. Each query is given 5 s for its answer. Prints
            "before N answered A worst MS", "flooded N" and "after N answered
            A first MS worst MS" (first: from the flood's end to the first
            answer; worst: the longest wait of an answered query)
  bursts    waits for a query of the manager --target on --port, then
            answers it --count times at once from 127.3.0.1, each answer
            with an id of its own, and again 0.1 s later; 0.1 s after that
            it answers once from 127.3.0.2 with the id --real and prints
            "sent"
"""

import argparse
import hashlib
import hmac
import os
import socket
import struct
import sys
import time

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

MAGIC = b"DVXT"
VERSION = 4
ITERATIONS = 100000
HELLO, CHALLENGE, PROOF, CONFIRM, PROFILES, CONNECT, RESOURCE = 1, 2, 3, 4, 5, 6, 8

# How many times slower than unloaded the machine runs, as the test measured
# it (--slowness): every wait for the other side, and every pause that gives
# it time to act, is as many times longer, as the test's own bounds are.
SLOWNESS = 1.0


def waited(seconds):
    return seconds * SLOWNESS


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


def recv_raw(sock):
    (length,) = struct.unpack("<I", recv_exact(sock, 4))
    return length, recv_exact(sock, length)


def recv_frame(sock):
    _, body = recv_raw(sock)
    return body[0], body[1:]


def hkdf(ikm, salt, info, n):
    prk = hmac.new(salt, ikm, hashlib.sha256).digest()
    out, block, i = b"", b"", 1
    while len(out) < n:
        block = hmac.new(prk, block + info + bytes([i]), hashlib.sha256).digest()
        out += block
        i += 1
    return out[:n]


def pairing_key(code, salt, initiator_nonce):
    return hashlib.pbkdf2_hmac("sha256", code.encode("utf-8"), b"DVXT-pair" + salt + initiator_nonce, ITERATIONS, 32)


def proof(label, key, transcript):
    return hmac.new(key, label + transcript, hashlib.sha256).digest()


class Sealer:
    """One direction of the channel: AES-256-GCM, nonce 4 zero bytes and a u64 count."""

    def __init__(self, key):
        self.key = key
        self.aead = AESGCM(key)
        self.count = 0

    def nonce(self):
        n = b"\0\0\0\0" + struct.pack("<Q", self.count)
        self.count += 1
        return n

    def seal(self, message):
        length = struct.pack("<I", len(message) + 16)
        return length + self.aead.encrypt(self.nonce(), message, length)

    def open(self, length, body):
        return self.aead.decrypt(self.nonce(), body, struct.pack("<I", length))

    def seal_to(self, sock, head, size):
        """Sends the frame seal(head + size bytes "x") gives, sealed a piece at
        a time: a stream of hundreds of MiB is never held (the pages of the
        copies cost a busy machine minutes)."""
        length = struct.pack("<I", len(head) + size + 16)
        encryptor = Cipher(algorithms.AES(self.key), modes.GCM(self.nonce())).encryptor()
        encryptor.authenticate_additional_data(length)
        sock.sendall(length + encryptor.update(head))
        piece = b"x" * (1 << 20)
        for at in range(0, size, len(piece)):
            sock.sendall(encryptor.update(piece[:min(len(piece), size - at)]))
        encryptor.finalize()
        sock.sendall(encryptor.tag)


def discover(port, deadline=5.0):
    my_id = os.urandom(16)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind(("127.0.0.1", 0))
    s.settimeout(waited(0.5))
    query = MAGIC + struct.pack("<HB", VERSION, 1) + my_id
    end = time.time() + waited(deadline)
    while time.time() < end:
        s.sendto(query, ("127.255.255.255", port))
        try:
            data, sender = s.recvfrom(2048)
        except socket.timeout:
            continue
        if data[:4] != MAGIC or data[6] != 2:
            continue
        text, at = read_string(data, 23)
        (tcp_port,) = struct.unpack_from("<H", data, at)
        return my_id, sender[0], tcp_port
    raise SystemExit("no manager answered")


class Session:
    """A pairing as the initiator; afterwards sealed frames both ways."""

    def __init__(self, host, port, my_id, password, source="127.0.0.1"):
        self.sock = socket.create_connection((host, port), timeout=waited(10), source_address=(source, 0))
        self.my_id = my_id
        self.password = password
        self.sent = []  # the raw frames sent, for replays

    def send(self, raw):
        self.sent.append(raw)
        self.sock.sendall(raw)

    def handshake(self):
        nonce = os.urandom(32)
        self.send(frame(HELLO, struct.pack("<H", VERSION) + self.my_id + string("Tessaro") + nonce))
        kind, body = recv_frame(self.sock)
        assert kind == CHALLENGE, kind
        r_id = body[2:18]
        _, at = read_string(body, 18)
        r_nonce, salt = body[at:at + 32], body[at + 32:at + 48]
        assert len(body) == at + 48, "a challenge carries public values only"
        key = pairing_key(self.password, salt, nonce)
        transcript = nonce + r_nonce + self.my_id + r_id + salt
        # The one who connects proves first; the responder confirms.
        self.send(frame(PROOF, proof(b"DVXT-I", key, transcript)))
        try:
            kind, r_mac = recv_frame(self.sock)
        except (Closed, ConnectionResetError):
            return False  # the responder refused our proof
        if kind != CONFIRM or not hmac.compare_digest(r_mac, proof(b"DVXT-R", key, transcript)):
            return False
        keys = hkdf(key, nonce + r_nonce, b"DVXT-channel" + transcript, 64)
        self.out, self.inn = Sealer(keys[:32]), Sealer(keys[32:])
        return True

    def send_sealed(self, message):
        self.send(self.out.seal(message))

    def recv_sealed(self):
        length, body = recv_raw(self.sock)
        m = self.inn.open(length, body)
        return m[0], m[1:]

    def profiles_and_target(self, profile_id, text="TessaroApp1:py 9"):
        self.send_sealed(bytes([PROFILES]) + struct.pack("<H", 1) + profile_id + string(text) + string("a"))
        for _ in range(100):
            kind, body = self.recv_sealed()
            if kind == PROFILES:
                (count,) = struct.unpack_from("<H", body, 0)
                assert count >= 1
                return body[2:18]
        raise SystemExit("no profile list")

    def wait_closed(self, seconds=10):
        """Reads sealed frames until the other side closes (or the time is up)."""
        self.sock.shutdown(socket.SHUT_WR)
        seconds = waited(seconds)
        end = time.time() + seconds
        self.sock.settimeout(seconds)
        while time.time() < end:
            self.recv_sealed()
        raise socket.timeout()


def resource_message(profile_id, target, hint, data):
    return bytes([RESOURCE]) + profile_id + target + string(hint) + struct.pack("<I", len(data)) + data


def run_guess(a, host, tcp_port, my_id):
    start = time.time()
    for _ in range(a.tries):
        s = Session(host, tcp_port, my_id, a.password)
        try:
            ok = s.handshake()
            if ok:
                print("paired", flush=True)
                return
            s.send(frame(PROOF, os.urandom(32)))  # a guess the responder refuses
            recv_frame(s.sock)
            print("answered %.3f" % (time.time() - start), flush=True)
        except (Closed, ConnectionResetError, BrokenPipeError):
            # Before any challenge: turned away; after one: the guess failed.
            print(("failed %.3f" if len(s.sent) > 1 else "refused %.3f") % (time.time() - start), flush=True)
        finally:
            s.sock.close()
        time.sleep(a.gap)


def run_rogue(a):
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.bind(("127.0.0.1", a.listen))
    srv.listen(4)
    srv.settimeout(waited(20))
    print("listening %d" % srv.getsockname()[1], flush=True)
    if a.salt:
        run_fixed_salt(a, srv, bytes.fromhex(a.salt))
        return
    conn, _ = srv.accept()
    conn.settimeout(waited(10))
    kind, body = recv_frame(conn)
    print("hello %d %d" % (kind, len(body)), flush=True)
    conn.sendall(frame(CHALLENGE, struct.pack("<H", VERSION) + os.urandom(16) + string("Tessaro") + os.urandom(32)
                       + os.urandom(16)))
    try:
        for _ in range(100):
            kind, body = recv_frame(conn)
            print("frame %d %d" % (kind, len(body)), flush=True)
    except (Closed, ConnectionResetError):
        print("closed", flush=True)
    except socket.timeout:
        print("timeout", flush=True)


def run_fixed_salt(a, srv, salt):
    """A rogue responder that gives every initiator the same salt, with a
    table of one entry: the right code, stretched once for that salt as
    protocol 3 stretched it. Each proof it is sent is checked against that
    entry and against the code stretched for the exchange."""
    table = hashlib.pbkdf2_hmac("sha256", a.password.encode("utf-8"), b"DVXT-pair" + salt, ITERATIONS, 32)
    for _ in range(a.exchanges):
        conn, _ = srv.accept()
        conn.settimeout(waited(10))
        try:
            kind, body = recv_frame(conn)
            assert kind == HELLO, kind
            i_id = body[2:18]
            _, at = read_string(body, 18)
            i_nonce = body[at:at + 32]
            r_id, r_nonce = os.urandom(16), os.urandom(32)
            conn.sendall(frame(CHALLENGE, struct.pack("<H", VERSION) + r_id + string("Tessaro") + r_nonce + salt))
            kind, mac = recv_frame(conn)
            assert kind == PROOF, kind
        finally:
            conn.close()
        transcript = i_nonce + r_nonce + i_id + r_id + salt
        key = pairing_key(a.password, salt, i_nonce)
        print("table %s" % ("yes" if proof(b"DVXT-I", table, transcript) == mac else "no"), flush=True)
        print("exchange %s %s" % (key.hex(), "yes" if proof(b"DVXT-I", key, transcript) == mac else "no"), flush=True)


def run_proofs(a, host, tcp_port):
    import select
    sources = a.sources.split(",")
    conns = {}  # source -> [socket, hello and proof sent]
    opened = 0

    def open_from(source):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((source, 0))
        s.setblocking(False)
        s.connect_ex((host, tcp_port))
        return [s, False]

    def hello_and_proof():
        hello = frame(HELLO, struct.pack("<H", VERSION) + os.urandom(16) + string("Tessaro") + os.urandom(32))
        return hello + frame(PROOF, os.urandom(32))

    end = time.time() + a.hold
    announced = False
    while time.time() < end:
        for src in sources:
            if conns.get(src) is None and opened < a.count:
                conns[src] = open_from(src)
                opened += 1
        if not announced and len(conns) == len(sources):
            print("flooding", flush=True)
            announced = True
        live = [c for c in conns.values() if c]
        if not live:
            break
        readable, writable, _ = select.select([c[0] for c in live if c[1]], [c[0] for c in live if not c[1]], [], 0.05)
        for src, c in list(conns.items()):
            if not c:
                continue
            closed = False
            try:
                if c[0] in writable:
                    c[0].send(hello_and_proof())  # one write
                    c[1] = True
                if c[0] in readable and c[0].recv(4096) == b"":
                    closed = True
            except OSError:
                closed = True
            if closed:
                c[0].close()
                conns[src] = None
    for c in conns.values():
        if c:
            c[0].close()
    print("opened %d" % opened, flush=True)


def selected(sel, hold, tick=None):
    """The socket and data of each event of the selector, for hold seconds;
    tick (when given) is called at least every 20 ms."""
    end = time.time() + hold
    while time.time() < end:
        for key, _ in sel.select(0.1 if tick is None else 0.02):
            yield key.fileobj, key.data
        if tick:
            tick()


def answer_datagram(manager_id, tcp_port, text="Tessaro"):
    return MAGIC + struct.pack("<HB", VERSION, 2) + manager_id + string(text) + struct.pack("<H", tcp_port)


def raise_file_limit(want):
    """Room for want descriptors, as far as the hard limit allows."""
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (want if hard == resource.RLIM_INFINITY else min(want, hard), hard))


def run_fakes(a):
    import selectors
    # A listener for each fake and a connection to each: more than the
    # usual 1024 descriptors, and more than select() can watch.
    raise_file_limit(2 * a.count + 64)
    sel = selectors.DefaultSelector()
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    udp.bind(("0.0.0.0", a.port))
    sel.register(udp, selectors.EVENT_READ, "query")
    # Answers go out from the discovery port, or from --source when given
    # (the rogue's own address); the fakes listen on that address.
    source = a.source or "127.0.0.1"
    out = udp
    if a.source:
        out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        out.bind((a.source, 0))
    listeners = []
    for i in range(a.count):
        srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        srv.bind((source, 0))
        srv.listen(8)
        srv.setblocking(False)
        fake = (os.urandom(16), i % a.answering == 0)
        listeners.append((srv, fake))
        sel.register(srv, selectors.EVENT_READ, ("listener", fake))
    held = []
    if a.count <= 64:
        for _, (fake_id, answers) in listeners:
            print("fake %s %s" % (fake_id.hex(), "challenge" if answers else "silent"), flush=True)
    print("ready", flush=True)
    for r, what in selected(sel, a.hold):
        if what == "query":
            data, sender = udp.recvfrom(2048)
            if data[:4] != MAGIC or len(data) < 7 or data[6] != 1 or not sender[0].startswith("127."):
                continue
            for srv, (fake_id, _) in listeners:
                out.sendto(answer_datagram(fake_id, srv.getsockname()[1]), sender)
            print("answered %d" % len(listeners), flush=True)
        elif what[0] == "listener":
            try:
                conn, _ = r.accept()
            except OSError:
                continue
            sel.register(conn, selectors.EVENT_READ, ("conn", what[1]))
        else:
            fake_id, answers = what[1]
            try:
                data = r.recv(4096)
            except OSError:
                data = b""
            if data and answers:
                r.sendall(frame(CHALLENGE, struct.pack("<H", VERSION) + fake_id + string("Tessaro")
                                + os.urandom(32) + os.urandom(16)))
            sel.unregister(r)  # says nothing more; held until the end
            held.append(r)
    for c in held:
        c.close()
    for srv, _ in listeners:
        srv.close()
    if out is not udp:
        out.close()
    udp.close()


def discovery_socket(port):
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    udp.bind(("0.0.0.0", port))
    return udp


def query_datagram(my_id):
    return MAGIC + struct.pack("<HB", VERSION, 1) + my_id


def run_shadow(a):
    import selectors
    # The id of the manager that answers: asked for as anyone may.
    shadowed = None
    asker = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    asker.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    asker.bind(("127.0.0.1", 0))
    asker.settimeout(waited(0.5))
    own = os.urandom(16)
    for _ in range(20):
        asker.sendto(query_datagram(own), ("127.255.255.255", a.port))
        try:
            data, _ = asker.recvfrom(2048)
        except socket.timeout:
            continue
        if data[:4] == MAGIC and len(data) >= 23 and data[6] == 2:
            shadowed = data[7:23]
            break
    asker.close()
    if shadowed is None:
        raise SystemExit("nobody answered")
    print("shadowing %s" % shadowed.hex(), flush=True)
    sel = selectors.DefaultSelector()
    udp = discovery_socket(a.port)
    sel.register(udp, selectors.EVENT_READ, "query")

    def listener(address="127.0.0.1"):
        srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        srv.bind((address, 0))
        srv.listen(8)
        srv.setblocking(False)
        sel.register(srv, selectors.EVENT_READ, "listener")
        return srv

    # With --crowd: the transports of the next answer, made ready before the
    # query comes, two on each address never used before.
    crowds = 8
    used = [0]

    def crowd():
        out = []
        for _ in range(a.crowd // 2):
            n = used[0]
            used[0] += 1
            address = "127.%d.%d.%d" % (16 + n // 62500, (n // 250) % 250, 1 + n % 250)
            out.append((address, [listener(address), listener(address)]))
        return out

    if a.crowd:
        raise_file_limit((crowds + 1) * (a.crowd + a.crowd // 2) + 256)
    ready = crowd() if a.crowd else []
    answered = 0
    listeners = [listener()]
    proofs = 0
    challenges = {}  # connection -> when its challenge is due

    def challenge(conn):
        try:
            conn.sendall(frame(CHALLENGE, struct.pack("<H", VERSION) + shadowed + string("Tessaro")
                               + os.urandom(32) + os.urandom(16)))
        except OSError:
            pass

    def send_due():
        now = time.time()
        for conn, due in list(challenges.items()):
            if due <= now:
                del challenges[conn]
                challenge(conn)

    for r, what in selected(sel, a.hold, send_due if a.delay else None):
        if what == "query":
            data, sender = udp.recvfrom(2048)
            if data[:4] != MAGIC or len(data) < 23 or data[6] != 1 or data[7:23] in (own, shadowed):
                continue
            if not sender[0].startswith("127."):
                continue
            if a.crowd:
                if answered == crowds:
                    continue
                for address, servers in ready:
                    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    out.bind((address, 0))
                    for srv in servers:
                        out.sendto(answer_datagram(shadowed, srv.getsockname()[1]), sender)
                    out.close()
                print("crowded %d" % (2 * len(ready)), flush=True)
                answered += 1
                ready = crowd() if answered < crowds else []
                continue
            if a.fresh and len(listeners) < 200:
                listeners.append(listener())
            udp.sendto(answer_datagram(shadowed, listeners[-1].getsockname()[1]), sender)
        elif what == "listener":
            try:
                conn, _ = r.accept()
            except OSError:
                continue
            conn.setblocking(True)
            conn.settimeout(waited(2))
            sel.register(conn, selectors.EVENT_READ, "conn")
        else:
            try:
                kind, _ = recv_frame(r)
            except (Closed, OSError):
                kind = None
            if kind == HELLO:
                if a.delay:
                    challenges[r] = time.time() + a.delay
                else:
                    challenge(r)
                continue
            if kind == PROOF:
                proofs += 1
                if not a.crowd:
                    print("proof %d" % proofs, flush=True)
            challenges.pop(r, None)
            sel.unregister(r)
            r.close()
    for key in list(sel.get_map().values()):
        key.fileobj.close()
    if a.crowd:
        print("proofs %d" % proofs, flush=True)


def query_from(port, target):
    """Prints "ready", then waits (30 s at most, on an unloaded machine) for a
    query of the manager target on the discovery port; the address it came
    from."""
    udp = discovery_socket(port)
    udp.settimeout(0.5)
    print("ready", flush=True)
    where = None
    end = time.time() + waited(30)
    while where is None and time.time() < end:
        try:
            data, sender = udp.recvfrom(2048)
        except socket.timeout:
            continue
        if data[:4] == MAGIC and len(data) >= 23 and data[6] == 1 and data[7:23] == target:
            where = sender
    udp.close()
    if where is None:
        raise SystemExit("the manager never asked")
    assert where[0].startswith("127."), where
    return where


def run_bursts(a):
    target, real = bytes.fromhex(a.target), bytes.fromhex(a.real)
    where = query_from(a.port, target)
    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    out.bind(("127.3.0.1", 0))
    for _ in range(2):
        for i in range(a.count):
            out.sendto(answer_datagram(os.urandom(16), 1024 + i), where)
        time.sleep(0.1)
    out.close()
    last = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    last.bind(("127.3.0.2", 0))
    last.sendto(answer_datagram(real, 4242), where)
    last.close()
    print("sent", flush=True)


def run_queries(a):
    import selectors
    target = bytes.fromhex(a.target)

    def ask(times, first):
        """Queries to the discovery port at first and then 0.1 s apart, each
        from a socket of its own. The time each was sent and the time the
        target's answer came (None: not within 5 s on an unloaded machine)."""
        sel = selectors.DefaultSelector()
        socks = []
        for i in range(times):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
            s.bind(("127.0.0.1", 0))
            s.setblocking(False)
            sel.register(s, selectors.EVENT_READ, i)
            socks.append(s)
        sent, came = [None] * times, [None] * times
        end = first + 0.1 * (times - 1) + waited(5.0)
        n = 0
        while time.time() < end and (n < times or None in came):
            now = time.time()
            while n < times and now >= first + 0.1 * n:
                socks[n].sendto(query_datagram(os.urandom(16)), ("127.255.255.255", a.port))
                sent[n] = time.time()
                n += 1
            due = first + 0.1 * n if n < times else end
            for key, _ in sel.select(max(0.0, min(due, end) - time.time())):
                i = key.data
                try:
                    data, _ = socks[i].recvfrom(2048)
                except OSError:
                    continue
                if data[:4] == MAGIC and len(data) >= 23 and data[6] == 2 and data[7:23] == target:
                    if came[i] is None and time.time() - sent[i] <= waited(5.0):
                        came[i] = time.time()
        for s in socks:
            s.close()
        return sent, came

    def waits(sent, came):
        return [(c - s) * 1000 for s, c in zip(sent, came) if c is not None]

    sent, came = ask(20, time.time())
    w = waits(sent, came)
    print("before %d answered %d worst %.1f" % (len(sent), len(w), max(w) if w else -1), flush=True)
    flooded = 0
    if a.burst:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.2.0.1", 0))
        query = query_datagram(os.urandom(16))
        for _ in range(a.burst):
            try:
                s.sendto(query, ("127.0.0.1", a.port))
            except OSError:
                pass
            flooded += 1
        s.close()
    else:
        raise_file_limit(a.count + 64)
        senders = []
        for i in range(a.count):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind(("127.2.%d.%d" % (i // 250, 1 + i % 250), 0))
            s.setblocking(False)
            senders.append((s, query_datagram(os.urandom(16))))
        end = time.time() + a.hold
        while time.time() < end:
            for s, query in senders:
                try:
                    s.sendto(query, ("127.0.0.1", a.port))
                except OSError:
                    pass  # a full buffer: the query is lost, as on a LAN
            flooded += len(senders)
        for s, _ in senders:
            s.close()
    ended = time.time()
    print("flooded %d" % flooded, flush=True)
    sent, came = ask(20, ended + 0.2)
    w = waits(sent, came)
    answers = [c for c in came if c is not None]
    print("after %d answered %d first %.1f worst %.1f" % (len(sent), len(w), (min(answers) - ended) * 1000
                                                          if answers else -1, max(w) if w else -1), flush=True)


def run_answers(a):
    import statistics
    import threading
    target = bytes.fromhex(a.target)
    count = a.count
    raise_file_limit(count + 64)
    senders = []
    for i in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.1.%d.%d" % (i // 250, 1 + i % 250), 0))
        s.setblocking(False)
        senders.append(s)
    where = query_from(a.port, target)
    print("flooding", flush=True)
    ids = [os.urandom(16) for _ in range(4096)]
    datagrams = [answer_datagram(ids[i], 1024 + i % 60000) for i in range(len(ids))]
    stop = threading.Event()
    sent = [0]

    def flood():
        start = time.time()
        n = 0
        while not stop.is_set():
            due = int((time.time() - start) * a.rate)
            while n < due:
                try:
                    senders[n % count].sendto(datagrams[n % len(datagrams)], where)
                except OSError:
                    pass  # a full buffer: the answer is lost, as on a LAN
                n += 1
            time.sleep(0.001)
        sent[0] = n

    thread = threading.Thread(target=flood)
    thread.start()
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    probe.bind(("127.0.0.1", 0))
    waits, lost = [], 0
    end = time.time() + a.hold
    while time.time() < end:
        asked = time.time()
        probe.sendto(query_datagram(os.urandom(16)), ("127.255.255.255", a.port))
        answered = None
        while answered is None and time.time() < asked + waited(2.0):
            probe.settimeout(max(0.01, asked + waited(2.0) - time.time()))
            try:
                data, _ = probe.recvfrom(2048)
            except socket.timeout:
                break
            if data[:4] == MAGIC and len(data) >= 23 and data[6] == 2 and data[7:23] == target:
                answered = time.time() - asked
        if answered is None:
            lost += 1
        else:
            waits.append(answered * 1000)
        time.sleep(max(0.0, asked + 0.2 - time.time()))
    stop.set()
    thread.join()
    probe.close()
    for s in senders:
        s.close()
    median = statistics.median(waits) if waits else -1
    worst = max(waits) if waits else -1
    print("probes %d lost %d median %.1f worst %.1f" % (len(waits) + lost, lost, median, worst), flush=True)
    print("sent %d" % sent[0], flush=True)


def run_probe(host, tcp_port, my_id):
    sock = socket.create_connection((host, tcp_port), timeout=waited(3))
    hello = frame(HELLO, struct.pack("<H", VERSION) + my_id + string("Tessaro") + os.urandom(32))
    sock.sendall(hello)
    reply = b""
    end = time.time() + waited(3)
    try:
        while time.time() < end and len(reply) < 65536:
            part = sock.recv(4096)
            if not part:
                break
            reply += part
    except (socket.timeout, ConnectionResetError):
        pass
    sock.close()
    print("hello " + hello.hex(), flush=True)
    print("reply " + reply.hex(), flush=True)


def run_hold(a, host, tcp_port):
    import select
    sources = a.sources.split(",")
    opened = 0

    def open_from(source):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((source, 0))
        s.settimeout(waited(2))
        try:
            s.connect((host, tcp_port))
        except OSError:
            s.close()
            return None
        return s

    held = {}
    for src in sources:
        held[src] = open_from(src)
        opened += 1
    print("holding %d" % sum(1 for s in held.values() if s), flush=True)
    reopened = 0
    end = time.time() + a.hold
    while time.time() < end and opened < a.count:
        live = [s for s in held.values() if s]
        ready = select.select(live, [], [], 0.05)[0] if live else []
        for src, s in list(held.items()):
            closed = s is None
            if s in ready:
                try:
                    closed = s.recv(4096) == b""
                except OSError:
                    closed = True
            if closed and opened < a.count:
                if s:
                    s.close()
                held[src] = open_from(src)
                opened += 1
                reopened += 1
        if not live:
            time.sleep(0.05)
    for s in held.values():
        if s:
            s.close()
    print("reopened %d" % reopened, flush=True)


def run_flood(a, host, tcp_port):
    sources = a.sources.split(",")
    socks = []
    for i in range(a.count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((sources[i % len(sources)], 0))
        s.setblocking(False)
        try:
            s.connect((host, tcp_port))
        except BlockingIOError:
            pass
        socks.append(s)
    print("opened %d" % len(socks), flush=True)

    # Counted on the responder's side, from the kernel's table of TCP
    # sockets: the client side is no measure. A connection whose last
    # handshake packet came while the responder's accept queue was full is
    # dropped there without a word, and looks open here for good.
    def hex_address(ip, port):
        return "%08X:%04X" % (struct.unpack("<I", socket.inet_aton(ip))[0], port)

    responder = hex_address(host, tcp_port)
    flooders = {hex_address(ip, 0)[:8] for ip in sources}

    def count_held():
        held = 0
        with open("/proc/net/tcp") as table:
            next(table)
            for line in table:
                local, remote, state = line.split()[1:4]
                if local == responder and state == "01" and remote[:8] in flooders:
                    held += 1
        return held

    # A busy machine turns the connections away more slowly: count again
    # until the count has stopped falling for 1.5 seconds, for at most 8
    # seconds more (each as many times longer as the machine is slower).
    time.sleep(waited(2.0))
    held = count_held()
    steady = 0
    for _ in range(16):
        time.sleep(waited(0.5))
        now = count_held()
        steady = steady + 1 if now >= held else 0
        held = min(held, now)
        if steady == 3:
            break
    print("held %d" % held, flush=True)
    time.sleep(a.hold)
    for s in socks:
        s.close()
    print("done", flush=True)


def run_stream(a, host, tcp_port):
    sessions = []
    for _ in range(a.count):
        s = Session(host, tcp_port, os.urandom(16), a.password)
        assert s.handshake()
        profile_id = os.urandom(16)
        target = s.profiles_and_target(profile_id)
        s.send_sealed(bytes([CONNECT]) + profile_id + target)
        sessions.append((s, profile_id, target))
    print("paired %d" % len(sessions), flush=True)
    sealed = []
    for s, profile_id, target in sessions:
        raw = s.out.seal(resource_message(profile_id, target, "Text", b"x" * a.size))
        s.sock.sendall(raw[:4 + 1024])  # the length and a first part: room is asked for
        sealed.append(raw)
    time.sleep(waited(1.0))
    refused = set()
    for i, ((s, _, _), raw) in enumerate(zip(sessions, sealed)):
        try:
            s.sock.sendall(raw[4 + 1024:])
        except (ConnectionResetError, BrokenPipeError, socket.timeout):
            refused.add(i)
    time.sleep(waited(1.5))
    for i, (s, _, _) in enumerate(sessions):
        if i not in refused:
            s.sock.setblocking(False)
            try:
                if s.sock.recv(65536) == b"":
                    refused.add(i)
            except BlockingIOError:
                pass
            except OSError:
                refused.add(i)
        print("stream-refused" if i in refused else "stream-sent", flush=True)
    for s, _, _ in sessions:
        s.sock.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0, help="discovery port")
    ap.add_argument("--connect", type=int, default=0, help="transport port, without discovery")
    ap.add_argument("--password", default="")
    ap.add_argument("--mode", default="normal")
    ap.add_argument("--resource", action="append", default=[])
    ap.add_argument("--tries", type=int, default=20)
    ap.add_argument("--gap", type=float, default=0.05)
    ap.add_argument("--listen", type=int, default=0)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--sources", default="127.0.0.2")
    ap.add_argument("--hold", type=float, default=3.0)
    ap.add_argument("--size", type=int, default=1 << 20)
    ap.add_argument("--fill", type=int, default=0, help="bytes of one more resource, hint Textbig")
    ap.add_argument("--profile", default="TessaroApp1:py 9", help="the text of the profile it lists")
    ap.add_argument("--salt", default="", help="rogue: the salt (hex) of every challenge")
    ap.add_argument("--exchanges", type=int, default=2, help="rogue with --salt: the hellos it answers")
    ap.add_argument("--answering", type=int, default=2, help="fakes: one in this many sends a challenge")
    ap.add_argument("--source", default="", help="fakes: the rogue's own address (127.x.y.z), else the discovery port's")
    ap.add_argument("--fresh", action="store_true", help="shadow: a new listener for each query")
    ap.add_argument("--target", default="", help="answers: the id (hex) of the manager flooded")
    ap.add_argument("--rate", type=int, default=25000, help="answers: datagrams a second")
    ap.add_argument("--real", default="", help="bursts: the id (hex) of the last answer")
    ap.add_argument("--burst", type=int, default=0, help="queries: the queries of one burst from one socket")
    ap.add_argument("--crowd", type=int, default=0, help="shadow: answers to each query, each from a new transport")
    ap.add_argument("--delay", type=float, default=0.0, help="shadow: seconds from a hello to its challenge")
    ap.add_argument("--slowness", type=float, default=1.0, help="how many times slower than unloaded the machine runs")
    a = ap.parse_args()
    global SLOWNESS
    assert 1.0 <= a.slowness <= 10.0
    SLOWNESS = a.slowness
    limit = {"hold": 5000, "proofs": 60000, "fakes": 1024, "answers": 4096, "queries": 4096, "bursts": 1000}.get(a.mode, 500)
    assert a.source == "" or a.source.startswith("127.")
    assert a.tries <= 100 and a.count <= limit and a.hold <= 180 and a.fill <= 1 << 30 and a.exchanges <= 10
    assert a.answering >= 1 and 0 < a.rate <= 100000 and a.burst <= 100000 and a.crowd <= 2048
    assert 0 <= a.delay <= 5

    if a.mode == "shadow":
        run_shadow(a)
        return
    if a.mode == "answers":
        run_answers(a)
        return
    if a.mode == "queries":
        run_queries(a)
        return
    if a.mode == "bursts":
        run_bursts(a)
        return

    if a.mode == "rogue":
        run_rogue(a)
        return
    if a.mode == "fakes":
        run_fakes(a)
        return
    if a.connect:
        my_id, host, tcp_port = os.urandom(16), "127.0.0.1", a.connect
    else:
        my_id, host, tcp_port = discover(a.port)
    assert host.startswith("127."), host
    print("found", flush=True)
    if a.mode == "guess":
        run_guess(a, host, tcp_port, my_id)
        return
    if a.mode == "flood":
        run_flood(a, host, tcp_port)
        return
    if a.mode == "hold":
        run_hold(a, host, tcp_port)
        return
    if a.mode == "proofs":
        run_proofs(a, host, tcp_port)
        return
    if a.mode == "probe":
        run_probe(host, tcp_port, my_id)
        return
    if a.mode == "stream":
        run_stream(a, host, tcp_port)
        return

    s = Session(host, tcp_port, my_id, a.password)
    sock = s.sock
    profile_id = os.urandom(16)
    try:
        if a.mode == "early":
            sock.sendall(frame(RESOURCE, profile_id + os.urandom(16) + string("Text") + struct.pack("<I", 2) + b"hi"))
            recv_frame(sock)
            return
        if not s.handshake():
            print("bad proof", flush=True)
            return
        print("paired", flush=True)
        target = s.profiles_and_target(profile_id, a.profile)
        s.send_sealed(bytes([CONNECT]) + profile_id + target)
        if a.mode == "oversize":
            # A frame that declares more than the stream limit, then some of it.
            sock.sendall(struct.pack("<I", 0x7FFFFFFF) + b"\0" * 65536)
            print("sent", flush=True)
        if a.mode == "replay":
            s.send(s.sent[-1])  # the connect frame once more
            print("sent", flush=True)
        if a.mode == "flip":
            raw = bytearray(s.out.seal(resource_message(profile_id, target, "Text", b"flipped")))
            raw[len(raw) // 2] ^= 0x10
            s.send(bytes(raw))
            print("sent", flush=True)
        if a.fill:
            # One resource of --fill bytes "x". The receiver opens the stream
            # as it arrives, which on a busy machine takes longer than the ten
            # seconds a single frame gets.
            sock.settimeout(waited(300))
            s.out.seal_to(sock, resource_message(profile_id, target, "Textbig", b"")[:-4] +
                          struct.pack("<I", a.fill), a.fill)
            sock.settimeout(waited(10))
            print("sent", flush=True)
        for r in a.resource:
            hint, value = r.split("=", 1)
            data = open(value[1:], "rb").read() if value.startswith("@") else value.encode("latin-1")
            s.send_sealed(resource_message(profile_id, target, hint, data))
            print("sent", flush=True)
        # Let the other side read everything, then wait for it to close.
        s.wait_closed()
    except (Closed, ConnectionResetError, BrokenPipeError):
        print("closed", flush=True)
    except socket.timeout:
        print("timeout", flush=True)
    finally:
        sock.close()
        if a.mode == "replay":
            # The hello and proof of that pairing on a new connection: the
            # responder's fresh nonce and salt make the old proof worthless.
            s2 = socket.create_connection((host, tcp_port), timeout=waited(10))
            try:
                s2.sendall(s.sent[0])
                recv_frame(s2)
                s2.sendall(s.sent[1])
                recv_frame(s2)
                print("replay answered", flush=True)
            except (Closed, ConnectionResetError, BrokenPipeError):
                print("replay closed", flush=True)
            except socket.timeout:
                print("replay timeout", flush=True)
            finally:
                s2.close()
        print("done", flush=True)


if __name__ == "__main__":
    main()
