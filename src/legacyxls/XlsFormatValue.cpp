/*
 * Turns a cell value and an Excel-style number format into display text. FormatNumber cuts the
 * format into up to four sections at unquoted semicolons, with SplitSections testing each
 * bracketed condition against the value, and ChooseSection picks one section by condition or by
 * sign. FormatNumberSection then walks that section, trying at each position a locale tag, an
 * elapsed-time field, any other bracket tag, a literal, a date-time run and a number run, in that
 * order, and hands each run as a picture to the run-time float or date-time formatter. A Renderer
 * carries the value, the settings, the colour output and the date and time flags through these
 * steps; percent signs rescale the value and a dropped sign makes it positive. String values use
 * the fourth section, or else the first, and any run-time exception makes the value's own text the
 * result.
 */
#include "legacyxls/XlsFormatValue.h"

#include <cmath>
#include <optional>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/XlsMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FloatText.h"

namespace legacyxls {

namespace xlsformatvalue {

// Shown when the value falls in no section, or when a date is negative.
constexpr char16_t kNoSection[] = u"###################";
// The whole result when an elapsed-time field overflows; FormatNumber catches ElapsedOverflow and
// returns this.
constexpr char16_t kOverflow[] = u"##";
// Elapsed hours, minutes or seconds beyond this have no whole-number text
// the integer step can give.
constexpr double kMaxElapsed = 9.2e18;

// Shifts only a-z down by 32 to A-Z; every other character, Latin-1 letters included, is returned
// as is.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Upper case of a-z only: the tags and markers compared are ASCII.
plat::UString AsciiUpper(plat::UStringView s) {
  plat::UString r(s);
  for (char16_t& c : r) c = Upper(c);
  return r;
}

// Characters AddLiteral copies to the output unchanged; none of them starts a date-time or number
// run.
bool IsLiteralChar(char16_t c) {
  switch (c) {
    case u' ': case u'!': case u'$': case u'&': case u'\'': case u'(': case u')': case u'<': case u'=':
    case u'>': case u'^': case u'{': case u'}': case u'~': case u'\u00B4': return true;
    default: return false;
  }
}

// Compared after Upper, so both cases count. Separators and the backslash belong to the set so
// that a picture such as "dd/mm/yyyy" or "h:mm" stays one run for AddDateTime. Since AddDateTime
// is tried before AddNumber, a run that starts with '.' goes to the date formatter.
bool IsDateTimeChar(char16_t c) {
  switch (Upper(c)) {
    case u'.': case u'/': case u':': case u'A': case u'C': case u'D': case u'H': case u'M': case u'N': case u'P':
    case u'Q': case u'S': case u'T': case u'W': case u'Y': case u'\\': return true;
    default: return false;
  }
}

// Case-sensitive: both 'E' and 'e' are listed for the exponent, while any other letter ends a
// number run.
bool IsNumberChar(char16_t c) {
  switch (c) {
    case u'"': case u'#': case u'%': case u'*': case u'+': case u',': case u'-': case u'.': case u'0': case u'?':
    case u'E': case u'e': case u'\\': return true;
    default: return false;
  }
}

// A value past what the integer step of elapsed time can hold: the whole
// rendering becomes "##".
struct ElapsedOverflow {};

// Everything one rendering shares.
struct Renderer {
  // The value being rendered. AddNumber multiplies it by 100 for each '%' and may drop its sign,
  // so later runs of the same section see the changed value.
  double x = 0;
  bool Dates1904 = false;
  const plat::TFormatSettings* Settings = nullptr;
  const plat::TFormatSettings* DateSettings = nullptr;  // the settings with AM and PM texts
  // Filled by XlsFormatValueEx when Settings lack an AM or PM text; DateSettings then points into
  // this member, so a Renderer must not be copied after that.
  std::optional<plat::TFormatSettings> OwnDateSettings;  // when Settings lack them
  bool HasDate = false, HasTime = false;
  // Points at the caller's colour output; ReadColor writes through it.
  int32_t* Color = nullptr;

  // General text with up to 15 significant digits and Settings' separators, used for an empty
  // format and for sections no step can read.
  plat::UString PlainText(double v) const { return plat::FormatFloatGeneral(v, 15, *Settings); }
};

// ---- Sections -------------------------------------------------------------------

bool ReadConditionValue(plat::UStringView f, size_t& pos, double& n) {
  // On success pos is left on the ']' and n holds the text before it, read with '.' as the decimal
  // separator; on failure pos is unchanged.
  const size_t close = f.find(u']', pos);
  if (close == plat::UStringView::npos) return false;
  if (!TryParseInvariantFloat(f.substr(pos, close - pos), n)) return false;
  pos = close;
  return true;
}

TResultCondition MakeResultCondition(bool SupressNeg, bool SupressNegComp, bool Complement, bool Assigned) {
  return {SupressNeg, SupressNegComp, Complement, Assigned};
}

// The condition after "[" at pos: whether it holds for x, with its flags.
bool EvalCondition(plat::UStringView f, size_t pos, double x, bool& result, TResultCondition& cond) {
  // Two-character operators are tested before their one-character prefixes, so "<=" and "<>" are
  // not read as "<", nor ">=" as ">".
  enum class Op { LE, NE, LT, EQ, GE, GT } op;
  if (f.substr(pos, 2) == u"<=") op = Op::LE, pos += 2;
  else if (f.substr(pos, 2) == u"<>") op = Op::NE, pos += 2;
  else if (f.substr(pos, 1) == u"<") op = Op::LT, pos += 1;
  else if (f.substr(pos, 1) == u"=") op = Op::EQ, pos += 1;
  else if (f.substr(pos, 2) == u">=") op = Op::GE, pos += 2;
  else if (f.substr(pos, 1) == u">") op = Op::GT, pos += 1;
  else return false;
  double n = 0;
  if (!ReadConditionValue(f, pos, n)) return false;
  bool neg = false, negComp = false;
  // SupressNeg drops the minus when this section is shown, SupressNegComp when the other section
  // of two is shown instead. For "[<0]" n is 0, so neg is true and -5 shows without its sign; for
  // "[<10]" neg is false and -5 keeps it; for "[>=0]" negComp is true, so a negative value shown
  // by the second section loses its minus.
  switch (op) {
    case Op::LE: result = x <= n, neg = n <= 0, negComp = true; break;
    case Op::NE: result = x != n, neg = false, negComp = true; break;
    case Op::LT: result = x < n, neg = n <= 0, negComp = true; break;
    case Op::EQ: result = x == n, neg = true, negComp = false; break;
    case Op::GE: result = x >= n, neg = false, negComp = n <= 0; break;
    case Op::GT: result = x > n, neg = false, negComp = n <= 0; break;
  }
  // Complement records that the condition failed for x; Assigned marks the section as conditional
  // even then, which keeps ChooseSection from picking it by sign.
  cond = MakeResultCondition(neg, negComp, !result, true);
  return true;
}

// Count is how many sections the format has, one to four; ChosenByCondition is the first section
// whose condition held for the value, or -1.
struct TSections {
  std::array<plat::UString, 4> Text;
  TResultConditionArray Conditions;
  int Count = 0;
  int ChosenByCondition = -1;
};

// Quoted text and the character after a backslash are skipped, and each '[' is tried as a
// condition and then skipped to its ']', so semicolons inside quotes, escapes or brackets do not
// split. Example: "0;(0)" gives Text "0" and "(0)", Count 2. Text after a fourth semicolon is
// dropped.
TSections SplitSections(plat::UStringView f, double x) {
  TSections s;
  size_t start = 0;
  int current = 0;
  bool quoted = false;
  size_t i = 0;
  for (; i < f.size(); ++i) {
    const char16_t c = f[i];
    if (c == u'"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == u'\\') {
      ++i;
      continue;
    }
    if (c == u'[') {
      bool result = false;
      TResultCondition cond;
      // A condition needs an operator and at least one more character after '['; colour and locale
      // tags fail EvalCondition and leave the section unconditional.
      if (i + 2 < f.size() && EvalCondition(f, i + 1, x, result, cond)) {
        s.Conditions[static_cast<size_t>(current)] = cond;
        // Only the first condition that holds chooses; later true conditions do not override it.
        if (result && s.ChosenByCondition < 0) s.ChosenByCondition = current;
      }
      const size_t close = f.find(u']', i);
      i = close == plat::UStringView::npos ? f.size() : close;
      continue;
    }
    if (c == u';') {
      s.Text[static_cast<size_t>(current)] = plat::UString(f.substr(start, i - start));
      start = i + 1;
      if (++current == 4) break;
    }
  }
  // The last section runs to the end of the format; a trailing ';' leaves it empty, so "0;" shows
  // negative values as nothing.
  if (current < 4) s.Text[static_cast<size_t>(current)] = plat::UString(f.substr(std::min(start, f.size())));
  s.Count = std::min(current + 1, 4);
  return s;
}

// The section index for x (-1 when none applies) and whether its minus
// sign is dropped.
int ChooseSection(const TSections& s, double x, bool& supress) {
  supress = false;
  const auto& c = s.Conditions;
  if (s.ChosenByCondition >= 0) {
    supress = c[static_cast<size_t>(s.ChosenByCondition)].SupressNeg;
    return s.ChosenByCondition;
  }
  int chosen;
  // Without a holding condition the sign decides: "0;(0)" gives section 0 for 5 and for 0, and
  // section 1 for -3, where supress is true so it shows "(3)". With three sections, "0;(0);-",
  // zero falls to section 2 and shows "-".
  if (!c[0].Assigned && (std::isnan(x) || x > 0 || s.Count == 1 || (x == 0 && s.Count == 2))) {
    chosen = 0;
  } else if (!c[1].Assigned && (x < 0 || s.Count <= 2)) {
    chosen = 1;
    // When section 0 had a condition that failed, its SupressNegComp decides: for "[>=100]0;0" and
    // -5, n is 100, negComp is false, and -5 keeps its minus.
    supress = (s.Count == 2 && c[0].Assigned) ? c[0].SupressNegComp : true;
  } else {
    // A conditional third section sends the value on to the fourth.
    chosen = c[2].Assigned ? 3 : 2;
  }
  // A section number the format lacks gives -1: "[>0]0" with -1 picks section 1, but Count is 1.
  return chosen < s.Count ? chosen : -1;
}

// False when no section applies; FormatNumber then shows kNoSection.
bool GetSection(plat::UStringView f, double x, plat::UString& section, bool& supress) {
  const TSections s = SplitSections(f, x);
  const int i = ChooseSection(s, x, supress);
  if (i < 0) return false;
  section = s.Text[static_cast<size_t>(i)];
  return true;
}

// ---- Steps of a pass ---------------------------------------------------------------

void ReadColor(plat::UStringView s, size_t& pos, int32_t& Color) {
  // Only a tag at the very start of the section counts, and the name must match one of the eight
  // exactly, case included. On a match pos moves past the ']' and Color is set; otherwise both are
  // unchanged.
  if (s.empty() || s[0] != u'[') return;
  const size_t close = s.find(u']');
  if (close == plat::UStringView::npos) return;
  static const struct {
    const char16_t* Name;
    int32_t Rgb;
  } colors[] = {{u"Black", 0x000000}, {u"Cyan", 0x00FFFF},    {u"Blue", 0x0000FF},  {u"Green", 0x008000},
                {u"Magenta", 0xFF00FF}, {u"Red", 0xFF0000}, {u"White", 0xFFFFFF}, {u"Yellow", 0xFFFF00}};
  const plat::UStringView name = s.substr(1, close - 1);
  // Red and blue bytes are swapped: Red 0xFF0000 gives 0x0000FF.
  for (const auto& c : colors)
    if (name == c.Name) {
      // 0x00BBGGRR
      Color = ((c.Rgb & 0xFF) << 16) | (c.Rgb & 0xFF00) | ((c.Rgb >> 16) & 0xFF);
      pos = close + 1;
      return;
    }
}

// The currency symbol of "[$sym-locale]" from pos (after "[$") to "-" or "]".
plat::UString TagSymbol(plat::UStringView s, size_t pos) {
  // Runs to the end of s when neither '-' nor ']' follows.
  const size_t end = s.find_first_of(u"-]", pos);
  return plat::UString(s.substr(pos, (end == plat::UStringView::npos ? s.size() : end) - pos));
}

size_t PastClose(plat::UStringView s, size_t pos) {
  const size_t close = s.find(u']', pos);
  return close == plat::UStringView::npos ? s.size() : close + 1;
}

// Needs at least four characters from pos; "[$X-...]" appends X and moves pos past the ']'.
bool AddLocaleTag(plat::UStringView s, size_t& pos, plat::UString& out) {
  if (s.substr(pos, 2) != u"[$" || pos + 4 > s.size()) return false;
  out += TagSymbol(s, pos + 2);
  pos = PastClose(s, pos);
  return true;
}

// A bracket holding one repeated letter H, M or S, in either case, shows whole elapsed hours,
// minutes or seconds: the day count x times 24, 1440 or 86400, truncated and zero-padded to as
// many digits as letters. Example: x = 1.5 with "[h]" gives 36, with "[mm]" 2160; x = 0.25 with
// "[hhh]" gives 006. After "[h]" a following m is read as minutes.
bool AddElapsedTime(plat::UStringView s, size_t& pos, Renderer& r, plat::UString& out, bool& hourContext) {
  if (pos >= s.size() || s[pos] != u'[') return false;
  size_t i = pos + 1;
  const char16_t kind = i < s.size() ? Upper(s[i]) : 0;
  if (kind != u'H' && kind != u'M' && kind != u'S') return false;
  while (i < s.size() && Upper(s[i]) == kind) ++i;
  if (i >= s.size() || s[i] != u']') return false;
  const size_t letters = i - pos - 1;
  const double factor = kind == u'H' ? 24.0 : kind == u'M' ? 24.0 * 60 : 24.0 * 60 * 60;
  const double v = std::trunc(r.x * factor);
  // NaN, infinities and values past kMaxElapsed abandon the whole rendering.
  if (!std::isfinite(v) || std::fabs(v) > kMaxElapsed) throw ElapsedOverflow{};
  out += plat::FormatFloatPicture(plat::UString(letters, u'0'), v, *r.Settings);
  r.HasTime = true;
  hourContext = kind == u'H';
  pos = i + 1;
  return true;
}

// Any other bracket tag, such as a condition or a colour after the start, is skipped without
// output; a "[$" tag still gives its symbol.
bool SkipBracketTag(plat::UStringView s, size_t& pos, plat::UString& out) {
  if (pos >= s.size() || s[pos] != u'[') return false;
  if (s.substr(pos, 2) == u"[$") out += TagSymbol(s, pos + 2);
  pos = PastClose(s, pos);
  return true;
}

// A backslash or '*' writes the next character once; '_' writes one space and skips the character
// after it; quoted text is copied without its quotes, up to the end of the section when unclosed.
bool AddLiteral(plat::UStringView s, size_t& pos, plat::UString& out) {
  if (pos >= s.size()) return false;
  const char16_t c = s[pos];
  if (IsLiteralChar(c)) {
    out += c;
    ++pos;
  } else if (c == u'\\' || c == u'*') {
    if (pos + 1 < s.size()) out += s[pos + 1];
    pos = std::min(pos + 2, s.size());
  } else if (c == u'_') {
    out += u' ';
    pos = std::min(pos + 2, s.size());
  } else if (c == u'"') {
    const size_t close = s.find(u'"', pos + 1);
    const size_t end = close == plat::UStringView::npos ? s.size() : close;
    out += s.substr(pos + 1, end - pos - 1);
    pos = std::min(end + 1, s.size());
  } else {
    return false;
  }
  return true;
}

// Searched over the whole section so that AddDateTime can adjust hours in runs that lack the
// marker.
bool HasAmPm(plat::UStringView section) {
  const plat::UString u = AsciiUpper(section);
  return u.find(u"AM/PM") != plat::UString::npos || u.find(u"A/P") != plat::UString::npos;
}

bool AddDateTime(plat::UStringView s, size_t& pos, Renderer& r, plat::UString& out, bool& hourContext,
                 bool sectionHasAmPm) {
  if (pos >= s.size() || !IsDateTimeChar(s[pos])) return false;
  plat::UString picture;
  bool hasHour = false;
  size_t i = pos;
  while (i < s.size() && IsDateTimeChar(s[i])) {
    const char16_t c = s[i];
    const char16_t u = Upper(c);
    // A backslash is dropped; the character after it is then read by the loop like any other.
    if (u == u'\\') {
      ++i;
      continue;
    }
    // "AM/PM" becomes the picture's "AMPM" (its M is no month); "A/P" stays.
    if (u == u'A' && AsciiUpper(s.substr(i, 5)) == u"AM/PM") {
      picture += u"AMPM";
      i += 5;
      continue;
    }
    if (u == u'A' && AsciiUpper(s.substr(i, 3)) == u"A/P") {
      picture += s.substr(i, 3);
      i += 3;
      continue;
    }
    // An M run means minutes after an hour in the section, or before an optional ':' and an S, and
    // becomes 'n' letters; otherwise it is a month. "h:mm" gives "h:nn", "mm:ss" gives "nn:ss",
    // "mmm yyyy" keeps its month. hourContext lives across runs, so in "h mm" the run after the
    // literal space is minutes too.
    if (u == u'M') {
      size_t end = i;
      while (end < s.size() && Upper(s[end]) == u'M') ++end;
      size_t after = end;
      if (after < s.size() && s[after] == u':') ++after;
      const bool minutes = hourContext || (after < s.size() && Upper(s[after]) == u'S');
      if (minutes) {
        picture.append(end - i, u'n');
        r.HasTime = true;
        // Minutes use up the hour context, so a later M run is a month again unless another hour
        // or a seconds field comes first.
        hourContext = false;
      } else {
        picture += s.substr(i, end - i);
        r.HasDate = true;
      }
      i = end;
      continue;
    }
    if (u == u'C' || u == u'D' || u == u'Y') r.HasDate = true;
    if (u == u'H') {
      r.HasTime = true;
      hourContext = true;
      hasHour = true;
    }
    if (u == u'N' || u == u'S') r.HasTime = true;
    picture += c;
    ++i;
  }
  pos = i;
  double v = r.x;
  // An AM/PM marker in a later run of the section puts this run's hours
  // on the 12-hour clock too.
  const plat::UString up = AsciiUpper(picture);
  if (hasHour && sectionHasAmPm && up.find(u"AMPM") == plat::UString::npos && up.find(u"A/P") == plat::UString::npos &&
      std::isfinite(v)) {
    // Example: x = 2.625 (15:00) with an "hh" run and "AM/PM" later in the section gives dayPart
    // 0.625, at least 13/24, so v becomes 2.125 and the run shows 03.
    const double dayPart = v - std::floor(v);
    if (dayPart >= 13.0 / 24) v -= 0.5;        // 13:00-23:59 as 1:00-11:59
    else if (dayPart < 1.0 / 24) v += 0.5;     // 0:00-0:59 as 12:00-12:59
  }
  // A run of backslashes alone leaves the picture empty and writes nothing.
  if (!picture.empty()) out += FormatExcelDateTime(picture, r.Dates1904, *r.DateSettings, v);
  return true;
}

// Only unquoted '0' and '#' count; '?' was already turned into '#' by AddNumber.
bool HasDigitPlace(plat::UStringView picture) {
  bool quoted = false;
  for (char16_t c : picture) {
    if (c == u'"') quoted = !quoted;
    else if (!quoted && (c == u'0' || c == u'#')) return true;
  }
  return false;
}

// Builds a picture for the float formatter from one run: each '%' scales r.x by 100 at once, so
// "0%%" multiplies by 10,000; '?' becomes '#'; a backslash or '*' puts the next character in
// unquoted; quoted text inside the run stays quoted with its backslashes removed.
bool AddNumber(plat::UStringView s, size_t& pos, Renderer& r, plat::UString& out, bool supress) {
  if (pos >= s.size() || !IsNumberChar(s[pos])) return false;
  plat::UString picture;
  size_t i = pos;
  while (i < s.size() && IsNumberChar(s[i])) {
    const char16_t c = s[i];
    if (c == u'%') {
      r.x *= 100;
      picture += c;
      ++i;
    } else if (c == u'\\') {
      if (i + 1 < s.size()) picture += s[i + 1];
      i += 2;
    } else if (c == u'?') {
      picture += u'#';
      ++i;
    } else if (c == u'*') {
      if (i + 1 < s.size()) picture += s[i + 1];
      i += 2;
    } else if (c == u'"' && i > pos) {
      const size_t close = s.find(u'"', i + 1);
      const size_t end = close == plat::UStringView::npos ? s.size() : close;
      picture += u'"';
      for (char16_t q : s.substr(i + 1, end - i - 1))
        if (q != u'\\') picture += q;
      picture += u'"';
      i = end + 1;
    } else if (c == u'"') {
      break;  // a quote that opens a run is a literal's
    } else {
      picture += c;
      ++i;
    }
  }
  if (i == pos) return false;
  pos = std::min(i, s.size());
  // The sign is dropped from r.x itself, so later runs of the section also see the positive value.
  if (supress && r.x < 0) r.x = -r.x;
  if (HasDigitPlace(picture)) {
    // Rounded from the decimal the number shows (15 significant digits),
    // not from its binary value: 2.675 with 0.00 shows 2.68.
    out += plat::FormatFloatPictureShown(picture, r.x, *r.Settings);
  } else {
    // A picture without digit places gives its characters.
    for (char16_t c : picture)
      if (c != u'"') out += c;
  }
  return true;
}

// Each pass tries every step in a fixed order, and a step that does not apply leaves pos alone. A
// pass that moves pos nowhere meets a character no step knows, and then the value's plain text
// replaces everything built so far: "General" stops at its 'G', and "[Red]General" shows plain
// text in red.
plat::UString FormatNumberSection(plat::UStringView s, Renderer& r, bool supress) {
  size_t pos = 0;
  ReadColor(s, pos, *r.Color);
  plat::UString out;
  bool hourContext = false;
  const bool amPm = HasAmPm(s);
  while (pos < s.size()) {
    const size_t before = pos;
    AddLocaleTag(s, pos, out);
    AddElapsedTime(s, pos, r, out, hourContext);
    SkipBracketTag(s, pos, out);
    AddLiteral(s, pos, out);
    AddDateTime(s, pos, r, out, hourContext, amPm);
    AddNumber(s, pos, r, out, supress);
    // The plain text follows supress as well, and uses r.x as earlier steps left it.
    if (pos == before) return r.PlainText(supress && r.x < 0 ? -r.x : r.x);
  }
  return out;
}

// '@' stands for the string value.
bool AddTextValue(plat::UStringView s, size_t& pos, plat::UStringView text, plat::UString& out) {
  if (pos >= s.size() || s[pos] != u'@') return false;
  out += text;
  ++pos;
  return true;
}

// Conditions are tested against 0 only to split the format; with four sections the fourth is the
// text section, otherwise the first. Without four sections or an '@', the string shows as is, and
// the colour is taken only when the tag stands alone or before "General": "[Blue]General" colours
// the text, "[Blue]0.00" does not.
plat::UString FormatTextSection(plat::UStringView f, plat::UStringView text, int32_t& Color) {
  const TSections sections = SplitSections(f, 0);
  const plat::UString& s = sections.Text[sections.Count == 4 ? 3 : 0];
  size_t pos = 0;
  if (sections.Count != 4 && s.find(u'@') == plat::UString::npos) {
    int32_t color = Color;
    ReadColor(s, pos, color);
    if (pos > 0) {
      const plat::UString rest = AsciiUpper(plat::UStringView(s).substr(pos));
      if (rest.empty() || rest == u"GENERAL") Color = color;
    }
    return plat::UString(text);
  }
  // With a text section or an '@', the colour tag applies and the section is walked for literals,
  // tags and '@'; an empty fourth section, as in "0;0;0;", shows nothing.
  ReadColor(s, pos, Color);
  plat::UString out;
  while (pos < s.size()) {
    const size_t before = pos;
    SkipBracketTag(s, pos, out);
    AddLiteral(s, pos, out);
    AddTextValue(s, pos, text, out);
    // Any other character shows the string unchanged.
    if (pos == before) return plat::UString(text);
  }
  return out;
}

// Codes not listed give the N/A text.
plat::UString ErrorText(uint8_t code) {
  switch (code) {
    case 0x00: return msg::ErrNull;
    case 0x07: return msg::ErrDiv0;
    case 0x0F: return msg::ErrValue;
    case 0x17: return msg::ErrRef;
    case 0x1D: return msg::ErrName;
    case 0x24: return msg::ErrNum;
    case 0x2A: return msg::ErrNA;
    default: return msg::ErrNA;
  }
}

// An empty format gives plain text. The two long date and time tags, anywhere in the chosen
// section, replace it with Settings' long date or long time pattern, and are tested before the
// negative-date check. r.x is set just before the section walk because the steps read and change
// it.
plat::UString FormatNumber(double x, bool isDate, plat::UStringView Format, Renderer& r) {
  if (Format.empty()) return r.PlainText(x);
  plat::UString section;
  bool supress = false;
  if (!GetSection(Format, x, section, supress)) return kNoSection;
  const plat::UString upper = AsciiUpper(section);
  if (upper.find(u"[$-F800]") != plat::UString::npos) {
    r.HasDate = true;
    return FormatExcelDateTime(r.Settings->LongDateFormat, r.Dates1904, *r.DateSettings, x);
  }
  if (upper.find(u"[$-F400]") != plat::UString::npos) {
    r.HasTime = true;
    return FormatExcelDateTime(r.Settings->LongTimeFormat, r.Dates1904, *r.DateSettings, x);
  }
  if (isDate && x < 0) return kNoSection;
  r.x = x;
  try {
    return FormatNumberSection(section, r, supress);
  } catch (const ElapsedOverflow&) {
    return kOverflow;
  }
}

}  // namespace xlsformatvalue

using namespace xlsformatvalue;

// An empty or null value returns an empty string with both flags false; a string with an empty
// format shows as is, a boolean or an error code its message text.
plat::UString XlsFormatValueEx(const TXlsVariant& Value, plat::UStringView Format, bool Dates1904,
                               const plat::TFormatSettings* Settings, bool& HasTime, bool& HasDate, int32_t& Color) {
  HasTime = false;
  HasDate = false;
  Renderer r;
  r.Dates1904 = Dates1904;
  r.Settings = Settings ? Settings : &DefaultLocaleFormatSettings();
  r.DateSettings = r.Settings;
  // A copy with AM and PM texts supplied is made only when either text is empty; the caller's
  // Settings stay unchanged.
  if (r.Settings->TimeAMString.empty() || r.Settings->TimePMString.empty()) {
    r.OwnDateSettings = *r.Settings;
    EnsureAmPmStrings(*r.OwnDateSettings);
    r.DateSettings = &*r.OwnDateSettings;
  }
  r.Color = &Color;
  plat::UString text;
  try {
    if (std::holds_alternative<std::monostate>(Value) || std::holds_alternative<TXlsNull>(Value)) {
      return {};
    } else if (const auto* d = std::get_if<double>(&Value)) {
      text = FormatNumber(*d, false, Format, r);
    } else if (const auto* i = std::get_if<int64_t>(&Value)) {
      text = FormatNumber(static_cast<double>(*i), false, Format, r);
    } else if (const auto* t = std::get_if<TXlsDate>(&Value)) {
      text = FormatNumber(t->Serial, true, Format, r);
    } else if (const auto* s = std::get_if<plat::UString>(&Value)) {
      text = Format.empty() ? *s : FormatTextSection(Format, *s, Color);
    } else if (const auto* b = std::get_if<bool>(&Value)) {
      text = *b ? msg::TrueText : msg::FalseText;
    } else if (const auto* e = std::get_if<TXlsError>(&Value)) {
      text = ErrorText(e->Code);
    }
  } catch (const plat::Exception&) {
    // A picture the run-time formatters refuse shows the value as it is.
    try {
      // A string value is shown unchanged; other values go through VariantToText, and if that
      // fails too the result is empty.
      text = std::holds_alternative<plat::UString>(Value) ? std::get<plat::UString>(Value) : VariantToText(Value);
    } catch (const plat::Exception&) {
      text.clear();
    }
  }
  // The flags are copied even after a failure, reporting what the steps reached before it.
  HasTime = r.HasTime;
  HasDate = r.HasDate;
  return text;
}

// Same as XlsFormatValueEx, with the date and time flags discarded.
plat::UString XlsFormatValue(const TXlsVariant& Value, plat::UStringView Format, bool Dates1904,
                             const plat::TFormatSettings* Settings, int32_t& Color) {
  bool hasTime = false, hasDate = false;
  return XlsFormatValueEx(Value, Format, Dates1904, Settings, hasTime, hasDate, Color);
}

// Renders the integer 10, a positive value that usually lands in the first section, with 1900
// dates; the colour is discarded. "hh:mm" reports a time, "0.00" neither.
bool HasXlsDateTime(plat::UStringView Format, bool& HasDate, bool& HasTime, const plat::TFormatSettings* Settings) {
  int32_t color = -1;
  XlsFormatValueEx(TXlsVariant(int64_t{10}), Format, false, Settings, HasTime, HasDate, color);
  return HasDate || HasTime;
}

plat::UString FloatToInvariantText(double x) { return plat::FormatFloatGeneral(x, 15, InvariantFormatSettings()); }

// Used for number constants in formulas; any text TryStrToFloat refuses under invariant settings
// raises EConvertError naming the text.
double InvariantTextToFloat(plat::UStringView text) {
  double v = 0;
  if (!plat::TryStrToFloat(text, InvariantFormatSettings(), v))
    throw plat::EConvertError(u"'" + plat::UString(text) + u"' is not a valid floating point value");
  return v;
}

}  // namespace legacyxls
