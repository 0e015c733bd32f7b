#!/usr/bin/python3
"""A POP3 server for the mail tests, on 127.0.0.1 only, written with asyncio
and ssl. It prints its port on the first line of stdout, logs every command
(passwords masked) to --log, and ends after --lifetime seconds.

The mailbox is built with Python's email package and lives as long as the
process: DELE marks a message, QUIT removes the marked ones (RSET or a lost
connection keeps them).

  --tls stls      CAPA offers STLS; STLS starts TLS (the default)
  --tls implicit  TLS from the first byte (the port of POP3S)
  --tls none      no TLS offered at all
"""
import argparse
import asyncio
import email.message
import email.policy
import ssl
import sys

ATTACHMENT = bytes((i * 7919) & 0xFF for i in range(5000))


def build_mailbox(count):
    box = []
    for n in range(1, count + 1):
        msg = email.message.EmailMessage(policy=email.policy.SMTP)
        msg["From"] = f"Sender {n} <sender{n}@example.org>"
        msg["To"] = "me@example.org"
        msg["Date"] = f"Sat, 12 Dec 2026 10:{n % 60:02d}:00 +0000"
        if n == count:
            # The newest one has an encoded subject.
            msg["Subject"] = "placeholder"
            msg.replace_header("Subject", "=?UTF-8?B?R3LDvMOfZSBhdXMgQmVybGlu?=")
        else:
            msg["Subject"] = f"Message {n}"
        if n == count - 1:
            msg.set_content("first text part\n")
            msg.add_alternative("second text part\n.leading dot\n", subtype="plain")
        elif n == count - 2:
            msg.set_content("see the attachment\n")
            msg.add_attachment(ATTACHMENT, maintype="application", subtype="octet-stream", filename="data.bin")
        else:
            msg.set_content(f"body of message {n}\n")
        box.append(msg.as_bytes(policy=email.policy.SMTP))
    return box


class Server:
    def __init__(self, args):
        self.args = args
        self.box = build_mailbox(args.messages)
        self.log = open(args.log, "a", buffering=1)
        self.context = None
        if args.tls != "none":
            self.context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            self.context.load_cert_chain(args.cert, args.key)

    def note(self, text):
        self.log.write(text + "\n")

    async def session(self, reader, writer):
        self.note("CONNECT")
        marked = set()
        secure = self.args.tls == "implicit"

        async def send(line):
            writer.write(line.encode() + b"\r\n")
            await writer.drain()

        async def send_multi(data_lines):
            for line in data_lines:
                if line.startswith(b"."):
                    line = b"." + line
                writer.write(line + b"\r\n")
            writer.write(b".\r\n")
            await writer.drain()

        def alive():
            return [(i + 1, m) for i, m in enumerate(self.box) if (i + 1) not in marked]

        def message(arg):
            try:
                n = int(arg)
            except ValueError:
                return None
            if 1 <= n <= len(self.box) and n not in marked:
                return self.box[n - 1]
            return None

        try:
            await send("+OK test POP3 ready")
            user = None
            authed = False
            while True:
                raw = await asyncio.wait_for(reader.readline(), 30)
                if not raw:
                    break
                parts = raw.decode("latin-1").strip().split(" ")
                cmd, args = parts[0].upper(), parts[1:]
                self.note("PASS ***" if cmd == "PASS" else " ".join([cmd] + args))
                if cmd == "CAPA":
                    caps = ["USER", "TOP", "UIDL"]
                    if self.args.tls == "stls" and not secure:
                        caps.append("STLS")
                    await send("+OK capabilities")
                    await send_multi([c.encode() for c in caps])
                elif cmd == "STLS" and self.args.tls == "stls" and not secure:
                    await send("+OK begin TLS")
                    await writer.start_tls(self.context)
                    secure = True
                    self.note("TLS")
                elif cmd == "USER":
                    user = args[0] if args else ""
                    await send("+OK")
                elif cmd == "PASS":
                    if user == self.args.user and args and args[0] == self.args.password:
                        authed = True
                        await send("+OK logged in")
                    else:
                        await send("-ERR bad login")
                elif cmd == "QUIT":
                    if authed:
                        for n in sorted(marked, reverse=True):
                            del self.box[n - 1]
                        if marked:
                            self.note(f"DELETED {len(marked)}")
                    await send("+OK bye")
                    break
                elif not authed:
                    await send("-ERR not logged in")
                elif cmd == "STAT":
                    live = alive()
                    await send(f"+OK {len(live)} {sum(len(m) for _, m in live)}")
                elif cmd == "LIST":
                    live = alive()
                    await send(f"+OK {len(live)} messages")
                    await send_multi([f"{n} {len(m)}".encode() for n, m in live])
                elif cmd == "UIDL":
                    await send("+OK")
                    await send_multi([f"{n} uid{n}".encode() for n, _ in alive()])
                elif cmd in ("RETR", "TOP"):
                    m = message(args[0] if args else "")
                    if m is None:
                        await send("-ERR no such message")
                        continue
                    lines = m.split(b"\r\n")
                    if lines and lines[-1] == b"":
                        lines.pop()
                    if cmd == "TOP":
                        head = lines.index(b"") if b"" in lines else len(lines)
                        extra = int(args[1]) if len(args) > 1 else 0
                        lines = lines[: head + 1 + extra]
                    await send("+OK")
                    await send_multi(lines)
                elif cmd == "DELE":
                    if message(args[0] if args else "") is None:
                        await send("-ERR no such message")
                    else:
                        marked.add(int(args[0]))
                        await send("+OK marked")
                elif cmd == "NOOP":
                    await send("+OK")
                elif cmd == "RSET":
                    marked.clear()
                    await send("+OK")
                else:
                    await send("-ERR unknown command")
        except (asyncio.TimeoutError, ConnectionError, ssl.SSLError) as e:
            self.note(f"ERROR {type(e).__name__}")
        finally:
            self.note("CLOSE")
            writer.close()


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--tls", choices=["stls", "implicit", "none"], default="stls")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--messages", type=int, default=25)
    p.add_argument("--user", default="me")
    p.add_argument("--password", default="secret")
    p.add_argument("--log", required=True)
    p.add_argument("--lifetime", type=int, default=60)
    args = p.parse_args()
    srv = Server(args)
    try:
        server = await asyncio.start_server(
            srv.session, "127.0.0.1", args.port, ssl=srv.context if args.tls == "implicit" else None)
    except OSError as e:
        print(f"0 {e.strerror}", flush=True)
        return
    print(server.sockets[0].getsockname()[1], flush=True)
    sys.stdout.close()
    async with server:
        try:
            await asyncio.wait_for(server.serve_forever(), args.lifetime)
        except asyncio.TimeoutError:
            pass


asyncio.run(main())
