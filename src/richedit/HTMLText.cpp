/*
 * Converts between plain UTF-16 text and HTML text: escaping for element content and for
 * attributes, decoding character references, and parsing color values. Escaping writes the four
 * markup characters as named references. Non-ASCII characters become one of a small table of named
 * entities or else a decimal reference, with surrogate pairs joined into one code point. Decoding
 * reads decimal or hex numeric references and named references, the latter found by binary search
 * in a name-sorted table. The tables are constant and no function keeps state between calls.
 */
#include "richedit/HTMLText.h"

#include <algorithm>
#include <array>
#include <string>

namespace richedit {

namespace {

// Maps one UTF-16 code unit to the entity name that EntityOf returns and that is written after
// "&".
struct TNamedEntity {
  char16_t ch;
  const char16_t* name;  // with its ";"
};

// The named entities the writer uses.
constexpr TNamedEntity kEntities[] = {
    {u'\u00E9', u"eacute;"}, {u'\u00E8', u"egrave;"}, {u'\u00EB', u"euml;"},   {u'\u00EA', u"ecirc;"},
    {u'\u00F3', u"oacute;"}, {u'\u00F2', u"ograve;"}, {u'\u00F6', u"ouml;"},   {u'\u00F4', u"ocirc;"},
    {u'\u00ED', u"iacute;"}, {u'\u00EC', u"igrave;"}, {u'\u00EF', u"iuml;"},   {u'\u00EE', u"icirc;"},
    {u'\u00FA', u"uacute;"}, {u'\u00F9', u"ugrave;"}, {u'\u00FC', u"uuml;"},   {u'\u00FB', u"ucirc;"},
    {u'\u00E1', u"aacute;"}, {u'\u00E0', u"agrave;"}, {u'\u00E4', u"auml;"},   {u'\u00E2', u"acirc;"},
    {u'\u00C9', u"Eacute;"}, {u'\u00C8', u"Egrave;"}, {u'\u00CB', u"Euml;"},   {u'\u00CA', u"Ecirc;"},
    {u'\u00D3', u"Oacute;"}, {u'\u00D2', u"Ograve;"}, {u'\u00D6', u"Ouml;"},   {u'\u00D4', u"Ocirc;"},
    {u'\u00CD', u"Iacute;"}, {u'\u00CC', u"Igrave;"}, {u'\u00CF', u"Iuml;"},   {u'\u00CE', u"Icirc;"},
    {u'\u00DA', u"Uacute;"}, {u'\u00D9', u"Ugrave;"}, {u'\u00DC', u"Uuml;"},   {u'\u00DB', u"Ucirc;"},
    {u'\u00C1', u"Aacute;"}, {u'\u00C0', u"Agrave;"}, {u'\u00C4', u"Auml;"},   {u'\u00C2', u"Acirc;"},
    {u'\u00E7', u"ccedil;"}, {u'\u00C7', u"Ccedil;"}, {u'\u00F8', u"oslash;"}, {u'\u00D8', u"Oslash;"},
    {u'\u00E5', u"aring;"},  {u'\u00C5', u"Aring;"},  {u'\u00A9', u"copy;"},   {u'\u00AE', u"reg;"},
    {u'\u20AC', u"euro;"},   {u'\u00AB', u"laquo;"},  {u'\u00BB', u"raquo;"},  {u'\u00E3', u"atilde;"},
    {u'\u00C3', u"Atilde;"}, {u'\u00F5', u"otilde;"}, {u'\u00D5', u"Otilde;"}, {u'\u2122', u"trade;"},
    {u'\u00A7', u"sect;"},   {u'\u00B6', u"para;"},   {u'\u00DF', u"szlig;"},  {u'\u00A3', u"pound;"},
    {u'\u2030', u"permil;"}, {u'\u00A5', u"yen;"},    {u'\u00A4', u"curren;"}, {u'\u00A2', u"cent;"},
    {u'\u00B1', u"plusmn;"}, {u'\u00A1', u"iexcl;"},  {u'\u00B0', u"deg;"},    {u'\u00BC', u"frac14;"},
    {u'\u00BD', u"frac12;"}, {u'\u00BE', u"frac34;"}, {u'\u00C6', u"AElig;"},  {u'\u00E6', u"aelig;"},
    {u'\u00D1', u"Ntilde;"}, {u'\u00F1', u"ntilde;"}, {u'\u00D0', u"ETH;"},
};

// Every named character reference of HTML, sorted by name.
struct TReference {
  const char16_t* name;  // with its ";"
  // The characters the reference decodes to, returned as-is by HTMLEntityText.
  const char16_t* text;
};

// HTMLEntityText runs lower_bound over this array, so the included entries must stay sorted by
// name as UStringView compares them; an out-of-order entry makes lookups miss.
constexpr TReference kReferences[] = {
#include "richedit/HTMLEntities.inc"
};

// Only ASCII letters and digits continue a named reference, so any other character ends the scan
// in ReadHTMLReference.
bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Names are upper case because HTMLColor upper-cases its input before comparing.
struct TNamedColor {
  const char16_t* name;
  plat::TAlphaColor color;
};

// Colors use the layout HTMLColor builds from "#RRGGBB": alpha FF in the top byte, then red, green
// and blue. Lookup is a linear scan, so the first equal name wins.
constexpr TNamedColor kColors[] = {
    {u"INDIANRED", 0xFFCD5C5CU},
    {u"LIGHTCORAL", 0xFFF08080U},
    {u"SALMON", 0xFFFA8072U},
    {u"DARKSALMON", 0xFFE9967AU},
    {u"LIGHTSALMON", 0xFFFFA07AU},
    {u"CRIMSON", 0xFFDC143CU},
    {u"RED", 0xFFFF0000U},
    {u"FIREBRICK", 0xFFB22222U},
    {u"DARKRED", 0xFF8B0000U},
    {u"PINK", 0xFFFFC0CBU},
    {u"LIGHTPINK", 0xFFFFB6C1U},
    {u"HOTPINK", 0xFFFF69B4U},
    {u"DEEPPINK", 0xFFFF1493U},
    {u"MEDIUMVIOLETRED", 0xFFC71585U},
    {u"PALEVIOLETRED", 0xFFDB7093U},
    {u"CORAL", 0xFFFF7F50U},
    {u"TOMATO", 0xFFFF6347U},
    {u"ORANGERED", 0xFFFF4500U},
    {u"DARKORANGE", 0xFFFF8C00U},
    {u"ORANGE", 0xFFFFA500U},
    {u"GOLD", 0xFFFFD700U},
    {u"YELLOW", 0xFFFFFF00U},
    {u"LIGHTYELLOW", 0xFFFFFFE0U},
    {u"LEMONCHIFFON", 0xFFFFFACDU},
    {u"LIGHTGOLDENRODYELLOW", 0xFFFAFAD2U},
    {u"PAPAYAWHIP", 0xFFFFEFD5U},
    {u"MOCCASIN", 0xFFFFE4B5U},
    {u"PEACHPUFF", 0xFFFFDAB9U},
    {u"PALEGOLDENROD", 0xFFEEE8AAU},
    {u"KHAKI", 0xFFF0E68CU},
    {u"DARKKHAKI", 0xFFBDB76BU},
    {u"LAVENDER", 0xFFE6E6FAU},
    {u"THISTLE", 0xFFD8BFD8U},
    {u"PLUM", 0xFFDDA0DDU},
    {u"VIOLET", 0xFFEE82EEU},
    {u"ORCHID", 0xFFDA70D6U},
    {u"FUCHSIA", 0xFFFF00FFU},
    {u"MAGENTA", 0xFFFF00FFU},
    {u"MEDIUMORCHID", 0xFFBA55D3U},
    {u"MEDIUMPURPLE", 0xFF9370DBU},
    {u"AMETHYST", 0xFF9966CCU},
    {u"BLUEVIOLET", 0xFF8A2BE2U},
    {u"DARKVIOLET", 0xFF9400D3U},
    {u"DARKORCHID", 0xFF9932CCU},
    {u"DARKMAGENTA", 0xFF8B008BU},
    {u"PURPLE", 0xFF800080U},
    {u"INDIGO", 0xFF4B0082U},
    {u"SLATEBLUE", 0xFF6A5ACDU},
    {u"DARKSLATEBLUE", 0xFF483D8BU},
    {u"MEDIUMSLATEBLUE", 0xFF7B68EEU},
    {u"GREENYELLOW", 0xFFADFF2FU},
    {u"CHARTREUSE", 0xFF7FFF00U},
    {u"LAWNGREEN", 0xFF7CFC00U},
    {u"LIME", 0xFF00FF00U},
    {u"LIMEGREEN", 0xFF32CD32U},
    {u"PALEGREEN", 0xFF98FB98U},
    {u"LIGHTGREEN", 0xFF90EE90U},
    {u"MEDIUMSPRINGGREEN", 0xFF00FA9AU},
    {u"SPRINGGREEN", 0xFF00FF7FU},
    {u"MEDIUMSEAGREEN", 0xFF3CB371U},
    {u"SEAGREEN", 0xFF2E8B57U},
    {u"FORESTGREEN", 0xFF228B22U},
    {u"GREEN", 0xFF008000U},
    {u"DARKGREEN", 0xFF006400U},
    {u"YELLOWGREEN", 0xFF9ACD32U},
    {u"OLIVEDRAB", 0xFF6B8E23U},
    {u"OLIVE", 0xFF808000U},
    {u"DARKOLIVEGREEN", 0xFF556B2FU},
    {u"MEDIUMAQUAMARINE", 0xFF66CDAAU},
    {u"DARKSEAGREEN", 0xFF8FBC8FU},
    {u"LIGHTSEAGREEN", 0xFF20B2AAU},
    {u"DARKCYAN", 0xFF008B8BU},
    {u"TEAL", 0xFF008080U},
    {u"AQUA", 0xFF00FFFFU},
    {u"CYAN", 0xFF00FFFFU},
    {u"LIGHTCYAN", 0xFFE0FFFFU},
    {u"PALETURQUOISE", 0xFFAFEEEEU},
    {u"TURQUOISE", 0xFF40E0D0U},
    {u"MEDIUMTURQUOISE", 0xFF48D1CCU},
    {u"DARKTURQUOISE", 0xFF00CED1U},
    {u"CADETBLUE", 0xFF5F9EA0U},
    {u"STEELBLUE", 0xFF4682B4U},
    {u"LIGHTSTEELBLUE", 0xFFB0C4DEU},
    {u"POWDERBLUE", 0xFFB0E0E6U},
    {u"LIGHTBLUE", 0xFFADD8E6U},
    {u"SKYBLUE", 0xFF87CEEBU},
    {u"LIGHTSKYBLUE", 0xFF87CEFAU},
    {u"DEEPSKYBLUE", 0xFF00BFFFU},
    {u"DODGERBLUE", 0xFF1E90FFU},
    {u"CORNFLOWERBLUE", 0xFF6495EDU},
    {u"ROYALBLUE", 0xFF4169E1U},
    {u"BLUE", 0xFF0000FFU},
    {u"MEDIUMBLUE", 0xFF0000CDU},
    {u"DARKBLUE", 0xFF00008BU},
    {u"NAVY", 0xFF000080U},
    {u"MIDNIGHTBLUE", 0xFF191970U},
    {u"CORNSILK", 0xFFFFF8DCU},
    {u"BLANCHEDALMOND", 0xFFFFEBCDU},
    {u"BISQUE", 0xFFFFE4C4U},
    {u"NAVAJOWHITE", 0xFFFFDEADU},
    {u"WHEAT", 0xFFF5DEB3U},
    {u"BURLYWOOD", 0xFFDEB887U},
    {u"TAN", 0xFFD2B48CU},
    {u"ROSYBROWN", 0xFFBC8F8FU},
    {u"SANDYBROWN", 0xFFF4A460U},
    {u"GOLDENROD", 0xFFDAA520U},
    {u"DARKGOLDENROD", 0xFFB8860BU},
    {u"PERU", 0xFFCD853FU},
    {u"CHOCOLATE", 0xFFD2691EU},
    {u"SADDLEBROWN", 0xFF8B4513U},
    {u"SIENNA", 0xFFA0522DU},
    {u"BROWN", 0xFFA52A2AU},
    {u"MAROON", 0xFF800000U},
    {u"WHITE", 0xFFFFFFFFU},
    {u"SNOW", 0xFFFFFAFAU},
    {u"HONEYDEW", 0xFFF0FFF0U},
    {u"MINTCREAM", 0xFFF5FFFAU},
    {u"AZURE", 0xFFF0FFFFU},
    {u"ALICEBLUE", 0xFFF0F8FFU},
    {u"GHOSTWHITE", 0xFFF8F8FFU},
    {u"WHITESMOKE", 0xFFF5F5F5U},
    {u"SEASHELL", 0xFFFFF5EEU},
    {u"BEIGE", 0xFFF5F5DCU},
    {u"OLDLACE", 0xFFFDF5E6U},
    {u"FLORALWHITE", 0xFFFFFAF0U},
    {u"IVORY", 0xFFFFFFF0U},
    {u"ANTIQUEWHITE", 0xFFFAEBD7U},
    {u"LINEN", 0xFFFAF0E6U},
    {u"LAVENDERBLUSH", 0xFFFFF0F5U},
    {u"MISTYROSE", 0xFFFFE4E1U},
    {u"GAINSBORO", 0xFFDCDCDCU},
    {u"LIGHTGREY", 0xFFD3D3D3U},
    {u"SILVER", 0xFFC0C0C0U},
    {u"DARKGRAY", 0xFFA9A9A9U},
    {u"GRAY", 0xFF808080U},
    {u"DIMGRAY", 0xFF696969U},
    {u"LIGHTSLATEGRAY", 0xFF778899U},
    {u"SLATEGRAY", 0xFF708090U},
    {u"DARKSLATEGRAY", 0xFF2F4F4FU},
    {u"BLACK", 0xFF000000U},
};

// Linear scan of kEntities; nullptr means no named form, and the caller falls back to a decimal
// reference.
const char16_t* EntityOf(char16_t c) {
  for (const auto& e : kEntities)
    if (e.ch == c) return e.name;
  return nullptr;
}

// Writes "&#", the code in decimal, then ";", so 39 becomes "&#39;".
void AppendDecimalReference(plat::UString& out, uint32_t code) {
  out += u"&#";
  out += plat::FromAscii(std::to_string(code));
  out += u';';
}

// Appends the character at text[i] (a surrogate pair as one code point) as a
// decimal reference; returns the code units taken.
size_t AppendReferenceAt(plat::UString& out, plat::UStringView text, size_t i) {
  const char16_t c = text[i];
  // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600, written as "&#128512;". A lone or reversed surrogate is written as its own
  // code unit value.
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    AppendDecimalReference(out, 0x10000u + ((uint32_t{c} - 0xD800u) << 10) + (uint32_t{text[i + 1]} - 0xDC00u));
    return 2;
  }
  AppendDecimalReference(out, c);
  return 1;
}

// Returns true only when it wrote something. The apostrophe is not handled here, so
// EscapeHTMLAttribute leaves it literal and its result fits double-quoted values.
bool AppendBasicEscape(plat::UString& out, char16_t c) {
  switch (c) {
    case u'&': out += u"&amp;"; return true;
    case u'"': out += u"&quot;"; return true;
    case u'<': out += u"&lt;"; return true;
    case u'>': out += u"&gt;"; return true;
    default: return false;
  }
}

}  // namespace

plat::UString EscapeHTMLText(plat::UStringView text, bool spaceAsNbsp) {
  plat::UString out;
  // Reserves a quarter extra as a guess for expansion; longer output still grows the string
  // normally.
  out.reserve(text.size() + text.size() / 4);
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (AppendBasicEscape(out, c)) {
      ++i;
    } else if (c == u' ') {
      // With spaceAsNbsp every space, including a single one, becomes "&nbsp;".
      out += spaceAsNbsp ? u"&nbsp;" : u" ";
      ++i;
    } else if (c == u'$' || c == u'\'') {
      AppendDecimalReference(out, c);
      ++i;
    } else if (c > 127) {
      if (const char16_t* name = EntityOf(c)) {
        out += u'&';
        out += name;
        ++i;
      } else {
        i += AppendReferenceAt(out, text, i);
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

plat::UString EscapeHTMLAttribute(plat::UStringView text) {
  plat::UString out;
  for (size_t i = 0; i < text.size();) {
    // Unlike EscapeHTMLText, spaces, "$" and apostrophes stay literal and non-ASCII never uses a
    // named entity.
    if (AppendBasicEscape(out, text[i])) ++i;
    else if (text[i] > 127) i += AppendReferenceAt(out, text, i);
    else out += text[i++];
  }
  return out;
}

plat::UStringView HTMLEntityText(plat::UStringView name) {
  const auto* begin = std::begin(kReferences);
  const auto* end = std::end(kReferences);
  // The name being looked up must include its trailing ";", since the table names do.
  const auto* it = std::lower_bound(begin, end, name, [](const TReference& r, plat::UStringView n) {
    return plat::UStringView(r.name) < n;
  });
  // An unknown name yields an empty view.
  if (it == end || plat::UStringView(it->name) != name) return {};
  return it->text;
}

// Returns the number of code units the reference at position at occupies and puts its decoded
// characters in chars; returns 0 with chars empty when no reference starts there.
size_t ReadHTMLReference(plat::UStringView text, size_t at, plat::UString& chars) {
  chars.clear();
  const size_t n = text.size();
  if (at >= n || text[at] != u'&') return 0;
  size_t k = at + 1;
  if (k < n && text[k] == u'#') {
    // Either "x" or "X" after "&#" selects hexadecimal digits.
    const bool hex = k + 1 < n && (text[k + 1] == u'x' || text[k + 1] == u'X');
    k += hex ? 2 : 1;
    const size_t first = k;
    uint32_t code = 0;
    for (; k < n; ++k) {
      const int v = hex ? plat::HexDigitValue(text[k]) : (text[k] >= u'0' && text[k] <= u'9' ? text[k] - u'0' : -1);
      if (v < 0) break;
      // Clamping at 0x110000 keeps long digit runs from overflowing; any value that reaches it is
      // later replaced with U+FFFD.
      code = std::min<uint32_t>(code * (hex ? 16 : 10) + static_cast<uint32_t>(v), 0x110000u);
    }
    // "&#" or "&#x" with no digits is not a reference, so the caller keeps the text literally.
    if (k == first) return 0;
    // The semicolon is optional for numeric references and is consumed when present.
    if (k < n && text[k] == u';') ++k;
    // Zero, values past the Unicode range and surrogate code points all decode to U+FFFD.
    if (code == 0 || code >= 0x110000u || (code >= 0xD800u && code <= 0xDFFFu)) {
      chars = u"\uFFFD";
    } else if (code >= 0x80 && code <= 0x9F) {
      const char byte = static_cast<char>(code);
      chars = plat::FromAnsi(std::string_view(&byte, 1));
    } else if (code >= 0x10000u) {
      // Codes beyond the BMP are split back into a pair: 0x1F600 gives D83D then DE00.
      chars += static_cast<char16_t>(0xD800u + ((code - 0x10000u) >> 10));
      chars += static_cast<char16_t>(0xDC00u + ((code - 0x10000u) & 0x3FFu));
    } else {
      chars = static_cast<char16_t>(code);
    }
    return k - at;
  }
  // The longest name HTML has is 31 letters and digits.
  while (k < n && k - at <= 32 && IsNameChar(text[k])) ++k;
  // Named references require a ";", unlike numeric ones; an empty name, one that runs to the end
  // of the text or a name longer than the scan limit returns 0.
  if (k == at + 1 || k >= n || text[k] != u';') return 0;
  // The substring runs from after "&" through the ";" because table names include it.
  const plat::UStringView found = HTMLEntityText(text.substr(at + 1, k - at));
  if (found.empty()) return 0;
  chars = plat::UString(found);
  // Counts "&", the name and ";": "&amp;" at position 0 stops with k at 4 and returns 5.
  return k + 1 - at;
}

plat::UString DecodeHTMLAttribute(plat::UStringView text) {
  plat::UString out, chars;
  for (size_t i = 0; i < text.size();) {
    // Only "&" triggers a read; when ReadHTMLReference returns 0 the "&" is copied literally and
    // scanning resumes at the next character.
    if (const size_t taken = text[i] == u'&' ? ReadHTMLReference(text, i, chars) : 0) {
      out += chars;
      i += taken;
    } else {
      out += text[i++];
    }
  }
  return out;
}

plat::TAlphaColor HTMLColor(plat::UStringView value) {
  if (!value.empty() && value[0] == u'#') {
    uint32_t rgb = 0;
    // Exactly six digits after "#" are read: missing ones count as "0", extra ones are ignored and
    // invalid ones add 0. So "#F00" reads as F00000 and gives 0xFFF00000, not the CSS shorthand.
    for (size_t i = 1; i <= 6; ++i) {
      const char16_t d = i < value.size() ? value[i] : u'0';
      uint32_t v = 0;
      if (d >= u'0' && d <= u'9') v = d - u'0';
      else if (d >= u'a' && d <= u'f') v = d - u'a' + 10;
      else if (d >= u'A' && d <= u'F') v = d - u'A' + 10;
      rgb = rgb * 16 + v;
    }
    return 0xFF000000u | rgb;
  }
  plat::UString name = plat::UpperCase(value);
  // A leading "CL" is dropped before lookup, so "clRed" upper-cases to "CLRED" and matches "RED".
  if (name.size() >= 2 && name[0] == u'C' && name[1] == u'L') name.erase(0, 2);
  for (const auto& c : kColors)
    if (name == c.name) return c.color;
  // Unknown names fall back to opaque black, the same value "BLACK" gives.
  return 0xFF000000u;
}

}  // namespace richedit
