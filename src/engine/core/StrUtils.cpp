/*
 * Implements the engine's UTF-16 string routines on top of the platform string type and ICU. Range
 * checks go through CheckRange, which raises index-out-of-bounds. Searches and prefix tests turn a
 * comparison kind into a per-code-unit fold (SearchFold or CaseFold) and test each candidate
 * position with MatchAt, so folding never changes lengths. Comparisons dispatch on the kind either
 * to an ordinal loop or to ICU collators, cached per thread and per locale of the current format
 * settings. The URI helpers percent-escape UTF-8 bytes; on unescape they gather consecutive %XX
 * bytes and decode them as UTF-8, with a Latin-1 fallback per byte.
 */
#include "engine/core/StrUtils.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <array>
#include <map>
#include <memory>

#include "engine/core/FormatSettings.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/MicroCollections.h"

namespace dzv {
namespace {

// Accepts any start in 0..size (start == size is an empty tail) and a count that fits in what
// follows. The subtraction form avoids overflow of start + count. Example: size 5, start 3, count
// 3 fails because 3 > 5 - 3.
void CheckRange(UStringView s, int32_t start, int32_t count) {
  if (start < 0 || count < 0 || static_cast<size_t>(start) > s.size() ||
      static_cast<size_t>(count) > s.size() - static_cast<size_t>(start))
    RaiseIndexOutOfBounds();
}

// Maps code unit by code unit, so surrogate halves pass through f separately and the length is
// preserved.
UString MapChars(UStringView s, char16_t (*f)(char16_t)) {
  UString r(s);
  for (char16_t& c : r) c = f(c);
  return r;
}

// Collators of the current settings' locale, one pair per thread and locale.
struct CollatorPair {
  // Either collator may stay null when ucol_open fails; the destructor closes only those that were
  // opened.
  UCollator* caseSensitive = nullptr;
  UCollator* ignoreCase = nullptr;
  ~CollatorPair() {
    if (caseSensitive) ucol_close(caseSensitive);
    if (ignoreCase) ucol_close(ignoreCase);
  }
};

UCollator* LocaleCollator(bool ignoreCase) {
  // Keyed by locale name, so switching the format settings' locale opens a new pair and keeps the
  // old one for reuse. Being thread_local, each thread opens and later closes its own pairs, and
  // the map needs no lock.
  thread_local std::map<UString, std::unique_ptr<CollatorPair>> cache;
  const UString& locale = GetFormatSettings().LocaleName();
  // operator[] inserts an empty slot for a locale not seen before, and the block below fills it.
  auto& slot = cache[locale];
  if (!slot) {
    slot = std::make_unique<CollatorPair>();
    std::string name = plat::ToUtf8(locale);
    // ICU locale ids use underscores, so a tag such as en-US becomes en_US.
    for (char& c : name)
      if (c == '-') c = '_';
    UErrorCode err = U_ZERO_ERROR;
    slot->caseSensitive = ucol_open(name.c_str(), &err);
    // Reset because ICU calls return at once when handed a failure code, which would leave the
    // second collator unopened after a failed first open.
    err = U_ZERO_ERROR;
    slot->ignoreCase = ucol_open(name.c_str(), &err);
    // Secondary strength compares base letters and accents but not case, so "a" and "A" collate
    // equal while "a" and "á" do not.
    if (slot->ignoreCase) ucol_setStrength(slot->ignoreCase, UCOL_SECONDARY);
  }
  return ignoreCase ? slot->ignoreCase : slot->caseSensitive;
}

int32_t LocaleCompare(UStringView a, UStringView b, bool ignoreCase) {
  UCollator* c = LocaleCollator(ignoreCase);
  // With no collator for the locale, the platform's plain comparison is used instead.
  if (!c) return plat::CompareStr(a, b);
  // ucol_strcoll yields UCOL_LESS, UCOL_EQUAL or UCOL_GREATER, that is -1, 0 or 1.
  return static_cast<int32_t>(ucol_strcoll(c, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                                           reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size())));
}

// Orders by code unit after an optional fold. The result is the difference of the first unequal
// units, else of the lengths, so "ab" vs "abc" gives -1 and "b" vs "a" gives 1.
int32_t OrdinalCompare(UStringView a, UStringView b, char16_t (*f)(char16_t)) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = f ? f(a[i]) : a[i], y = f ? f(b[i]) : b[i];
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
  return static_cast<int32_t>(a.size()) - static_cast<int32_t>(b.size());
}

char16_t Identity(char16_t c) { return c; }

// How a search of the given kind folds characters before comparing.
using CharMap = char16_t (*)(char16_t);
// Kinds 1 and 5 fold ASCII letters only, and kind 3 uses ICU's simple per-unit upper-casing. Every
// other kind, including the locale-aware kind 2, matches units exactly.
CharMap SearchFold(int32_t kind) {
  switch (kind) {
    case 1:
    case 5: return AsciiUpper;
    case 3: return CharToUpper;
    default: return Identity;
  }
}

// Same mapping as SearchFold, used by the prefix and suffix tests.
CharMap CaseFold(int32_t kind) {
  switch (kind) {
    case 1:
    case 5: return AsciiUpper;
    case 3: return CharToUpper;
    default: return Identity;
  }
}

// The caller must ensure pos + sub.size() <= s.size(); there is no bounds check here.
bool MatchAt(UStringView s, size_t pos, UStringView sub, CharMap f) {
  for (size_t j = 0; j < sub.size(); ++j)
    if (f(s[pos + j]) != f(sub[j])) return false;
  return true;
}

bool IsSeparator(char16_t c, UStringView separators) {
  // An empty separator set means splitting on white space.
  if (separators.empty()) return CharIsWhiteSpace(c);
  return separators.find(c) != UStringView::npos;
}

// Strict UTF-8 decode of bytes; a byte that starts no valid sequence is
// taken as Latin-1.
void AppendUtf8OrLatin1(UString& out, const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < b.size()) {
    const uint8_t c = b[i];
    size_t len = 0;
    uint32_t cp = 0, min = 0;
    // ASCII passes through in one step.
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      // The lead byte gives the sequence length, its payload bits and the smallest code point that
      // length may encode. Comparing against that minimum refuses overlong forms.
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    }
    // All continuation bytes (10xxxxxx) must be present. A lead byte in 0x80..0xBF, or 0xF8 and
    // above, leaves len 0 and goes to the fallback.
    bool ok = len > 0 && i + len <= b.size();
    for (size_t k = 1; ok && k < len; ++k) {
      if ((b[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // Rejects overlong forms, values beyond U+10FFFF and encoded surrogates.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    // Only the lead byte is consumed as Latin-1, and the following bytes get their own attempt. So
    // bytes E9 41 yield "é" then "A".
    if (!ok) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    out += CodePointToString(cp);
    i += len;
  }
}

}  // namespace

// count may run up to the end of the string but not past it. start == size with count 0 returns an
// empty string.
UString StrSubstring(UStringView s, int32_t start, int32_t count) {
  CheckRange(s, start, count);
  return UString(s.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

// A count of 0 makes CheckRange test only start, which allows start == size.
UString StrSubstringFrom(UStringView s, int32_t start) {
  CheckRange(s, start, 0);
  return UString(s.substr(static_cast<size_t>(start)));
}

void StrRemove(UString& s, int32_t start, int32_t count) {
  CheckRange(s, start, count);
  s.erase(static_cast<size_t>(start), static_cast<size_t>(count));
}

void StrInsert(UString& s, int32_t start, UStringView t) {
  CheckRange(s, start, 0);
  s.insert(static_cast<size_t>(start), t);
}

UString StrReplaceAll(UStringView s, UStringView oldText, UStringView newText) {
  // An empty pattern would match at every position, so the text is returned unchanged instead.
  if (oldText.empty()) return UString(s);
  return plat::StringReplaceAll(s, oldText, newText);
}

UString StrPadLeft(UStringView s, int32_t width, char16_t ch) {
  // Text already as wide as width is returned as is and is never truncated. Example: "7" with
  // width 3 and '0' gives "007".
  if (width <= static_cast<int32_t>(s.size())) return UString(s);
  UString r(static_cast<size_t>(width) - s.size(), ch);
  r += s;
  return r;
}

int32_t StrIndexOf(UStringView s, UStringView sub, int32_t kind) { return StrIndexOfFrom(s, sub, 0, kind); }

// Raises for a start outside 0..size. An empty sub is found at start itself, even when start ==
// size.
int32_t StrIndexOfFrom(UStringView s, UStringView sub, int32_t start, int32_t kind) {
  if (start < 0 || static_cast<size_t>(start) > s.size()) RaiseIndexOutOfBounds();
  if (sub.empty()) return start;
  if (sub.size() > s.size()) return -1;
  const CharMap f = SearchFold(kind);
  for (size_t i = static_cast<size_t>(start); i + sub.size() <= s.size(); ++i)
    if (MatchAt(s, i, sub, f)) return static_cast<int32_t>(i);
  return -1;
}

// Only a match that begins before start + count is returned; the sum is taken in 64 bits so a
// large count cannot overflow. The match itself may extend past that window. Example: "abcab", sub
// "ab", start 1, count 3 finds 3, and 3 < 4, so 3 is returned.
int32_t StrIndexOfFromCount(UStringView s, UStringView sub, int32_t start, int32_t kind, int32_t count) {
  const int32_t i = StrIndexOfFrom(s, sub, start, kind);
  if (i < 0 || static_cast<int64_t>(i) >= static_cast<int64_t>(start) + count) return -1;
  return i;
}

// For an empty s, an empty sub is found at 0 and anything else is not. Otherwise the search starts
// at the last index.
int32_t StrLastIndexOf(UStringView s, UStringView sub, int32_t kind) {
  if (s.empty()) return sub.empty() ? 0 : -1;
  return StrLastIndexOfFrom(s, sub, static_cast<int32_t>(s.size()) - 1, kind);
}

// start is the last position a match may begin at, clipped to size - sub.size(). A start past the
// end does not raise, unlike StrIndexOfFrom, and an empty sub returns start unchanged even when
// negative. Example: "abab", "ab", start 3 clips to 2 and matches there.
int32_t StrLastIndexOfFrom(UStringView s, UStringView sub, int32_t start, int32_t kind) {
  if (sub.empty()) return start;
  if (start < 0 || s.size() < sub.size()) return -1;
  const CharMap f = SearchFold(kind);
  int64_t i = std::min<int64_t>(start, static_cast<int64_t>(s.size() - sub.size()));
  for (; i >= 0; --i)
    if (MatchAt(s, static_cast<size_t>(i), sub, f)) return static_cast<int32_t>(i);
  return -1;
}

int32_t StrPos(UStringView s, UStringView sub) { return StrIndexOfFrom(s, sub, 0, 0); }

// A 256-bit filter indexed by the low byte of each unit screens characters cheaply. A hit is only
// a candidate, since units sharing a low byte collide, so find confirms it. A negative start
// counts as 0.
int32_t StrIndexOfAny(UStringView s, UStringView chars, int32_t start) {
  std::array<uint64_t, 4> filter{};
  for (char16_t c : chars) filter[(c & 0xFF) >> 6] |= uint64_t(1) << (c & 63);
  for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < s.size(); ++i) {
    const char16_t c = s[i];
    if (!(filter[(c & 0xFF) >> 6] & (uint64_t(1) << (c & 63)))) continue;
    if (chars.find(c) != UStringView::npos) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t StrLastIndexOfAny(UStringView s, UStringView chars, int32_t count) {
  // Checks indexes count-1 down to 0, with count clipped to the string's length.
  size_t n = count < 0 ? s.size() : std::min(s.size(), static_cast<size_t>(count));
  while (n > 0) {
    --n;
    if (chars.find(s[n]) != UStringView::npos) return static_cast<int32_t>(n);
  }
  return -1;
}

std::vector<UString> StrSplit(UStringView s, UStringView separators) {
  // Unlike StrSplitEx, an empty input gives one empty part rather than none.
  if (s.empty()) return {UString()};
  return StrSplitEx(s, separators, false);
}

std::vector<UString> StrSplitEx(UStringView s, UStringView separators, bool dropEmpty) {
  std::vector<UString> parts;
  if (s.empty()) return parts;
  UString current;
  for (char16_t c : s) {
    if (IsSeparator(c, separators)) {
      // With dropEmpty, consecutive separators produce nothing. Without it, "a,,b" split on ","
      // gives "a", "" and "b".
      if (!dropEmpty || !current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // The trailing part is kept even when empty, so "a," gives "a" and "" in both modes.
  parts.push_back(std::move(current));
  return parts;
}

// substr clips to the string's length, so a prefix longer than s simply fails to compare equal.
bool StrStartsWith(UStringView s, UStringView prefix) { return s.substr(0, prefix.size()) == prefix; }
bool StrEndsWith(UStringView s, UStringView suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The size test must come first because MatchAt does not check bounds.
bool StrStartsWithCmp(UStringView s, UStringView prefix, int32_t kind) {
  return s.size() >= prefix.size() && MatchAt(s, 0, prefix, CaseFold(kind));
}

bool StrEndsWithCmp(UStringView s, UStringView suffix, int32_t kind) {
  return s.size() >= suffix.size() && MatchAt(s, s.size() - suffix.size(), suffix, CaseFold(kind));
}

// Without localeAware, only ASCII letters change, unit by unit.
UString StrToUpper(UStringView s, bool localeAware) {
  return localeAware ? plat::UpperCase(s) : MapChars(s, AsciiUpper);
}
UString StrToLower(UStringView s, bool localeAware) {
  return localeAware ? plat::LowerCase(s) : MapChars(s, AsciiLower);
}

// Uses the same per-unit fold as the searches, so an index found in the folded text is valid in
// the original.
UString StrFoldForSearch(UStringView s, int32_t kind) {
  const CharMap f = SearchFold(kind);
  UString r(s);
  for (char16_t& c : r) c = f(c);
  return r;
}

// Kinds 0 and 4 compare raw units, 1 and 5 compare after ASCII upper-casing, and 2 and 3 go
// through the locale collator. Any other kind returns 0, which reads as equal.
int32_t StrCompare(UStringView a, UStringView b, int32_t kind) {
  switch (kind) {
    case 0:
    case 4: return OrdinalCompare(a, b, nullptr);
    case 1:
    case 5: return OrdinalCompare(a, b, AsciiUpper);
    case 2: return LocaleCompare(a, b, false);
    case 3: return LocaleCompare(a, b, true);
    default: return 0;
  }
}

// Both slices use the same length, which substr clips to what each string has left. Only start and
// a negative length are checked. Example: "abcdef", start 4, length 5 yields "ef".
int32_t StrCompareSub(UStringView a, int32_t startA, UStringView b, int32_t kind, int32_t length, int32_t startB) {
  auto slice = [length](UStringView s, int32_t start) {
    if (start < 0 || length < 0 || static_cast<size_t>(start) > s.size()) RaiseIndexOutOfBounds();
    return s.substr(static_cast<size_t>(start), static_cast<size_t>(length));
  };
  return StrCompare(slice(a, startA), slice(b, startB), kind);
}

bool StrEquals(UStringView a, UStringView b, int32_t kind) {
  switch (kind) {
    case 0:
    case 4: return a == b;
    case 1:
    // The size test short-circuits before the per-unit loop.
    case 5: return a.size() == b.size() && OrdinalCompare(a, b, AsciiUpper) == 0;
    case 2: return LocaleCompare(a, b, false) == 0;
    case 3: return LocaleCompare(a, b, true) == 0;
    default: return false;
  }
}

// Within 0..255 only ASCII 0-9 count. Above that, any Unicode decimal digit counts, such as the
// Arabic-Indic digits.
bool CharIsDigit(char16_t c) {
  if (c <= 255) return c >= u'0' && c <= u'9';
  return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool CharIsLetter(char16_t c) { return u_isalpha(c); }

bool CharIsLetterOrDigit(char16_t c) { return u_isalpha(c) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }

bool CharIsWhiteSpace(char16_t c) {
  // Fast path for tab through carriage return, space, NEL and no-break space. Other units are
  // tested against the Unicode separator categories.
  if ((c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160) return true;
  const int8_t t = u_charType(c);
  return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

// Simple one-to-one mapping of a single unit; a surrogate half maps to itself.
char16_t CharToUpper(char16_t c) { return static_cast<char16_t>(u_toupper(c)); }
char16_t CharToLower(char16_t c) { return static_cast<char16_t>(u_tolower(c)); }

bool CharIsSurrogatePairAt(UStringView s, int32_t i) {
  if (i < 0 || static_cast<size_t>(i) >= s.size()) RaiseIndexOutOfBounds();
  const size_t k = static_cast<size_t>(i);
  // True only for a high surrogate followed by a low one. A lone surrogate, or one at the end of
  // the string, gives false.
  return k + 1 < s.size() && s[k] >= 0xD800 && s[k] <= 0xDBFF && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF;
}

uint32_t CharCodePointAt(UStringView s, int32_t i) {
  if (CharIsSurrogatePairAt(s, i)) {
    const size_t k = static_cast<size_t>(i);
    // Standard UTF-16 decoding. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<uint32_t>(s[k]) - 0xD800) << 10) + (static_cast<uint32_t>(s[k + 1]) - 0xDC00);
  }
  // Otherwise the single unit is returned, lone surrogates included.
  return s[static_cast<size_t>(i)];
}

UString CodePointToString(uint32_t cp) {
  // Values above U+10FFFF are cut to their low 16 bits and returned as one unit.
  if (cp > 0x10FFFF) return UString(1, static_cast<char16_t>(cp));
  UString r;
  plat::AppendCodePoint(r, cp);
  return r;
}

UString UriToText(const TUri& uri) { return UriEscape(uri.Text); }

// Bytes left unescaped are ! and # through ; (which includes %), = and ? through [ and ] and _
// through z and ~. Controls, space, ", <, >, ^, {, |, }, DEL and bytes of 0x80 and above become
// %XX. Example: "a b" gives "a%20b", and é (C3 A9) gives "%C3%A9".
UString UriEscape(UStringView text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = plat::ToUtf8(text);
  UString r;
  r.reserve(utf8.size());
  for (char ch : utf8) {
    const auto b = static_cast<uint8_t>(ch);
    const bool safe = b == '!' || (b >= '#' && b <= ';') || b == '=' || (b >= '?' && b <= '[') || b == ']' ||
                      (b >= '_' && b <= 'z') || b == '~';
    if (b == '\\') {
      r += u'/';
    } else if (safe) {
      r += static_cast<char16_t>(b);
    } else {
      r += u'%';
      r += static_cast<char16_t>(kHex[b >> 4]);
      r += static_cast<char16_t>(kHex[b & 15]);
    }
  }
  return r;
}

UString UriUnescape(UStringView text) {
  if (text.find(u'%') == UStringView::npos) return UString(text);
  UString r;
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < text.size()) {
    int hi = -1, lo = -1;
    // A % counts as an escape only when two characters follow it and both are hex digits.
    if (text[i] == u'%' && i + 2 < text.size()) {
      hi = plat::HexDigitValue(text[i + 1]);
      lo = plat::HexDigitValue(text[i + 2]);
    }
    // Bytes from consecutive %XX escapes are gathered, so a multi-byte UTF-8 character spread over
    // several escapes decodes as one.
    if (hi >= 0 && lo >= 0) {
      bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
      i += 3;
      continue;
    }
    // A literal character ends the run, and the gathered bytes are decoded first to keep the
    // order.
    if (!bytes.empty()) {
      AppendUtf8OrLatin1(r, bytes);
      bytes.clear();
    }
    // Invalid escapes such as "%zz" or a trailing "%4" are copied through literally.
    r += text[i++];
  }
  if (!bytes.empty()) AppendUtf8OrLatin1(r, bytes);
  return r;
}

// The common prefix is cut back to its last slash, then one "../" is added for each slash left in
// base after that point. Example: base "xl/worksheets/sheet1.xml" and target "xl/media/image1.png"
// share "xl/", so rest is "media/image1.png" with one slash in "worksheets/sheet1.xml", giving
// "../media/image1.png".
UString UriMakeRelative(UStringView base, UStringView target) {
  size_t common = 0;
  while (common < base.size() && common < target.size() && base[common] == target[common]) ++common;
  const size_t slash = common == 0 ? UStringView::npos : base.substr(0, common).rfind(u'/');
  UString rest;
  size_t ups = 0;
  // With no shared directory, the target is taken from the root without its leading slash, and
  // every slash in base counts as one level.
  if (slash == UStringView::npos) {
    rest = UString(target);
    if (!rest.empty() && rest[0] == u'/') rest.erase(0, 1);
    for (char16_t c : base)
      if (c == u'/') ++ups;
  } else {
    rest = UString(target.substr(slash + 1));
    for (char16_t c : base.substr(slash + 1))
      if (c == u'/') ++ups;
  }
  UString r;
  for (size_t k = 0; k < ups; ++k) r += u"../";
  return r + rest;
}

}  // namespace dzv
