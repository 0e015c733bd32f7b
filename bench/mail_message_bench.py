#!/usr/bin/python3
"""The reference of MailMessageBench: Python's email package builds a message
with a 10 MB attachment, writes it and parses it back with the attachment
decoded. Prints "build_seconds parse_seconds", the best of three runs."""
import email
import email.message
import email.policy
import time

data = bytes((i * 7919) & 0xFF for i in range(10 << 20))
best_build = best_parse = None
for _ in range(3):
    t0 = time.perf_counter()
    msg = email.message.EmailMessage()
    msg["From"] = "me@example.org"
    msg["To"] = "a@example.org"
    msg["Subject"] = "Grüße"
    msg.set_content("Hello,\nthe file is attached.\n")
    msg.add_attachment(data, maintype="application", subtype="octet-stream", filename="big.bin")
    raw = msg.as_bytes(policy=email.policy.SMTP)
    t1 = time.perf_counter()
    parsed = email.message_from_bytes(raw, policy=email.policy.default)
    payload = [p.get_payload(decode=True) for p in parsed.iter_attachments()]
    t2 = time.perf_counter()
    assert payload[0] == data
    best_build = min(best_build or 1e9, t1 - t0)
    best_parse = min(best_parse or 1e9, t2 - t1)
print(best_build, best_parse)
