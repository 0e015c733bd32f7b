#pragma once
// What the HTML writer and reader share: escaping, the named entities they
// know and the colour names the reader accepts.
#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/UString.h"

namespace richedit {

// Element text for HTML: & " < > escaped, the named entities of the table,
// every other character above 127 as a decimal reference (a pair of
// surrogates as one). With spaceAsNbsp, spaces are "&nbsp;".
plat::UString EscapeHTMLText(plat::UStringView text, bool spaceAsNbsp);
// An attribute value: & " < > escaped, characters above 127 as decimal
// references.
plat::UString EscapeHTMLAttribute(plat::UStringView text);
// The text a named character reference of HTML stands for (one or two
// characters), the name with its ";" ("amp;", "rsquo;"), compared with regard
// to case; empty for a name HTML does not have.
plat::UStringView HTMLEntityText(plat::UStringView nameWithSemicolon);
// The character reference that begins at text[at] (an "&"): decimal "&#N",
// hexadecimal "&#xH" or "&#XH" (the ";" optional), or a name with its ";".
// Returns the code units it takes and sets `chars` to the text it stands
// for; 0 when none begins there, so that the "&" and what follows it are
// text. Numbers follow HTML: 0, surrogates and codes past U+10FFFF give
// U+FFFD, 128 to 159 the Windows-1252 character of that byte.
size_t ReadHTMLReference(plat::UStringView text, size_t at, plat::UString& chars);
// An attribute value with its character references decoded; anything else
// stays as it is.
plat::UString DecodeHTMLAttribute(plat::UStringView text);
// A colour value: "#RRGGBB" (either case, more characters ignored) or a
// colour name with an optional "cl" in front; unknown names are black.
plat::TAlphaColor HTMLColor(plat::UStringView value);

}  // namespace richedit
