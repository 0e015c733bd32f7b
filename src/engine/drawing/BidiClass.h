#pragma once
// Character data of the bidirectional algorithm: the bidi class of a UTF-16
// code unit, bracket pairs and mirrored partners (compiled from the Unicode
// Character Database by make_bidi_tables.py), and the direction of a text
// judged from its first decisive character.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// The bidi classes, numbered as the engine stores them.
enum class TBidiClass : uint8_t {
  L = 0, LRE = 1, LRO = 2, R = 3, AL = 4, RLE = 5, RLO = 6, PDF = 7, EN = 8, ES = 9, ET = 10, AN = 11,
  CS = 12, NSM = 13, BN = 14, B = 15, S = 16, WS = 17, ON = 18, LRI = 19, RLI = 20, FSI = 21, PDI = 22
};
inline constexpr int32_t kBidiClassCount = 23;

// The bracket kind of a code unit for the paired-bracket rule.
enum class TBidiPairType : uint8_t { None = 0, Open = 1, Close = 2 };

// The class of a code unit. The classes are those of the characters encoded
// up to Unicode 4.0: later characters (the isolates U+2066-U+2069 among them)
// are L, and U+00AD is ON. Surrogates are classed one by one, as L.
TBidiClass BidiClassOf(char16_t c);

// Whether c opens or closes a bracket pair.
TBidiPairType BidiPairTypeOf(char16_t c);
// The value that pairs brackets: an opening bracket's closing partner, any
// other code unit itself, both mapped so that U+3008/U+3009 and U+2329/U+232A
// pair with each other.
char16_t BidiPairValueOf(char16_t c);
// The closing partner of an opening bracket; raises the internal error for
// any other code unit.
char16_t BidiOpeningBracketPartner(char16_t opener);

// c itself when mirror is false, else its mirrored partner (or c when it has
// none).
char16_t BidiMirror(char16_t c, bool mirror);

// Whether the first decisive character of text is right to left: weak and
// neutral characters are skipped; L, LRE and LRO decide left to right, R,
// AL, RLE and RLO right to left. The scan ends, left to right, at the end of
// the first line: a line feed, a form feed, or a vertical tab unless
// verticalTabInLine is set. A text with no decisive character is left to right.
bool IsRightToLeftText(plat::UStringView text, bool verticalTabInLine);

}  // namespace dzv
