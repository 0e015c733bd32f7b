/*
 * Converts between cell text and HTML: it parses HTML into plain text plus tags positioned in that
 * text, decodes and encodes character references, writes the tags or CSS for a change of font
 * between text runs, and converts colours to and from text. The entity tables are filled on first
 * use from kEntities and are shared by the decoder and the encoders. Font markup is written run by
 * run. Each HtmlFontTagOpen call first emits whatever closing tags pendingClose holds from the
 * previous run, then refills it with the closings for the new run. The same string must therefore
 * be passed through consecutive runs, and what it holds after the last run still closes that run.
 */
#include "engine/core/DzvHtml.h"

#include <cmath>

#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/HtmlIds.h"
#include "engine/core/StrUtils.h"

namespace dzv {
namespace {

using plat::UString;
using plat::UStringView;

// One character entity: its name without the "&" and ";", and the code point it stands for.
struct Entity {
  const char16_t* name;
  int32_t code;
};

// The character entity references of HTML 4.01.
constexpr Entity kEntities[] = {
    {u"AElig", 198},
    {u"Aacute", 193},
    {u"Acirc", 194},
    {u"Agrave", 192},
    {u"Alpha", 913},
    {u"Aring", 197},
    {u"Atilde", 195},
    {u"Auml", 196},
    {u"Beta", 914},
    {u"Ccedil", 199},
    {u"Chi", 935},
    {u"Dagger", 8225},
    {u"Delta", 916},
    {u"ETH", 208},
    {u"Eacute", 201},
    {u"Ecirc", 202},
    {u"Egrave", 200},
    {u"Epsilon", 917},
    {u"Eta", 919},
    {u"Euml", 203},
    {u"Gamma", 915},
    {u"Iacute", 205},
    {u"Icirc", 206},
    {u"Igrave", 204},
    {u"Iota", 921},
    {u"Iuml", 207},
    {u"Kappa", 922},
    {u"Lambda", 923},
    {u"Mu", 924},
    {u"Ntilde", 209},
    {u"Nu", 925},
    {u"OElig", 338},
    {u"Oacute", 211},
    {u"Ocirc", 212},
    {u"Ograve", 210},
    {u"Omega", 937},
    {u"Omicron", 927},
    {u"Oslash", 216},
    {u"Otilde", 213},
    {u"Ouml", 214},
    {u"Phi", 934},
    {u"Pi", 928},
    {u"Prime", 8243},
    {u"Psi", 936},
    {u"Rho", 929},
    {u"Scaron", 352},
    {u"Sigma", 931},
    {u"THORN", 222},
    {u"Tau", 932},
    {u"Theta", 920},
    {u"Uacute", 218},
    {u"Ucirc", 219},
    {u"Ugrave", 217},
    {u"Upsilon", 933},
    {u"Uuml", 220},
    {u"Xi", 926},
    {u"Yacute", 221},
    {u"Yuml", 376},
    {u"Zeta", 918},
    {u"aacute", 225},
    {u"acirc", 226},
    {u"acute", 180},
    {u"aelig", 230},
    {u"agrave", 224},
    {u"alefsym", 8501},
    {u"alpha", 945},
    {u"amp", 38},
    {u"and", 8743},
    {u"ang", 8736},
    {u"aring", 229},
    {u"asymp", 8776},
    {u"atilde", 227},
    {u"auml", 228},
    {u"bdquo", 8222},
    {u"beta", 946},
    {u"brvbar", 166},
    {u"bull", 8226},
    {u"cap", 8745},
    {u"ccedil", 231},
    {u"cedil", 184},
    {u"cent", 162},
    {u"chi", 967},
    {u"circ", 710},
    {u"clubs", 9827},
    {u"cong", 8773},
    {u"copy", 169},
    {u"crarr", 8629},
    {u"cup", 8746},
    {u"curren", 164},
    {u"dArr", 8659},
    {u"dagger", 8224},
    {u"darr", 8595},
    {u"deg", 176},
    {u"delta", 948},
    {u"diams", 9830},
    {u"divide", 247},
    {u"eacute", 233},
    {u"ecirc", 234},
    {u"egrave", 232},
    {u"empty", 8709},
    {u"emsp", 8195},
    {u"ensp", 8194},
    {u"epsilon", 949},
    {u"equiv", 8801},
    {u"eta", 951},
    {u"eth", 240},
    {u"euml", 235},
    {u"euro", 8364},
    {u"exist", 8707},
    {u"fnof", 402},
    {u"forall", 8704},
    {u"frac12", 189},
    {u"frac14", 188},
    {u"frac34", 190},
    {u"frasl", 8260},
    {u"gamma", 947},
    {u"ge", 8805},
    {u"gt", 62},
    {u"hArr", 8660},
    {u"harr", 8596},
    {u"hearts", 9829},
    {u"hellip", 8230},
    {u"iacute", 237},
    {u"icirc", 238},
    {u"iexcl", 161},
    {u"igrave", 236},
    {u"image", 8465},
    {u"infin", 8734},
    {u"int", 8747},
    {u"iota", 953},
    {u"iquest", 191},
    {u"isin", 8712},
    {u"iuml", 239},
    {u"kappa", 954},
    {u"lArr", 8656},
    {u"lambda", 955},
    {u"lang", 9001},
    {u"laquo", 171},
    {u"larr", 8592},
    {u"lceil", 8968},
    {u"ldquo", 8220},
    {u"le", 8804},
    {u"lfloor", 8970},
    {u"lowast", 8727},
    {u"loz", 9674},
    {u"lrm", 8206},
    {u"lsaquo", 8249},
    {u"lsquo", 8216},
    {u"lt", 60},
    {u"macr", 175},
    {u"mdash", 8212},
    {u"micro", 181},
    {u"middot", 183},
    {u"minus", 8722},
    {u"mu", 956},
    {u"nabla", 8711},
    {u"nbsp", 160},
    {u"ndash", 8211},
    {u"ne", 8800},
    {u"ni", 8715},
    {u"not", 172},
    {u"notin", 8713},
    {u"nsub", 8836},
    {u"ntilde", 241},
    {u"nu", 957},
    {u"oacute", 243},
    {u"ocirc", 244},
    {u"oelig", 339},
    {u"ograve", 242},
    {u"oline", 8254},
    {u"omega", 969},
    {u"omicron", 959},
    {u"oplus", 8853},
    {u"or", 8744},
    {u"ordf", 170},
    {u"ordm", 186},
    {u"oslash", 248},
    {u"otilde", 245},
    {u"otimes", 8855},
    {u"ouml", 246},
    {u"para", 182},
    {u"part", 8706},
    {u"permil", 8240},
    {u"perp", 8869},
    {u"phi", 966},
    {u"pi", 960},
    {u"piv", 982},
    {u"plusmn", 177},
    {u"pound", 163},
    {u"prime", 8242},
    {u"prod", 8719},
    {u"prop", 8733},
    {u"psi", 968},
    {u"quot", 34},
    {u"rArr", 8658},
    {u"radic", 8730},
    {u"rang", 9002},
    {u"raquo", 187},
    {u"rarr", 8594},
    {u"rceil", 8969},
    {u"rdquo", 8221},
    {u"real", 8476},
    {u"reg", 174},
    {u"rfloor", 8971},
    {u"rho", 961},
    {u"rlm", 8207},
    {u"rsaquo", 8250},
    {u"rsquo", 8217},
    {u"sbquo", 8218},
    {u"scaron", 353},
    {u"sdot", 8901},
    {u"sect", 167},
    {u"shy", 173},
    {u"sigma", 963},
    {u"sigmaf", 962},
    {u"sim", 8764},
    {u"spades", 9824},
    {u"sub", 8834},
    {u"sube", 8838},
    {u"sum", 8721},
    {u"sup", 8835},
    {u"sup1", 185},
    {u"sup2", 178},
    {u"sup3", 179},
    {u"supe", 8839},
    {u"szlig", 223},
    {u"tau", 964},
    {u"there4", 8756},
    {u"theta", 952},
    {u"thetasym", 977},
    {u"thinsp", 8201},
    {u"thorn", 254},
    {u"tilde", 732},
    {u"times", 215},
    {u"trade", 8482},
    {u"uArr", 8657},
    {u"uacute", 250},
    {u"uarr", 8593},
    {u"ucirc", 251},
    {u"ugrave", 249},
    {u"uml", 168},
    {u"upsih", 978},
    {u"upsilon", 965},
    {u"uuml", 252},
    {u"weierp", 8472},
    {u"xi", 958},
    {u"yacute", 253},
    {u"yen", 165},
    {u"yuml", 255},
    {u"zeta", 950},
    {u"zwj", 8205},
    {u"zwnj", 8204},
};

// Sixteen ARGB values, all with full alpha, paired by index with kColorNames. HtmlColorToText
// compares against them exactly, and HtmlTextToColor indexes them with a 1-based name code.
constexpr uint32_t kColorValues[] = {0xFF000000, 0xFFC0C0C0, 0xFF808080, 0xFFFFFFFF, 0xFF800000, 0xFFFF0000,
                                     0xFF800080, 0xFFFF00FF, 0xFF008000, 0xFF00FF00, 0xFF808000, 0xFFFFFF00,
                                     0xFF000080, 0xFF0000FF, 0xFF008080, 0xFF00FFFF};
constexpr const char16_t* kColorNames[] = {u"black", u"silver", u"gray",   u"white", u"maroon", u"red",
                                           u"purple", u"fuchsia", u"green", u"lime", u"olive",  u"yellow",
                                           u"navy",  u"blue",   u"teal",   u"aqua"};

// ASCII only, so any non-ASCII character after a tag word counts as the end of that word.
bool IsAsciiLetterOrDigit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Whether the tag text starts with the word, ignoring case, followed by
// something that is neither a letter nor a digit.
bool TagIs(UStringView tag, UStringView word) {
  // Only the tag side is upper-cased, so word must be passed in upper case. For example, "br/"
  // matches "BR" because "/" ends the word. "/PRE" does not match "/P" because "R" follows.
  if (tag.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char16_t a = tag[i], b = word[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (a != b) return false;
  }
  return tag.size() == word.size() || !IsAsciiLetterOrDigit(tag[word.size()]);
}

// Accumulates the plain text of Parse and holds back blanks and line breaks until a visible
// character arrives. This way leading and trailing whitespace, and runs of it, never reach the
// text.
class ParseState {
 public:
  UString text;
  // pendingSpace owes one blank. lineBreakPending owes a newline unless the text already ends in
  // one. paragraphPending also owes a second newline, which gives an empty line.
  bool pendingSpace = false, lineBreakPending = false, paragraphPending = false;

  // Worked example: after "abc" and a <p> tag the text is "abc\n" with both flags set. Adding "d"
  // skips the line break because the text ends in "\n". The paragraph check sees "c" before that
  // newline and adds another, giving "abc\n\nd".
  void Add(char16_t c) {
    FlushSpace();
    if (lineBreakPending && !text.empty() && text.back() != u'\n') text += u'\n';
    if (paragraphPending && text.size() > 1 && text[text.size() - 2] != u'\n') text += u'\n';
    lineBreakPending = paragraphPending = false;
    text += c;
  }
  // The blank is written only here, so a blank held back before a <p> tag, which clears
  // pendingSpace, is dropped.
  void FlushSpace() {
    if (pendingSpace) text += u' ';
    pendingSpace = false;
  }
};

// A CSS string for a font family, safe inside a single-quoted HTML attribute.
UString CssFontFamily(UStringView name) {
  // Quotes the family in double quotes when it contains a blank or a character that could break
  // out of CSS or HTML. Any double quote or backslash is also escaped with a backslash, so "Times
  // New Roman" gets quoted while "Arial" stays as it is.
  UString css;
  bool quote = false;
  for (char16_t c : name) {
    if (c == u'"' || c == u'\\') {
      css += u'\\';
      quote = true;
    } else if (c == u' ' || c == u';' || c == u'\'' || c == u'<' || c == u'>' || c == u'&' || c == u'{' || c == u'}') {
      quote = true;
    }
    css += c;
  }
  return quote ? u"\"" + css + u"\"" : css;
}

// Maps a point size to the legacy HTML font size 1 to 7 by the first break it stays below. For
// example, 11 points is below 13 but not below 10.5, giving 3. Sizes of 29 points and above give
// 7.
int32_t HtmlFontSize(double points) {
  static constexpr double kBreaks[] = {8.5, 10.5, 13, 16, 21, 29};
  for (int32_t i = 0; i < 6; ++i)
    if (points < kBreaks[i]) return i + 1;
  return 7;
}

// FormatMessageArgs with a single argument for {0}.
UString Arg(const UString& pattern, const TVarRec& a) {
  const TVarRec args[] = {a};
  return FormatMessageArgs(pattern, args);
}

// Resolves the run's font colour through the workbook, passing opaque black to ToColorOver.
TUIColor RunColor(IColorWorkbook* workbook, const TDzvFont& font) {
  return font.Color.ToColorOver(workbook, TUIColor::FromArgb(0xFF000000));
}

}  // namespace

// The lambda runs once, during the thread-safe initialisation of a function-local static, so the
// table is filled before any caller sees it.
const StringIntHashtable& HtmlEntityNames() {
  static StringIntHashtable table;
  static const bool filled = [] {
    for (const Entity& e : kEntities) table.Add(e.name, e.code);
    return true;
  }();
  (void)filled;
  return table;
}

// Built from the name table with SetItem, so if two names share a code, the one enumerated later
// is kept.
const IntStringHashtable& HtmlEntityCodes() {
  static IntStringHashtable table;
  static const bool filled = [] {
    for (const auto& e : HtmlEntityNames()) table.SetItem(e.Value, e.Key);
    return true;
  }();
  (void)filled;
  return table;
}

// Only the five characters XML predefines. Mode 3 of HtmlEncodeEx uses this table, so every other
// character is written as it is.
const IntStringHashtable& XmlEntityCodes() {
  static IntStringHashtable table;
  static const bool filled = [] {
    table.Add(34, u"quot");
    table.Add(38, u"amp");
    table.Add(39, u"apos");
    table.Add(60, u"lt");
    table.Add(62, u"gt");
    return true;
  }();
  (void)filled;
  return table;
}

// Named references are looked up first and are case-sensitive, so "Eacute" and "eacute" differ.
// codePoint stays 0 whenever false is returned.
bool HtmlDecodeEntity(UStringView name, uint32_t& codePoint) {
  codePoint = 0;
  if (const int32_t* v = HtmlEntityNames().Find(UString(name))) {
    codePoint = static_cast<uint32_t>(*v);
    return true;
  }
  if (name.size() < 2 || name[0] != u'#') return false;
  uint64_t value = 0;
  // "#x41" and "#X41" both give 65. Up to six hex digits are allowed, and at least one is
  // required.
  if (name[1] == u'x' || name[1] == u'X') {
    const UStringView digits = name.substr(2);
    if (digits.empty() || digits.size() > 6) return false;
    for (char16_t c : digits) {
      const int d = plat::HexDigitValue(c);
      if (d < 0) return false;
      value = value * 16 + static_cast<uint64_t>(d);
    }
  } else {
    const UStringView digits = name.substr(1);
    // "#65" gives 65. Up to seven decimal digits are allowed.
    if (digits.size() > 7) return false;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') return false;
      value = value * 10 + (c - u'0');
    }
  }
  // Values past the last Unicode code point are refused rather than truncated.
  if (value >= 0x110000) return false;
  codePoint = static_cast<uint32_t>(value);
  return true;
}

// Walks the HTML once. Whitespace is collapsed outside <pre>, references are decoded, and line
// breaks are derived from BR, P and block tags. Every other tag is stored with the index in the
// text where it applies.
void THtmlParsedString::Parse(UStringView html) {
  ParseState s;
  int32_t preDepth = 0;
  for (size_t i = 0; i < html.size(); ++i) {
    const char16_t c = html[i];
    // The zero-width space is treated as whitespace here.
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == 0x200B) {
      if (preDepth < 1) {
        // A blank is owed only after visible text, so "  a   b " becomes "a b".
        if (!s.text.empty() && s.text.back() != u' ' && s.text.back() != u'\n') s.pendingSpace = true;
      } else if (c != u'\r') {
        s.Add(c);
      }
      continue;
    }
    if (c == u'&') {
      // A reference longer than ten characters, an unknown one or one without a ";" leaves the "&"
      // in the text literally. Scanning then resumes at the next character.
      const size_t semi = html.find(u';', i + 1);
      uint32_t cp = 0;
      if (semi != UStringView::npos && semi - i - 1 >= 1 && semi - i - 1 <= 10 &&
          HtmlDecodeEntity(html.substr(i + 1, semi - i - 1), cp)) {
        for (char16_t u : CodePointToString(cp)) s.Add(u);
        i = semi;
      } else {
        s.Add(c);
      }
      continue;
    }
    if (c == u'<') {
      const size_t close = html.find(u'>', i + 1);
      // A "<" with no ">" after it, or written as "<>", stays as text.
      if (close == UStringView::npos || close == i + 1) {
        s.Add(c);
        continue;
      }
      const UStringView tag = html.substr(i + 1, close - i - 1);
      i = close;
      // BR goes into the text as a newline and is not stored as a tag.
      if (TagIs(tag, u"BR")) {
        s.Add(u'\n');
        continue;
      }
      // Opening and closing P both end the current line at once, dropping any owed blank. They
      // also ask for an empty line before the next character. P is not stored as a tag.
      if (TagIs(tag, u"P") || TagIs(tag, u"/P")) {
        s.lineBreakPending = s.paragraphPending = true;
        if (s.text.empty() || s.text.back() != u'\n') {
          s.pendingSpace = false;
          s.text += u'\n';
        }
        continue;
      }
      // Nested PRE tags are counted, so whitespace is kept until every one is closed.
      if (TagIs(tag, u"PRE")) ++preDepth;
      if (TagIs(tag, u"/PRE")) --preDepth;
      // Block tags only owe a line break. Unlike P, they are still stored as tags below.
      static const char16_t* const kBlocks[] = {u"DIV", u"/DIV", u"H1", u"/H1", u"H2", u"/H2", u"H3", u"/H3",
                                                u"H4",  u"/H4",  u"H5", u"/H5", u"H6", u"/H6"};
      for (const char16_t* b : kBlocks)
        if (TagIs(tag, b)) s.lineBreakPending = true;
      s.FlushSpace();
      // The owed blank is flushed first, so in "a <b>c" the tag's position is 2, after "a ".
      tags_.push_back(THtmlTag{UString(tag), static_cast<int32_t>(s.text.size())});
      continue;
    }
    s.Add(c);
  }
  // Non-breaking spaces, including those decoded from &nbsp;, become ordinary blanks. This happens
  // only after collapsing, so they are never merged.
  for (char16_t& ch : s.text)
    if (ch == 0x00A0) ch = u' ';
  text_ = std::move(s.text);
}

// One pass over the text, choosing the output for newlines, owed blanks and characters with entity
// names according to mode. Mode 3 looks names up in the XML table, the other modes in the HTML
// table.
UString HtmlEncodeEx(UStringView text, bool xhtml, int32_t mode) {
  UString r;
  r.reserve(text.size() + 8);
  const IntStringHashtable& codes = mode == 3 ? XmlEntityCodes() : HtmlEntityCodes();
  bool inSpaceRun = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A blank is special at either end of the text or right after another blank. So in "a  b" only
    // the second blank is special, which gives "a &nbsp;b" in mode 0.
    const bool specialSpace = c == u' ' && (i == 0 || i + 1 == text.size() || text[i - 1] == u' ');
    // In mode 3, a run of special blanks stays inside one span. The first other character closes
    // it.
    if (mode == 3 && inSpaceRun && !(c == u' ' && specialSpace)) {
      r += u"</span>";
      inSpaceRun = false;
    }
    if (c == u'\n') {
      switch (mode) {
        case 0: r += u"<br" + HtmlBreakTagEnd(xhtml); break;
        case 1: r += u"&#x0A;"; break;
        case 2: r += u' '; break;
        default: r += u"<br />"; break;
      }
    } else if (c == u'\r') {
      // Carriage returns are dropped in every mode, so "\r\n" encodes as a single newline.
      continue;
    } else if (c == u' ' && specialSpace) {
      if (mode == 0) {
        r += u"&nbsp;";
      } else if (mode == 3) {
        // The span is opened once per run and holds a raw U+00A0 for each blank. That character is
        // appended directly and so is not looked up in the XML table.
        if (!inSpaceRun) r += u"<span style='mso-spacerun:yes'>";
        inSpaceRun = true;
        r += char16_t(0x00A0);
      } else {
        r += u' ';
      }
    } else if (const UString* name = codes.Find(static_cast<int32_t>(c))) {
      r += u'&' + *name + u';';
    } else {
      r += c;
    }
  }
  if (inSpaceRun) r += u"</span>";
  return r;
}

// Escapes both quote characters, so the result fits in single- or double-quoted attributes.
UString HtmlAttributeEscape(UStringView text) {
  UString r;
  for (char16_t c : text) {
    switch (c) {
      case u'&': r += u"&amp;"; break;
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      case u'"': r += u"&quot;"; break;
      case u'\'': r += u"&#39;"; break;
      default: r += c;
    }
  }
  return r;
}

// Each closing tag is put in front of pendingClose, so tags close in the reverse order they were
// opened. A font with both flags gets "<sub><sup>" and "</sup></sub>".
UString HtmlSubSup(const TDzvFont& runFont, UString& pendingClose) {
  UString r;
  if (runFont.Style & FsSubscript) {
    r += u"<sub>";
    pendingClose = u"</sub>" + pendingClose;
  }
  if (runFont.Style & FsSuperscript) {
    r += u"<sup>";
    pendingClose = u"</sup>" + pendingClose;
  }
  return r;
}

UString HtmlFontAttributes(IColorWorkbook* workbook, const TDzvFont& baseFont, const TDzvFont& runFont,
                           const THtmlFontOptions& o, UString& pendingClose) {
  // Size20 is scaled separately for run and base, so equal stored sizes can still differ when the
  // scales differ. Colours are compared as stored, not as resolved.
  const double runSize = runFont.Size20 * o.RunScale, baseSize = baseFont.Size20 * o.BaseScale;
  const bool sizeDiffers = runSize != baseSize, nameDiffers = runFont.Name != baseFont.Name;
  const bool colorDiffers = !runFont.Color.Equal(baseFont.Color);
  if (!sizeDiffers && !nameDiffers && !colorDiffers) return UString();
  UString r = u"<font";
  if (sizeDiffers) {
    // The legacy size divides by 20 before banding; for example, 220 at scale 1 gives 11 points,
    // which is size 3. With AbsoluteSizes the rounded scaled value is written without dividing.
    const int64_t size = o.AbsoluteSizes ? static_cast<int64_t>(MathRound(runSize)) : HtmlFontSize(runSize / 20);
    r += u" size = '" + plat::IntToStr(size) + u"'";
  }
  if (nameDiffers) r += u" face = '" + HtmlAttributeEscape(runFont.Name) + u"'";
  if (colorDiffers) r += u" color = '" + HtmlColorToText(RunColor(workbook, runFont)) + u"'";
  r += u">";
  pendingClose = u"</font>" + pendingClose;
  return r;
}

UString HtmlFontCss(IColorWorkbook* workbook, const TDzvFont& baseFont, const TDzvFont& runFont,
                    const THtmlFontOptions& o) {
  UString r;
  // Bold and italic are written whenever they differ from the base, both when switched on and when
  // switched off.
  if ((runFont.Style & FsBold) != (baseFont.Style & FsBold))
    r += Arg(u"font-weight:{0};", UString(runFont.Style & FsBold ? u"bold" : u"normal"));
  if ((runFont.Style & FsItalic) != (baseFont.Style & FsItalic))
    r += Arg(u"font-style:{0};", UString(runFont.Style & FsItalic ? u"italic" : u"normal"));
  const bool strike = runFont.Style & FsStrikeOut;
  const bool underline = runFont.Underline != TDzvUnderline::None;
  // Strike-through and underline are written whenever the run has them, whatever the base has.
  if (strike || underline) {
    UString deco;
    if (strike) deco += u"line-through";
    if (underline) deco += strike ? u" underline" : u"underline";
    r += Arg(u"text-decoration:{0};", deco);
    const bool isDouble = runFont.Underline == TDzvUnderline::Double || runFont.Underline == TDzvUnderline::DoubleAccounting;
    // Double underlines are shown as double only when there is no strike-through.
    if (isDouble && !strike) r += u"text-decoration-line: underline;text-decoration-style: double;";
  }
  const double runSize = runFont.Size20 * o.RunScale, baseSize = baseFont.Size20 * o.BaseScale;
  if (runSize != baseSize) r += Arg(u"font-size:{0:##}pt;", runSize / 20);
  if (runFont.Name != baseFont.Name) {
    // The OnFont handler may replace the CSS family before it is escaped and written.
    THtmlFontEventArgs args(workbook, runFont, CssFontFamily(runFont.Name));
    if (o.OnFont) o.OnFont(args);
    r += u"font-family:" + HtmlAttributeEscape(args.FontFamily) + u";";
  }
  if (!runFont.Color.Equal(baseFont.Color)) r += Arg(u"color:{0};", HtmlColorToText(RunColor(workbook, runFont)));
  return r;
}

UString HtmlFontTagOpen(IColorWorkbook* workbook, const TDzvFont& baseFont, const TDzvFont& runFont,
                        const THtmlFontOptions& o, UString& pendingClose) {
  // The previous run's closing tags come first, so runs never overlap.
  UString r = pendingClose;
  pendingClose.clear();
  // CSS output uses one span for all differences, with sub and sup tags added after it.
  if (o.UseCss) {
    const UString css = HtmlFontCss(workbook, baseFont, runFont, o);
    if (!css.empty()) {
      r += u"<span style ='" + css + u"'>";
      pendingClose = u"</span>";
    }
    return r + HtmlSubSup(runFont, pendingClose);
  }
  r += HtmlFontAttributes(workbook, baseFont, runFont, o, pendingClose);
  // Tags are only opened when the run has the style and the base does not. Styles switched off
  // relative to the base are not expressed in legacy markup.
  auto flag = [&](bool on, bool baseOn, const char16_t* open, const char16_t* close) {
    if (on && !baseOn) {
      r += open;
      pendingClose = close + pendingClose;
    }
  };
  flag(runFont.Style & FsBold, baseFont.Style & FsBold, u"<b>", u"</b>");
  flag(runFont.Style & FsItalic, baseFont.Style & FsItalic, u"<i>", u"</i>");
  flag(runFont.Style & FsStrikeOut, baseFont.Style & FsStrikeOut, u"<strike>", u"</strike>");
  flag(runFont.Underline != TDzvUnderline::None, baseFont.Underline != TDzvUnderline::None, u"<u>", u"</u>");
  if (!o.NoSubSup) r += HtmlSubSup(runFont, pendingClose);
  return r;
}

UString HtmlColorOpenTag(TUIColor color, bool css) {
  return Arg(css ? u"<span style = 'color:{0};'>" : u"<font color = '{0}'>", HtmlColorToText(color));
}

UString HtmlColorCloseTag(bool css) { return css ? u"</span>" : u"</font>"; }

// Colours outside the table go out as lowercase hex with alpha ignored, so FromArgb(0xFF336699)
// gives "#336699".
UString HtmlColorToText(TUIColor color) {
  for (size_t i = 0; i < 16; ++i)
    if (color == TUIColor::FromArgb(kColorValues[i])) return kColorNames[i];
  static constexpr char kHex[] = "0123456789abcdef";
  UString r = u"#";
  for (uint8_t b : {color.GetR(), color.GetG(), color.GetB()}) {
    r += static_cast<char16_t>(kHex[b >> 4]);
    r += static_cast<char16_t>(kHex[b & 15]);
  }
  return r;
}

TUIColor HtmlTextToColor(UStringView text) {
  if (text.empty()) return TUIColor::Empty();
  if (text[0] == u'#') {
    // Exactly four characters means the short form, where each digit is doubled, so "#f80" gives
    // ff, 88, 00.
    const bool shortForm = text.size() == 4;
    uint8_t parts[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      int hi, lo;
      if (shortForm) {
        hi = lo = plat::HexDigitValue(text[1 + static_cast<size_t>(k)]);
      } else {
        const size_t at = 1 + 2 * static_cast<size_t>(k);
        // The long form needs six hex digits after "#". Characters after them are ignored, and a
        // shorter text gives the empty colour.
        if (at + 1 >= text.size()) return TUIColor::Empty();
        hi = plat::HexDigitValue(text[at]);
        lo = plat::HexDigitValue(text[at + 1]);
      }
      if (hi < 0 || lo < 0) return TUIColor::Empty();
      parts[k] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return TUIColor::FromRgb(parts[0], parts[1], parts[2]);
  }
  // Names are upper-cased first. A nonzero code selects kColorValues[code - 1].
  const int32_t code = HtmlColorNameCode(StrToUpperInvariant(text));
  return code == 0 ? TUIColor::Empty() : TUIColor::FromArgb(kColorValues[code - 1]);
}

TExcelColor HeaderFooterColorCode(UStringView text, int32_t& position) {
  // The character at position is skipped, and the six-character code is read after it.
  const size_t start = static_cast<size_t>(position < 0 ? 0 : position) + 1;
  // If there are not more than six characters after that, position moves to the end of the text
  // and the result is automatic.
  if (start > text.size() || text.size() - start <= 6) {
    position = static_cast<int32_t>(text.size());
    return TExcelColor::Automatic();
  }
  const UStringView code = text.substr(start, 6);
  position = static_cast<int32_t>(start + 6);
  // The theme form has two digits, a sign and three digits. For example, "05+050" gives theme 5
  // with tint 0.5, and "05-050" gives tint -0.5. Themes above 11 give automatic.
  if (code[2] == u'+' || code[2] == u'-') {
    int32_t theme = 0, percent = 0;
    bool ok = true;
    for (size_t k : {size_t(0), size_t(1)}) ok = ok && code[k] >= u'0' && code[k] <= u'9';
    for (size_t k : {size_t(3), size_t(4), size_t(5)}) ok = ok && code[k] >= u'0' && code[k] <= u'9';
    if (!ok) return TExcelColor::Automatic();
    theme = (code[0] - u'0') * 10 + (code[1] - u'0');
    percent = (code[3] - u'0') * 100 + (code[4] - u'0') * 10 + (code[5] - u'0');
    if (theme > 11) return TExcelColor::Automatic();
    return TExcelColor::FromTheme(theme, (code[2] == u'-' ? -percent : percent) / 100.0);
  }
  int v[6];
  for (size_t k = 0; k < 6; ++k)
    if ((v[k] = plat::HexDigitValue(code[k])) < 0) return TExcelColor::Automatic();
  // The hex form, for example "FF0000", gives bytes 255, 0, 0 with no tint. Position has already
  // moved past the code even when parsing fails.
  return TExcelColor::FromRgbBytesTint(static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]),
                                       static_cast<uint8_t>(v[4] * 16 + v[5]), 0);
}

// Unlike HtmlColorToText, this always writes uppercase hex and never a name. Red 255, green 128,
// blue 0 gives "#FF8000".
UString ExcelColorToHtmlText(IColorWorkbook* workbook, const TExcelColor& color) {
  const TUIColor c = color.ToColor(workbook);
  const TVarRec args[] = {int32_t(c.GetR()), int32_t(c.GetG()), int32_t(c.GetB())};
  return u"#" + FormatMessageArgs(u"{0:X2}{1:X2}{2:X2}", args);
}

}  // namespace dzv
