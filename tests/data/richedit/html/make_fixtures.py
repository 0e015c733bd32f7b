#!/usr/bin/python3
"""Writes the HTML reader's fixtures with LibreOffice (install-deps --fixtures).

page.fodt      a flat ODT: bold, italic, underline and coloured text, a centred
               paragraph, a bulleted and a numbered list, a link and a PNG
page.html      LibreOffice's HTML export of it, with its picture file
page.txt       LibreOffice's text export of it (what the reader must give back)
fragment.html  the body of LibreOffice's HTML export of one formatted line:
               what another program puts on the clipboard as text/html
Run from anywhere; the files land beside this script.
"""
import base64
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="U" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
  <style:style style:name="R" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
  <style:style style:name="BR" style:family="text"><style:text-properties fo:font-weight="bold" fo:color="#ff0000"/></style:style>
  <style:style style:name="C" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <text:list-style style:name="LB"><text:list-level-style-bullet text:level="1" text:bullet-char="•"/></text:list-style>
  <text:list-style style:name="LN"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/></text:list-style>
 </office:automatic-styles>
 <office:body><office:text>
"""
TAIL = " </office:text></office:body>\n</office:document>\n"


def page():
    picture = base64.b64encode(png(8, 6, (0, 128, 255))).decode()
    return HEAD + f"""  <text:p>Plain, <text:span text:style-name="B">bold</text:span>, <text:span text:style-name="I">italic</text:span>, <text:span text:style-name="U">under</text:span> and <text:span text:style-name="R">red</text:span> text.</text:p>
  <text:p text:style-name="C">Centred</text:p>
  <text:list text:style-name="LB"><text:list-item><text:p>First bullet</text:p></text:list-item><text:list-item><text:p>Second bullet</text:p></text:list-item></text:list>
  <text:list text:style-name="LN"><text:list-item><text:p>First number</text:p></text:list-item><text:list-item><text:p>Second number</text:p></text:list-item></text:list>
  <text:p>Visit <text:a xlink:type="simple" xlink:href="https://example.org/page">the site</text:a> now.</text:p>
  <text:p><draw:frame draw:name="pic" text:anchor-type="as-char" svg:width="0.2in" svg:height="0.15in"><draw:image><office:binary-data>{picture}</office:binary-data></draw:image></draw:frame></text:p>
""" + TAIL


def fragment_page():
    return HEAD + """  <text:p><text:span text:style-name="BR">Bold red</text:span>, <text:span text:style-name="I">italic</text:span> and <text:a xlink:type="simple" xlink:href="https://example.org/">a link</text:a>.</text:p>
""" + TAIL


def convert(fodt, target, outdir):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(outdir, "profile"), "--headless", "--convert-to", target, "--outdir", outdir, fodt],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)


def main():
    for name in os.listdir(HERE):
        if name.startswith("page") or name.startswith("fragment"):
            os.remove(os.path.join(HERE, name))
    with open(os.path.join(HERE, "page.fodt"), "w", encoding="utf-8") as f:
        f.write(page())
    work = tempfile.mkdtemp()
    try:
        convert(os.path.join(HERE, "page.fodt"), "html", HERE)
        convert(os.path.join(HERE, "page.fodt"), "txt:Text (encoded):UTF8,LF,,,", HERE)
        with open(os.path.join(work, "fragment.fodt"), "w", encoding="utf-8") as f:
            f.write(fragment_page())
        convert(os.path.join(work, "fragment.fodt"), "html", work)
        with open(os.path.join(work, "fragment.html"), encoding="utf-8") as f:
            whole = f.read()
        body = re.search(r"<body[^>]*>(.*)</body>", whole, re.S | re.I).group(1).strip()
        with open(os.path.join(HERE, "fragment.html"), "w", encoding="utf-8") as f:
            f.write(body + "\n")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
