#!/usr/bin/python3
"""Reads the THEME record (0x0896, with its CONTINUEFRT records 0x087F) of
an .xls file's workbook stream with olefile and prints the body's length
and the theme version at offset 12 ("none" without the record). When a
theme package follows the 16-byte header, its part names are printed and
its theme part (the one the theme manager names) is written to the file
given as second argument.

    /usr/bin/python3 xls_theme_record.py FILE.xls [THEME.xml]
"""

import io
import posixpath
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

import olefile

PKG = '{http://schemas.openxmlformats.org/package/2006/relationships}'


def theme_body(stream):
    pos = 0
    body = None
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, pos)
        data = stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0896:
            body = bytearray(data)
        elif rid == 0x087F and body is not None:
            body += data[12:]
        elif body is not None:
            break
        if rid == 0x000A and body is None and pos > 8:
            break  # the end of the workbook globals
    return body


def main():
    with olefile.OleFileIO(sys.argv[1]) as ole:
        stream = ole.openstream('Workbook').read()
    body = theme_body(stream)
    if body is None:
        print('none')
        return
    print(len(body), struct.unpack_from('<I', body, 12)[0])
    if len(body) <= 16:
        return
    with zipfile.ZipFile(io.BytesIO(bytes(body[16:]))) as z:
        print(' '.join(sorted(z.namelist())))
        root = ET.fromstring(z.read('_rels/.rels'))
        manager = [r.get('Target') for r in root.iter(PKG + 'Relationship')][0].lstrip('/')
        folder, name = posixpath.split(manager)
        rels = ET.fromstring(z.read(posixpath.join(folder, '_rels', name + '.rels')))
        target = [r.get('Target') for r in rels.iter(PKG + 'Relationship')][0]
        part = posixpath.normpath(posixpath.join(folder, target))
        if len(sys.argv) > 2:
            with open(sys.argv[2], 'wb') as out:
                out.write(z.read(part))


if __name__ == '__main__':
    main()
