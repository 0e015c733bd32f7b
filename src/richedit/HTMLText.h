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
// The character of a named entity, name with its ";" ("amp;"), compared with
// regard to case; 0 when the name is unknown.
char16_t HTMLEntityChar(plat::UStringView nameWithSemicolon);
// An attribute value with its entities decoded: named ones of the table,
// "&#N;" decimal and "&#xH;" hexadecimal; anything else stays as it is.
plat::UString DecodeHTMLAttribute(plat::UStringView text);
// A colour value: "#RRGGBB" (either case, more characters ignored) or a
// colour name with an optional "cl" in front; unknown names are black.
plat::TAlphaColor HTMLColor(plat::UStringView value);

}  // namespace richedit
