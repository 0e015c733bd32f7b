#!/usr/bin/python3
"""Writes BidiTables.cpp, the character data of the bidirectional algorithm,
from the Unicode Character Database of Debian's unicode-data package
(/usr/share/unicode):

- the class of every UTF-16 code unit, as runs (first code unit, class), from
  extracted/DerivedBidiClass.txt (its @missing defaults first). The classes
  are those of the characters encoded up to Unicode 4.0: a code point that
  DerivedAge.txt dates later, or does not list, is L, and U+00AD (soft
  hyphen) is ON;
- the bracket pairs of BidiBrackets.txt (opening bracket, closing bracket),
  without the pairs dated Unicode 14.0 or later;
- the mirrored partners of BidiMirroring.txt.

Only the Basic Multilingual Plane is kept: the algorithm classes UTF-16 code
units one by one.

Run from this folder: /usr/bin/python3 make_bidi_tables.py
With --check it writes nothing and exits with 1 when BidiTables.cpp differs
from what it would write.
"""

import os
import sys

UCD = "/usr/share/unicode"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "BidiTables.cpp")

# The class numbers of the engine (TBidiClass), by short and long name.
CLASSES = [
    ("L", "Left_To_Right"), ("LRE", "Left_To_Right_Embedding"), ("LRO", "Left_To_Right_Override"),
    ("R", "Right_To_Left"), ("AL", "Arabic_Letter"), ("RLE", "Right_To_Left_Embedding"),
    ("RLO", "Right_To_Left_Override"), ("PDF", "Pop_Directional_Format"), ("EN", "European_Number"),
    ("ES", "European_Separator"), ("ET", "European_Terminator"), ("AN", "Arabic_Number"),
    ("CS", "Common_Separator"), ("NSM", "Nonspacing_Mark"), ("BN", "Boundary_Neutral"),
    ("B", "Paragraph_Separator"), ("S", "Segment_Separator"), ("WS", "White_Space"),
    ("ON", "Other_Neutral"), ("LRI", "Left_To_Right_Isolate"), ("RLI", "Right_To_Left_Isolate"),
    ("FSI", "First_Strong_Isolate"), ("PDI", "Pop_Directional_Isolate"),
]
CLASS_NUMBER = {}
for number, (short, long) in enumerate(CLASSES):
    CLASS_NUMBER[short] = number
    CLASS_NUMBER[long] = number

LAST_CLASS_AGE = (4, 0)
LAST_BRACKET_AGE = (13, 0)
BMP = 0x10000


def fields(line):
    return [f.strip() for f in line.split(";")]


def code_range(text):
    first, _, last = text.partition("..")
    return int(first, 16), int(last or first, 16)


def data_lines(name):
    """The data lines of a UCD file, comments cut off, with its first line (the file's name and version)."""
    with open(os.path.join(UCD, name), encoding="utf-8") as f:
        lines = f.read().splitlines()
    data = [l.split("#", 1)[0].strip() for l in lines]
    return lines[0].lstrip("# ").strip(), [l for l in data if l], lines


def read_ages():
    header, lines, _ = data_lines("DerivedAge.txt")
    ages = {}
    for line in lines:
        rng, age = fields(line)[:2]
        first, last = code_range(rng)
        value = tuple(int(p) for p in age.split("."))
        for c in range(first, min(last, BMP - 1) + 1):
            ages[c] = value
    return header, ages


def read_classes(ages):
    header, lines, raw = data_lines("extracted/DerivedBidiClass.txt")
    classes = [CLASS_NUMBER["L"]] * BMP
    for line in raw:
        if line.startswith("# @missing:"):
            rng, name = fields(line[len("# @missing:"):])[:2]
            first, last = code_range(rng)
            for c in range(first, min(last, BMP - 1) + 1):
                classes[c] = CLASS_NUMBER[name]
    for line in lines:
        rng, name = fields(line)[:2]
        first, last = code_range(rng)
        for c in range(first, min(last, BMP - 1) + 1):
            classes[c] = CLASS_NUMBER[name]
    for c in range(BMP):
        if ages.get(c, (99, 0)) > LAST_CLASS_AGE:
            classes[c] = CLASS_NUMBER["L"]
    classes[0x00AD] = CLASS_NUMBER["ON"]
    runs = []
    for c, k in enumerate(classes):
        if not runs or runs[-1][1] != k:
            runs.append((c, k))
    return header, runs


def read_brackets(ages):
    header, lines, _ = data_lines("BidiBrackets.txt")
    pairs = []
    for line in lines:
        code, partner, kind = fields(line)[:3]
        opener, closer = int(code, 16), int(partner, 16)
        if kind != "o" or opener >= BMP or closer >= BMP:
            continue
        if max(ages.get(opener, (99, 0)), ages.get(closer, (99, 0))) > LAST_BRACKET_AGE:
            continue
        pairs.append((opener, closer))
    return header, sorted(pairs)


def read_mirrors():
    header, lines, _ = data_lines("BidiMirroring.txt")
    pairs = []
    for line in lines:
        code, partner = fields(line)[:2]
        a, b = int(code, 16), int(partner, 16)
        if a < BMP and b < BMP:
            pairs.append((a, b))
    return header, sorted(pairs)


def table(items, per_line, fmt):
    out = []
    for i in range(0, len(items), per_line):
        out.append("    " + " ".join(fmt(x) for x in items[i:i + per_line]))
    return "\n".join(out)


def render():
    age_header, ages = read_ages()
    class_header, runs = read_classes(ages)
    bracket_header, brackets = read_brackets(ages)
    mirror_header, mirrors = read_mirrors()
    names = [short for short, _ in CLASSES]
    return f"""// The character data of the bidirectional algorithm. Written by make_bidi_tables.py from
// {class_header}, {age_header}, {bracket_header} and {mirror_header}:
// do not edit; run the script again.

#include "engine/drawing/BidiTables.h"

namespace dzv::bidi_tables {{

using enum TBidiClass;

// Runs of classes, as (first code unit, class) pairs; a run extends to the next one.
const TClassRun kClassRuns[] = {{
{table(runs, 6, lambda r: "{0x%04X, %s}," % (r[0], names[r[1]]))}
}};
const size_t kClassRunCount = sizeof(kClassRuns) / sizeof(kClassRuns[0]);

// Opening brackets with their closing partners, by opening bracket.
const TCodePair kBracketPairs[] = {{
{table(brackets, 6, lambda p: "{0x%04X, 0x%04X}," % p)}
}};
const size_t kBracketPairCount = sizeof(kBracketPairs) / sizeof(kBracketPairs[0]);

// Characters with their mirrored partners, by character.
const TCodePair kMirrorPairs[] = {{
{table(mirrors, 6, lambda p: "{0x%04X, 0x%04X}," % p)}
}};
const size_t kMirrorPairCount = sizeof(kMirrorPairs) / sizeof(kMirrorPairs[0]);

}}  // namespace dzv::bidi_tables
"""


def main():
    text = render()
    if "--check" in sys.argv[1:]:
        with open(OUT, encoding="utf-8") as f:
            current = f.read()
        if current != text:
            print("BidiTables.cpp is not what make_bidi_tables.py writes: run it again", file=sys.stderr)
            return 1
        return 0
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
