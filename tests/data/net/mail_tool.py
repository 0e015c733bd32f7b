#!/usr/bin/python3
"""Reads a mail message with Python's email package and prints what it holds
as JSON: the address headers, subject, plain text body and every attachment's
name and SHA-256. Used by the mail tests as the independent reader.

    mail_tool.py read MESSAGE_FILE
"""
import email
import email.policy
import hashlib
import json
import sys


def read(path):
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    body = msg.get_body(preferencelist=("plain",))
    out = {
        "from": str(msg.get("From", "")),
        "reply_to": str(msg.get("Reply-To", "")),
        "to": [str(a) for a in (msg["To"].addresses if msg["To"] else [])],
        "to_addresses": [a.addr_spec for a in (msg["To"].addresses if msg["To"] else [])],
        "cc": [a.addr_spec for a in (msg["Cc"].addresses if msg["Cc"] else [])],
        "subject": str(msg.get("Subject", "")),
        "body": body.get_content() if body is not None else "",
        "attachments": [
            {"name": part.get_filename(), "sha256": hashlib.sha256(part.get_payload(decode=True)).hexdigest()}
            for part in msg.iter_attachments()
        ],
        "defects": len(msg.defects),
    }
    print(json.dumps(out))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "read":
        read(sys.argv[2])
    else:
        sys.exit(__doc__)
