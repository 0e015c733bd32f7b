#!/usr/bin/env python3
"""Decrypts an agile-encrypted .xlsx on its own, for checking our writer.

Usage: decrypt_agile.py ENCRYPTED PASSWORD OUTPUT

Reads the compound file with a small reader of its own (header, FAT,
directory; the two streams are larger than the mini-stream cutoff), parses
EncryptionInfo with ElementTree, derives the key from the password, unwraps
the package key and checks the HMAC of the encrypted package with the
`cryptography` module, then writes the decrypted zip to OUTPUT. When msoffcrypto-tool is
installed it decrypts the file too and the two results are compared. Prints
"wrong password" and exits 2 when the verifier does not match.
"""

import base64
import hashlib
import hmac
import struct
import sys
import xml.etree.ElementTree as ET

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

FREE, END = 0xFFFFFFFF, 0xFFFFFFFE


def read_compound(data):
    assert data[:8] == bytes.fromhex("d0cf11e0a1b11ae1"), "no compound file"
    sector_size = 1 << struct.unpack_from("<H", data, 30)[0]
    fat_sectors = struct.unpack_from("<I", data, 44)[0]
    dir_start = struct.unpack_from("<I", data, 48)[0]
    difat_start, difat_count = struct.unpack_from("<II", data, 68)
    difat = list(struct.unpack_from("<109I", data, 76))
    sector = difat_start
    for _ in range(difat_count):
        off = (sector + 1) * sector_size
        entries = struct.unpack_from("<%dI" % (sector_size // 4), data, off)
        difat.extend(entries[:-1])
        sector = entries[-1]
    fat = []
    for s in difat[:fat_sectors]:
        off = (s + 1) * sector_size
        fat.extend(struct.unpack_from("<%dI" % (sector_size // 4), data, off))

    def chain(start):
        out, s, seen = bytearray(), start, set()
        while s not in (END, FREE) and s not in seen:
            seen.add(s)
            off = (s + 1) * sector_size
            out += data[off:off + sector_size]
            s = fat[s]
        return bytes(out)

    directory = chain(dir_start)
    streams = {}
    for at in range(0, len(directory), 128):
        entry = directory[at:at + 128]
        name_len = struct.unpack_from("<H", entry, 64)[0]
        kind = entry[66]
        if kind != 2 or name_len < 2:
            continue
        name = entry[:name_len - 2].decode("utf-16-le")
        start, size = struct.unpack_from("<IQ", entry, 116)
        if size >= 4096:
            streams[name] = chain(start)[:size]
    return streams


BLOCK_VERIFIER_INPUT = bytes([0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79])
BLOCK_VERIFIER_VALUE = bytes([0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E])
BLOCK_KEY = bytes([0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6])
BLOCK_HMAC_KEY = bytes([0x5F, 0xB2, 0xAD, 0x01, 0x0C, 0xB9, 0xE1, 0xF6])
BLOCK_HMAC_VALUE = bytes([0xA0, 0x67, 0x7F, 0x02, 0xB2, 0x2C, 0x84, 0x33])


def hasher(name):
    return {"SHA1": hashlib.sha1, "SHA256": hashlib.sha256, "SHA384": hashlib.sha384,
            "SHA512": hashlib.sha512}[name]


def fit(value, size, pad):
    return value[:size] if len(value) >= size else value + bytes([pad]) * (size - len(value))


def aes_cbc_decrypt(key, iv, data):
    d = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    return d.update(data) + d.finalize()


def main():
    path, password, output = sys.argv[1], sys.argv[2], sys.argv[3]
    streams = read_compound(open(path, "rb").read())
    info = streams["EncryptionInfo"]
    assert struct.unpack_from("<HH", info, 0) == (4, 4), "not the agile form"
    root = ET.fromstring(info[8:])
    ns = {"e": "http://schemas.microsoft.com/office/2006/encryption",
          "p": "http://schemas.microsoft.com/office/2006/keyEncryptor/password"}
    key_data = root.find("e:keyData", ns).attrib
    integrity = root.find("e:dataIntegrity", ns).attrib
    pk = root.find("e:keyEncryptors/e:keyEncryptor/p:encryptedKey", ns).attrib

    h = hasher(pk["hashAlgorithm"])
    salt = base64.b64decode(pk["saltValue"])
    digest = h(salt + password.encode("utf-16-le")).digest()
    for i in range(int(pk["spinCount"])):
        digest = h(struct.pack("<I", i) + digest).digest()
    key_bytes = int(pk["keyBits"]) // 8

    def unwrap(block, name):
        key = fit(h(digest + block).digest(), key_bytes, 0x36)
        return aes_cbc_decrypt(key, salt, base64.b64decode(pk[name]))

    verifier = unwrap(BLOCK_VERIFIER_INPUT, "encryptedVerifierHashInput")[:int(pk["saltSize"])]
    expected = unwrap(BLOCK_VERIFIER_VALUE, "encryptedVerifierHashValue")[:int(pk["hashSize"])]
    if h(verifier).digest() != expected:
        print("wrong password")
        sys.exit(2)
    package_key = unwrap(BLOCK_KEY, "encryptedKeyValue")[:int(key_data["keyBits"]) // 8]

    dh = hasher(key_data["hashAlgorithm"])
    data_salt = base64.b64decode(key_data["saltValue"])
    block_size = int(key_data["blockSize"])
    hash_size = int(key_data["hashSize"])

    def data_iv(block):
        return fit(dh(data_salt + block).digest(), block_size, 0x36)

    def data_decrypt(block, name):
        return aes_cbc_decrypt(package_key, data_iv(block), base64.b64decode(integrity[name]))

    encrypted = streams["EncryptedPackage"]
    hmac_key = data_decrypt(BLOCK_HMAC_KEY, "encryptedHmacKey")[:hash_size]
    hmac_value = data_decrypt(BLOCK_HMAC_VALUE, "encryptedHmacValue")[:hash_size]
    if hmac.new(hmac_key, encrypted, dh).digest() != hmac_value:
        print("hmac mismatch")
        sys.exit(3)

    size = struct.unpack_from("<Q", encrypted, 0)[0]
    plain = bytearray()
    body = encrypted[8:]
    for index, at in enumerate(range(0, len(body), 4096)):
        plain += aes_cbc_decrypt(package_key, data_iv(struct.pack("<I", index)), body[at:at + 4096])
    open(output, "wb").write(bytes(plain[:size]))
    print("decrypted", size)
    # A second, outside decryptor when one is installed.
    try:
        import io
        import msoffcrypto
    except ImportError:
        print("no msoffcrypto")
        return
    office = msoffcrypto.OfficeFile(open(path, "rb"))
    office.load_key(password=password)
    out = io.BytesIO()
    office.decrypt(out)
    print("msoffcrypto", "same" if out.getvalue() == bytes(plain[:size]) else "differs")


if __name__ == "__main__":
    main()
