#!/usr/bin/python3
"""Writes the fixtures of documents saved by another word processor (install-deps --fixtures).

Each source is a flat ODT made here; LibreOffice Writer saves it as RTF, and
its text export of the same source is what the editor must show.
pictures.rtf   two PNG pictures, one inline, one anchored to a paragraph
lists.rtf      a bullet list, then a numbered list with "a)" and "(IV)" levels
tabs.rtf       left, centre, right and decimal tab stops on one line
table.rtf      a 4 x 4 table: centred header cells, right-aligned number columns
*.txt          LibreOffice's text export of each source (list labels included)
Run from anywhere; the files land beside this script.
"""
import base64
import importlib.util
import os
import re
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The PNG maker and the flat ODT frame of the HTML fixtures, with room here
# for each document's own automatic styles.
_spec = importlib.util.spec_from_file_location("html_fixtures", os.path.join(HERE, "..", "html", "make_fixtures.py"))
_html = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_html)
png = _html.png
HEAD = re.sub(r"<office:automatic-styles>.*?</office:automatic-styles>",
              "<office:automatic-styles>\n{styles}\n </office:automatic-styles>", _html.HEAD, flags=re.S)
TAIL = _html.TAIL


def frame(name, anchor, rgb):
    data = base64.b64encode(png(16, 12, rgb)).decode()
    return (f'<draw:frame draw:name="{name}" text:anchor-type="{anchor}" svg:width="1cm" svg:height="0.75cm">'
            f'<draw:image><office:binary-data>{data}</office:binary-data></draw:image></draw:frame>')


def pictures():
    return HEAD.format(styles="") + f"""  <text:p>Before {frame("inline", "as-char", (0, 128, 255))} inline picture.</text:p>
  <text:p>{frame("anchored", "paragraph", (255, 64, 0))}Paragraph with an anchored picture.</text:p>
  <text:p>After.</text:p>
""" + TAIL


def lists():
    styles = """  <text:list-style style:name="LB">
   <text:list-level-style-bullet text:level="1" text:bullet-char="•"/>
   <text:list-level-style-bullet text:level="2" text:bullet-char="◦"/>
  </text:list-style>
  <text:list-style style:name="LN">
   <text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/>
   <text:list-level-style-number text:level="2" style:num-format="a" style:num-suffix=")"/>
   <text:list-level-style-number text:level="3" style:num-format="I" style:num-prefix="(" style:num-suffix=")"/>
  </text:list-style>"""
    def item(text, inner=""):
        return f"<text:list-item><text:p>{text}</text:p>{inner}</text:list-item>"
    bullets = ('<text:list text:style-name="LB">' + item("Apples") +
               item("Pears", '<text:list>' + item("Green pears") + item("Red pears") + '</text:list>') +
               item("Plums") + '</text:list>')
    roman = '<text:list>' + item("Detail one") + item("Detail two") + item("Detail three") + item("Detail four") + '</text:list>'
    numbers = ('<text:list text:style-name="LN">' + item("Step one") +
               item("Step two", '<text:list>' + item("Part a") + item("Part b", roman) + '</text:list>') +
               item("Step three") + '</text:list>')
    return HEAD.format(styles=styles) + f"  <text:p>Lists follow.</text:p>\n  {bullets}\n  {numbers}\n  <text:p>End.</text:p>\n" + TAIL


def tabs():
    styles = """  <style:style style:name="T" style:family="paragraph"><style:paragraph-properties><style:tab-stops>
   <style:tab-stop style:position="4cm"/>
   <style:tab-stop style:position="8cm" style:type="center"/>
   <style:tab-stop style:position="12cm" style:type="right"/>
   <style:tab-stop style:position="15cm" style:type="char" style:char="."/>
  </style:tab-stops></style:paragraph-properties></style:style>"""
    return HEAD.format(styles=styles) + """  <text:p text:style-name="T">Left<text:tab/>4 cm<text:tab/>centered<text:tab/>right<text:tab/>123.45</text:p>
  <text:p>After the tabs.</text:p>
""" + TAIL


def table():
    styles = """  <style:style style:name="H" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="N" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>"""
    rows = [("Item", "Count", "Price", "Total"), ("Apples", "12", "0.50", "6.00"),
            ("Pears", "3", "1.25", "3.75"), ("Plums", "40", "0.10", "4.00")]
    body = '<table:table table:name="T"><table:table-column table:number-columns-repeated="4"/>'
    for r, row in enumerate(rows):
        body += "<table:table-row>"
        for c, cell in enumerate(row):
            style = "H" if r == 0 else ("N" if c > 0 else "")
            attr = f' text:style-name="{style}"' if style else ""
            body += f'<table:table-cell office:value-type="string"><text:p{attr}>{cell}</text:p></table:table-cell>'
        body += "</table:table-row>"
    body += "</table:table>"
    return HEAD.format(styles=styles).replace(
        'xmlns:text=', 'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"\n xmlns:text=') + \
        f"  <text:p>Prices.</text:p>\n  {body}\n  <text:p>End.</text:p>\n" + TAIL


def convert(work, source, filt, out):
    subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless",
                    "--convert-to", filt, "--outdir", work, source],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base = os.path.splitext(os.path.basename(source))[0]
    shutil.move(os.path.join(work, base + "." + filt.split(":")[0]), out)


def main():
    work = tempfile.mkdtemp()
    try:
        for name, make in (("pictures", pictures), ("lists", lists), ("tabs", tabs), ("table", table)):
            source = os.path.join(work, name + ".fodt")
            with open(source, "w", encoding="utf-8") as f:
                f.write(make())
            convert(work, source, "rtf", os.path.join(HERE, name + ".rtf"))
            convert(work, source, "txt:Text (encoded):UTF8", os.path.join(HERE, name + ".txt"))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
