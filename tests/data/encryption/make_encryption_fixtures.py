#!/usr/bin/python3
"""Makes the fixtures of the encryption tests. Run by hand:

    /usr/bin/python3 make_encryption_fixtures.py

(LibreOffice with python3-uno comes from `scripts/install-deps --fixtures`; the
tests never run it. Neither LibreOffice 7.4 headless nor Debian's msoffcrypto-tool
writes an encrypted .xlsx, so the encrypted packages are built here; msoffcrypto-tool,
when installed, decrypts what the tests assemble from them.)

  verifiers.txt        password (UTF-16 code units in hex, '-' for empty), openpyxl's
                       hash_password, xlwt's PASSWORD record verifier ('-' where xlwt
                       does not apply: characters above Latin-1)
  lo_plain.xls         LibreOffice (lo_protect.py): the workbook of known values
  lo_password.xls      the same saved with the open password "Dravix-43" (RC4)
  lo_structure.xls     the same with only its structure protected ("struct")
  values.txt           the cells of that workbook: row, column, value
  package.xlsx         the workbook written by openpyxl: the zip the packages decrypt to
  shell.cfb            a compound file holding the streams EncryptionInfo and EncryptedPackage
                       (placeholders, made from the published layout and read back by olefile);
                       the tests write the streams below into it with our compound file writer
  agile_sha512.info    EncryptionInfo and EncryptedPackage streams of package.xlsx, built
  agile_sha512.package here with hashlib and python3-cryptography: AES-256-CBC, SHA-512
  agile_cfb.info/.package  the same with AES-128-CFB (8-bit feedback), SHA-1
  standard.info/.package   standard encryption: AES-128-ECB, SHA-1, flags 0x24

It also writes the seeds of fuzz/seeds/xls_encryption (the first byte picks the reader of
fuzz_xls_encryption): the FILEPASS bodies and workbook streams of the LibreOffice files, an
XOR and a CryptoAPI FILEPASS body, a protected-range FEAT body and a SHEETPROTECTION body.
"""

import base64
import hashlib
import io
import os
import struct
import subprocess
import sys

import olefile
import openpyxl
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from openpyxl.utils.protection import hash_password
from xlwt.BIFFRecords import PasswordRecord

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lo_protect import values  # noqa: E402

PASSWORD = 'Dravix-43'

PASSWORDS = ['', 'a', 'abc', 'password', 'VelvetSweatshop', '123456789012345', 'Dravix-43',
             'ÄÖÜäöüß', 'café crème', 'ÿ', 'señor', 'Ωμέγα', 'пароль', '密码', 'パスワード',
             'mixé密', '\u0100\u0101\u0102', 'A' * 15, ' ', 'tab\there']


def verifiers():
    with open(os.path.join(HERE, 'verifiers.txt'), 'w') as f:
        for p in PASSWORDS:
            units = p.encode('utf-16-le')
            hexed = units.hex() if p else '-'
            xl = '%04X' % PasswordRecord(p).passwd_hash(p) if all(ord(c) < 256 for c in p) else '-'
            f.write('%s %s %s\n' % (hexed, hash_password(p), xl))


def package():
    wb = openpyxl.Workbook()
    ws = wb.active
    with open(os.path.join(HERE, 'values.txt'), 'w') as f:
        for r, c, v in values():
            ws.cell(row=r + 1, column=c + 1, value=v)
            f.write('%d\t%d\t%s\n' % (r, c, v))
    path = os.path.join(HERE, 'package.xlsx')
    wb.save(path)
    with open(path, 'rb') as src:
        return src.read()


def fit(data, size):
    return data[:size] if len(data) >= size else data + b'\x36' * (size - len(data))


def aes(key, iv, mode, data):
    m = modes.CBC(iv) if mode == 'CBC' else modes.CFB8(iv) if mode == 'CFB' else modes.ECB()
    pad = (-len(data)) % 16
    e = Cipher(algorithms.AES(key), m).encryptor()
    return e.update(data + b'\0' * pad) + e.finalize()


def agile(name, zipped, key_bits, hash_name, chaining, spin):
    h = lambda data: hashlib.new(hash_name.replace('-', '').lower(), data).digest()  # noqa: E731
    hash_size = len(h(b''))
    key_size = key_bits // 8
    data_salt, pw_salt = os.urandom(16), os.urandom(16)
    data_key = os.urandom(key_size)
    hn = h(pw_salt + PASSWORD.encode('utf-16-le'))
    for i in range(spin):
        hn = h(struct.pack('<I', i) + hn)

    def pw_encrypt(block, data):
        return aes(fit(h(hn + block), key_size), pw_salt, chaining, data)

    verifier_input = os.urandom(16)
    enc_input = pw_encrypt(bytes.fromhex('fea7d2763b4b9e79'), verifier_input)
    enc_value = pw_encrypt(bytes.fromhex('d7aa0f6d3061344e'), h(verifier_input))
    enc_key = pw_encrypt(bytes.fromhex('146e0be7abacd0d6'), data_key)
    out = bytearray(struct.pack('<Q', len(zipped)))
    for i in range(0, len(zipped), 4096):
        iv = fit(h(data_salt + struct.pack('<I', i // 4096)), 16)
        out += aes(data_key, iv, chaining, zipped[i:i + 4096])
    b64 = lambda b: base64.b64encode(b).decode()  # noqa: E731
    cipher = ('saltSize="16" blockSize="16" keyBits="%d" hashSize="%d" cipherAlgorithm="AES" '
              'cipherChaining="ChainingMode%s" hashAlgorithm="%s"' % (key_bits, hash_size, chaining, hash_name))
    xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
           '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
           'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           '<keyData %s saltValue="%s"/>'
           '<dataIntegrity encryptedHmacKey="%s" encryptedHmacValue="%s"/>'
           '<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           '<p:encryptedKey spinCount="%d" %s saltValue="%s" encryptedVerifierHashInput="%s" '
           'encryptedVerifierHashValue="%s" encryptedKeyValue="%s"/>'
           '</keyEncryptor></keyEncryptors></encryption>'
           % (cipher, b64(data_salt), b64(os.urandom(32)), b64(os.urandom(32)), spin, cipher, b64(pw_salt),
              b64(enc_input), b64(enc_value), b64(enc_key)))
    # Spaces after the XML keep the stream out of the mini stream (4098 bytes of XML, as
    # writers of this format do); our compound file writer pads shorter streams with zeros.
    xml_bytes = xml.encode('utf-8')
    write(name, struct.pack('<HHI', 4, 4, 0x40) + xml_bytes + b' ' * (4098 - len(xml_bytes)), bytes(out))


def standard(zipped):
    salt = os.urandom(16)
    hn = hashlib.sha1(salt + PASSWORD.encode('utf-16-le')).digest()
    for i in range(50000):
        hn = hashlib.sha1(struct.pack('<I', i) + hn).digest()
    final = hashlib.sha1(hn + b'\0\0\0\0').digest()
    x1 = hashlib.sha1(bytes(b ^ 0x36 for b in final.ljust(64, b'\0'))).digest()
    key = x1[:16]
    verifier = os.urandom(16)
    enc_verifier = aes(key, None, 'ECB', verifier)
    enc_hash = aes(key, None, 'ECB', hashlib.sha1(verifier).digest() + b'\0' * 12)
    csp = 'Microsoft Enhanced RSA and AES Cryptographic Provider\0'.encode('utf-16-le')
    header = struct.pack('<IIIIIIII', 0x24, 0, 0x660E, 0x8004, 128, 0x18, 0, 0) + csp
    info = struct.pack('<HHII', 4, 2, 0x24, len(header)) + header
    info += struct.pack('<I', 16) + salt + enc_verifier + struct.pack('<I', 20) + enc_hash
    write('standard', info, struct.pack('<Q', len(zipped)) + aes(key, None, 'ECB', zipped))


def write(name, info, package_bytes):
    with open(os.path.join(HERE, name + '.info'), 'wb') as f:
        f.write(info)
    with open(os.path.join(HERE, name + '.package'), 'wb') as f:
        f.write(package_bytes)


def shell():
    free, end, fatsect = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    hdr = bytearray(b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + bytes(16))
    hdr += struct.pack('<HHHHH6xIIIIIIIII', 0x3E, 3, 0xFFFE, 9, 6, 0, 1, 1, 0, 4096, end, 0, end, 0)
    hdr += struct.pack('<I', 0) + struct.pack('<I', free) * 108
    fat = [fatsect, end] + list(range(3, 10)) + [end] + list(range(11, 18)) + [end]
    fat += [free] * (128 - len(fat))

    def entry(name, kind, left, right, child, start, size):
        n = name.encode('utf-16-le') + b'\0\0'
        return n.ljust(64, b'\0') + struct.pack('<HBBIII16sIQQIQ', len(n), kind, 1, left, right, child,
                                                bytes(16), 0, 0, 0, start, size)
    dirs = entry('Root Entry', 5, free, free, 1, end, 0)
    dirs += entry('EncryptionInfo', 2, free, 2, free, 2, 4096)
    dirs += entry('EncryptedPackage', 2, free, free, free, 10, 4096)
    dirs += entry('', 0, free, free, free, 0, 0)
    path = os.path.join(HERE, 'shell.cfb')
    with open(path, 'wb') as f:
        f.write(bytes(hdr) + struct.pack('<128I', *fat) + dirs + b'I' * 4096 + b'P' * 4096)
    assert sorted(olefile.OleFileIO(path).listdir()) == [['EncryptedPackage'], ['EncryptionInfo']]


def records(stream):
    pos = 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack('<HH', stream[pos:pos + 4])
        yield rid, stream[pos + 4:pos + 4 + size]
        pos += 4 + size


def fuzz_seeds():
    out = os.path.join(HERE, '..', '..', '..', 'fuzz', 'seeds', 'xls_encryption')
    os.makedirs(out, exist_ok=True)

    def seed(name, kind, body):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(bytes([kind]) + body)
    for name in ('lo_password', 'lo_structure'):
        stream = olefile.OleFileIO(os.path.join(HERE, name + '.xls')).openstream('Workbook').read()
        seed(name + '_filepass', 0, next(b for r, b in records(stream) if r == 0x2F))
        seed(name + '_stream', 4, stream)
    seed('xor_filepass', 0, struct.pack('<HHH', 0, 0x1234, 0xCE88))
    csp = 'Microsoft Enhanced Cryptographic Provider v1.0\0'.encode('utf-16-le')
    header = struct.pack('<IIIIIIII', 4, 0, 0x6801, 0x8004, 128, 1, 0, 0) + csp
    seed('cryptoapi_filepass', 0, struct.pack('<HHHII', 1, 4, 2, 4, len(header)) + header +
         struct.pack('<I', 16) + bytes(32) + struct.pack('<I', 20) + bytes(20))
    name = 'Range'.encode('latin-1')
    feat = struct.pack('<HH8sHBIHIH', 0x868, 0, bytes(8), 2, 0, 0, 1, 0, 0) + struct.pack('<HHHH', 1, 5, 0, 3)
    feat += struct.pack('<II', 0, 0xCE88) + struct.pack('<HB', len(name), 0) + name
    seed('feat_range', 1, feat)
    seed('sheetprotection', 2, struct.pack('<HH8sHBII', 0x867, 0, bytes(8), 2, 1, 0xFFFFFFFF, 0x4403))


def main():
    verifiers()
    shell()
    zipped = package()
    agile('agile_sha512', zipped, 256, 'SHA512', 'CBC', 100000)
    agile('agile_cfb', zipped, 128, 'SHA1', 'CFB', 5000)
    standard(zipped)
    subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'lo_protect.py'), HERE], check=True, timeout=600)
    fuzz_seeds()


if __name__ == '__main__':
    main()
