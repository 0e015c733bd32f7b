#!/usr/bin/python3
"""Reads records of (32-bit little-endian key length, key, 32-bit data length,
data) from the file named and prints, for each, SHA-1, SHA-256 and SHA-512 of
the data and HMAC-SHA1 of the data under the key, in hex, one record a line.
The cryptography tests compare the engine's digests with these."""
import hashlib
import hmac
import struct
import sys

data = open(sys.argv[1], "rb").read()
pos = 0
while pos < len(data):
    (n,) = struct.unpack_from("<I", data, pos)
    key = data[pos + 4:pos + 4 + n]
    pos += 4 + n
    (n,) = struct.unpack_from("<I", data, pos)
    msg = data[pos + 4:pos + 4 + n]
    pos += 4 + n
    print(hashlib.sha1(msg).hexdigest(), hashlib.sha256(msg).hexdigest(), hashlib.sha512(msg).hexdigest(),
          hmac.new(key, msg, hashlib.sha1).hexdigest())
