#!/usr/bin/python3
"""Writes HTMLEntities.inc: every named character reference of HTML (the names
that end in ";"), sorted by name for a binary search, with the text each one
stands for (one or two characters; in UTF-16 an astral one is a surrogate pair).

Source: the table of the HTML standard as Python's standard library carries it
(html.entities.html5).

Run from this folder: /usr/bin/python3 make_html_entities.py
"""
import html.entities
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def literal(text):
    """The text as the body of a u"" literal: ASCII as itself, the rest as
    universal character names (an astral one becomes a surrogate pair)."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code >= 0x10000:
            out.append("\\U%08X" % code)
        else:
            assert code >= 0xA0, hex(code)
            out.append("\\u%04X" % code)
    return "".join(out)


def main():
    names = sorted(n for n in html.entities.html5 if n.endswith(";"))
    lines = ["// Made by make_html_entities.py from the named character references of HTML;",
             "// do not edit. Sorted by name (code unit order); each name ends in \";\".",
             "// clang-format off"]
    for n in names:
        lines.append('{u"%s", u"%s"},' % (n, literal(html.entities.html5[n])))
    lines.append("// clang-format on")
    with open(os.path.join(HERE, "HTMLEntities.inc"), "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
