#!/usr/bin/python3
"""Makes the cryptography fixtures with the openssl command-line tool:

aes_table.txt  one line per AES key size and cipher mode: bits, mode number
               (1 CBC, 2 ECB, 3 OFB, 4 CFB with 8-bit feedback, 5 CBC with
               ciphertext stealing), key, IV, plain text and cipher text in hex,
               the cipher text from `openssl enc -nopad`.
signer.pfx     a self-signed RSA certificate with its key, password "dravix-test".
signer.pem     that certificate alone, to verify signatures against.

Run from this folder: /usr/bin/python3 make_crypto_fixtures.py
"""
import subprocess

MODES = [(1, "cbc"), (2, "ecb"), (3, "ofb"), (4, "cfb8"), (5, "cbc-cts")]
KEYS = {128: "000102030405060708090a0b0c0d0e0f",
        192: "000102030405060708090a0b0c0d0e0f1011121314151617",
        256: "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"}
IV = "f0e1d2c3b4a5968778695a4b3c2d1e0f"
# Four blocks, so that chaining shows.
PLAIN = bytes(range(7, 71))


def enc(bits, mode, key):
    args = ["openssl", "enc", "-aes-%d-%s" % (bits, mode), "-nopad", "-K", key]
    if mode != "ecb":
        args += ["-iv", IV]
    return subprocess.run(args, input=PLAIN, capture_output=True, check=True).stdout


with open("aes_table.txt", "w") as out:
    for bits, key in KEYS.items():
        for number, mode in MODES:
            out.write("%d %d %s %s %s %s\n" % (bits, number, key, IV, PLAIN.hex(), enc(bits, mode, key).hex()))

subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key",
                "-out", "signer.pem", "-days", "36500", "-subj", "/CN=Dravix test signer", "-sha256"],
               check=True, capture_output=True)
subprocess.run(["openssl", "pkcs12", "-export", "-in", "signer.pem", "-inkey", "signer.key", "-out", "signer.pfx",
                "-passout", "pass:dravix-test", "-name", "Dravix test signer"], check=True, capture_output=True)
subprocess.run(["rm", "-f", "signer.key"], check=True)
