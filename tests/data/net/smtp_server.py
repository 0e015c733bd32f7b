#!/usr/bin/python3
"""An SMTP server for the mail tests (python3-aiosmtpd), on 127.0.0.1 only.
It prints its port on the first line of stdout, logs the commands that matter
(STARTTLS, AUTH, MAIL, RCPT; no secrets) to --log, writes each message it
receives to --out/<n>.eml, and ends after --lifetime seconds.

  --tls starttls  STARTTLS offered and required before MAIL and AUTH (default)
  --tls implicit  TLS from the first byte (the port of SMTPS)
  --tls none      no TLS
With --auth-required, mail is taken only after AUTH as --user/--password.
"""
import argparse
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--tls", choices=["starttls", "implicit", "none"], default="starttls")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", default="me")
    p.add_argument("--password", default="secret")
    p.add_argument("--auth-required", action="store_true")
    p.add_argument("--log", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--lifetime", type=int, default=60)
    args = p.parse_args()
    log = open(args.log, "a", buffering=1)
    os.makedirs(args.out, exist_ok=True)
    received = [0]

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            received[0] += 1
            with open(os.path.join(args.out, f"{received[0]}.eml"), "wb") as f:
                f.write(envelope.original_content or envelope.content)
            log.write(f"DATA {received[0]}\n")
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        log.write(f"AUTH-RESULT {mechanism} {'ok' if ok else 'refused'}\n")
        return AuthResult(success=ok)

    class LoggingSMTP(SMTP):
        async def smtp_STARTTLS(self, arg):
            log.write("STARTTLS\n")
            return await super().smtp_STARTTLS(arg)

        async def smtp_AUTH(self, arg):
            log.write(f"AUTH {arg.split(' ')[0] if arg else ''}\n")
            return await super().smtp_AUTH(arg)

        async def smtp_MAIL(self, arg):
            log.write(f"MAIL {arg}\n")
            return await super().smtp_MAIL(arg)

        async def smtp_RCPT(self, arg):
            log.write(f"RCPT {arg}\n")
            return await super().smtp_RCPT(arg)

    def factory():
        return LoggingSMTP(
            Handler(),
            tls_context=context if args.tls == "starttls" else None,
            require_starttls=args.tls == "starttls",
            authenticator=authenticator,
            auth_required=args.auth_required,
            auth_require_tls=args.tls == "starttls",
            decode_data=False,
        )

    async def serve():
        loop = asyncio.get_running_loop()
        try:
            server = await loop.create_server(
                factory, "127.0.0.1", args.port, ssl=context if args.tls == "implicit" else None)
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

    asyncio.run(serve())


main()
