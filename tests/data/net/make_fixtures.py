#!/usr/bin/python3
"""Writes converted.rtf, the answer of the local conversion service in the tests:
a small RTF document of three paragraphs, long enough to arrive in several pieces."""

import os

here = os.path.dirname(os.path.abspath(__file__))
lines = [r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}}",
         r"\f0\fs24 Converted report first paragraph.\par",
         r"{\b Second paragraph in bold.}\par"]
for i in range(1, 121):
    lines.append(r"Filler line %d of the converted report.\par" % i)
lines.append(r"Last paragraph of the report.\par")
lines.append("}")
with open(os.path.join(here, "converted.rtf"), "w", newline="\r\n") as f:
    f.write("\n".join(lines) + "\n")
