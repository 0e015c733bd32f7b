/*
 * Converts text between UTF-16 UString and byte encodings, and supplies the 1-based string
 * routines and integer parsing that the rest of the library builds on. UTF-8, UTF-16LE, Latin-1
 * and Windows-1252 are converted by hand. Any other code page goes through iconv, with UTF-16LE as
 * the intermediate form. Case mapping and case-insensitive comparison use ICU with default case
 * folding. Indexes given to Pos, Copy, Delete and Insert count from 1, and out-of-range values are
 * clamped or ignored rather than thrown.
 */
#include "platform/rtl/UString.h"

#include <iconv.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "platform/rtl/Exception.h"

namespace plat {
namespace {

// Stands in for each malformed UTF-8 sequence that FromUtf8 meets.
constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 0x80..0x9F. The undefined bytes keep their C1 value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code pages not listed go to iconv as "CP" plus the number, so 1251 becomes "CP1251"; iconv_open
// then decides whether that name exists.
std::string IconvName(uint32_t codePage) {
  switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28592: return "ISO-8859-2";
    case 28595: return "ISO-8859-5";
    case 28597: return "ISO-8859-7";
    case 51932: return "EUC-JP";
    case 50220: return "ISO-2022-JP";
    case 54936: return "GB18030";
    case 1201: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 65000: return "UTF-7";
    default: return "CP" + std::to_string(codePage);
  }
}

// Runs iconv over the whole input; invalid sequences throw EConvertError.
std::string RunIconv(const char* to, const char* from, std::string_view input) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw EConvertError(std::string("No mapping for code page ") + from + " -> " + to);
  }
  std::string out;
  // Starts with four output bytes per input byte plus slack and doubles on E2BIG, so long input
  // does not fail for lack of room.
  out.resize(input.size() * 4 + 16);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t done = 0;
  while (true) {
    char* outPtr = out.data() + done;
    size_t outLeft = out.size() - done;
    // Once no input is left, the null input pointer makes iconv emit only what it still owes,
    // which also covers empty input.
    size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
    done = out.size() - outLeft;
    if (r != static_cast<size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // Any error other than E2BIG, such as an invalid or incomplete input sequence, ends the
    // conversion with EConvertError; the descriptor is closed first.
    iconv_close(cd);
    throw EConvertError("No mapping for the Unicode character in the target code page");
  }
  // Flush shift state.
  char* outPtr = out.data() + done;
  size_t outLeft = out.size() - done;
  // Stateful encodings such as ISO-2022-JP may need a closing sequence here to return to their
  // initial state.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  done = out.size() - outLeft;
  iconv_close(cd);
  out.resize(done);
  return out;
}

UString FromUtf16LeBytes(std::string_view bytes) {
  UString out;
  out.reserve(bytes.size() / 2);
  // Reads pairs of bytes, low byte first; an odd trailing byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
  }
  return out;
}

std::string ToUtf16LeBytes(UStringView s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Counts every code unit up to space as white, so tabs, CR, LF and other control characters are
// trimmed too.
bool IsWhite(char16_t c) { return c <= u' '; }

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Example: U+00E9 gives 0xC0|0x03 and 0x80|0x29, the bytes C3 A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendCodePoint(UString& out, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D and 0xDC00+0x200, the pair D83D
    // DE00.
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

char32_t CodePointAt(UStringView s, size_t i) {
  const char16_t c = s[i];
  // A high surrogate with no low one after it is returned as it is, and so is a lone low
  // surrogate.
  if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]))
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  return c;
}

UString ReverseCodePoints(UStringView s) {
  UString out;
  out.reserve(s.size());
  for (size_t i = s.size(); i > 0;) {
    --i;
    // Steps back over a whole surrogate pair so that its two halves stay in order after the
    // reversal; lone surrogates move as single units.
    if (i > 0 && IsLowSurrogate(s[i]) && IsHighSurrogate(s[i - 1])) --i;
    AppendCodePoint(out, CodePointAt(s, i));
  }
  return out;
}

std::string ToUtf8(UStringView s) {
  std::string out;
  // One byte per unit is the least the result can need; longer characters grow the string as they
  // are appended.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      AppendUtf8(out, cp);
      ++i;
    } else {
      AppendUtf8(out, c);  // lone surrogates keep their three-byte form
    }
  }
  return out;
}

UString FromUtf8(std::string_view s) {
  UString out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  while (i < n) {
    uint8_t b0 = byte(i);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    uint32_t minimum;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and bytes above 0xF4 would go past
    // U+10FFFF, so they fall to the replacement branch along with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2; cp = b0 & 0x1F; minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3; cp = b0 & 0x0F; minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4; cp = b0 & 0x07; minimum = 0x10000;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    int k = 1;
    for (; k < len && i + k < n; ++k) {
      uint8_t b = byte(i + k);
      if ((b & 0xC0) != 0x80) break;
      // Example: E2 82 AC builds 0x02, then 0x82, then 0x20AC.
      cp = (cp << 6) | (b & 0x3F);
    }
    if (k < len || cp < minimum || cp > 0x10FFFF) {
      // A truncated or overlong sequence: one replacement for the bytes read.
      out += kReplacement;
      // Skips the lead byte and the continuation bytes accepted so far; a byte that broke the
      // sequence is read again as a new start. An overlong E0 80 80 yields one replacement and
      // skips all three bytes.
      i += std::max(k, 1);
      continue;
    }
    AppendCodePoint(out, cp);  // encoded surrogates come back as lone code units
    i += len;
  }
  return out;
}

UString FromAscii(std::string_view s) {
  UString out(s.size(), u'\0');
  // Each byte becomes the code unit of the same value, which is also the Latin-1 mapping.
  std::transform(s.begin(), s.end(), out.begin(), [](char c) { return static_cast<char16_t>(static_cast<uint8_t>(c)); });
  return out;
}

char16_t AnsiToUnicode(uint8_t b) {
  // Only bytes 0x80..0x9F differ from their own code unit value, so only they are looked up in the
  // table.
  if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
  return b;
}

int UnicodeToAnsi(char16_t c) {
  // Code units below 0x80 and from 0xA0 to 0xFF map to themselves; others are searched in the
  // table, and -1 means there is no byte, which ToAnsi writes as '?'.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] == c) return static_cast<int>(0x80 + i);
  }
  return -1;
}

UString FromAnsi(std::string_view bytes) {
  UString out(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = AnsiToUnicode(static_cast<uint8_t>(bytes[i]));
  return out;
}

std::string ToAnsi(UStringView s) {
  std::string out(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    int b = UnicodeToAnsi(s[i]);
    out[i] = b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

UString FromLatin1(std::string_view bytes) { return FromAscii(bytes); }

std::string ToLatin1(UStringView s) {
  std::string out(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) out[i] = s[i] > 0xFF ? '?' : static_cast<char>(s[i]);
  return out;
}

UString FromCodePage(std::string_view bytes, uint32_t codePage) {
  switch (codePage) {
    case 1252: return FromAnsi(bytes);
    case 28591: return FromLatin1(bytes);
    case 65001: return FromUtf8(bytes);
    case 1200: return FromUtf16LeBytes(bytes);
    // Code pages other than the four handled here go through iconv, which throws EConvertError on
    // unknown names or invalid bytes.
    default: return FromUtf16LeBytes(RunIconv("UTF-16LE", IconvName(codePage).c_str(), bytes));
  }
}

std::string ToCodePage(UStringView s, uint32_t codePage) {
  switch (codePage) {
    case 1252: return ToAnsi(s);
    case 28591: return ToLatin1(s);
    case 65001: return ToUtf8(s);
    case 1200: return ToUtf16LeBytes(s);
    default: return RunIconv(IconvName(codePage).c_str(), "UTF-16LE", ToUtf16LeBytes(s));
  }
}

namespace {
template <typename Fn>
UString CaseMap(UStringView s, Fn fn) {
  if (s.empty()) return {};
  // Case mapping can lengthen text, as when the sharp s becomes "SS", so the buffer starts with
  // slack; on overflow ICU reports the length it needs and the second attempt uses exactly that.
  UString out(s.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale name selects ICU's root rules, so the result does not depend on the system
    // locale.
    int32_t len = fn(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                     reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(len), u'\0');
      continue;
    }
    // Any other ICU failure returns the input unchanged rather than throwing.
    if (U_FAILURE(status)) return UString(s);
    out.resize(static_cast<size_t>(len));
    return out;
  }
  return UString(s);
}
}  // namespace

UString UpperCase(UStringView s) { return CaseMap(s, u_strToUpper); }
UString LowerCase(UStringView s) { return CaseMap(s, u_strToLower); }


int CompareText(UStringView a, UStringView b) {
  UErrorCode status = U_ZERO_ERROR;
  int r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                           reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                           U_FOLD_CASE_DEFAULT, &status);
  // ICU may return any sign-carrying value; it is folded to -1, 0 or 1.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool SameText(UStringView a, UStringView b) { return CompareText(a, b) == 0; }

int CompareStr(UStringView a, UStringView b) {
  // Compares raw code unit values, so case matters and a supplementary character sorts by its
  // surrogates.
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

size_t Pos(UStringView sub, UStringView s, size_t offset) {
  // Offset and result count from 1, and 0 means not found; an empty sub or an offset outside
  // 1..size also gives 0. Example: Pos("b", "abc", 1) gives 2.
  if (sub.empty() || offset < 1 || offset > s.size()) return 0;
  size_t p = s.find(sub, offset - 1);
  return p == UStringView::npos ? 0 : p + 1;
}

UString Copy(UStringView s, int64_t index, int64_t count) {
  const int64_t len = static_cast<int64_t>(s.size());
  // An index below 1 is treated as 1; Copy("abcdef", 3, 10) gives "cdef", since only 4 units
  // remain from position 3.
  if (index < 1) index = 1;
  if (count <= 0 || index > len) return {};
  int64_t avail = len - index + 1;
  return UString(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(std::min(count, avail))));
}

void Delete(UString& s, int64_t index, int64_t count) {
  const int64_t len = static_cast<int64_t>(s.size());
  // Unlike Copy, an index below 1 deletes nothing.
  if (index < 1 || index > len || count <= 0) return;
  int64_t avail = len - index + 1;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(std::min(count, avail)));
}

void Insert(UStringView sub, UString& s, int64_t index) {
  const int64_t len = static_cast<int64_t>(s.size());
  // The index is clamped, so one past the end appends and one below 1 prepends.
  index = std::clamp<int64_t>(index, 1, len + 1);
  s.insert(static_cast<size_t>(index - 1), sub);
}

UString TrimLeft(UStringView s) {
  size_t i = 0;
  while (i < s.size() && IsWhite(s[i])) ++i;
  return UString(s.substr(i));
}

UString TrimRight(UStringView s) {
  size_t n = s.size();
  while (n > 0 && IsWhite(s[n - 1])) --n;
  return UString(s.substr(0, n));
}

UString Trim(UStringView s) { return TrimLeft(TrimRight(s)); }

UString StringReplaceAll(UStringView s, UStringView from, UStringView to) {
  // An empty pattern would match everywhere, so the text is returned unchanged.
  if (from.empty()) return UString(s);
  UString out;
  size_t i = 0;
  while (true) {
    size_t p = s.find(from, i);
    if (p == UStringView::npos) break;
    out.append(s.substr(i, p - i));
    out.append(to);
    // Matches do not overlap: replacing "aa" in "aaa" changes only the first two units.
    i = p + from.size();
  }
  out.append(s.substr(i));
  return out;
}

std::vector<UString> SplitString(UStringView s, char16_t separator) {
  std::vector<UString> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == separator) {
      // Every separator ends a part, so "a,,b" gives three parts with an empty middle one, and an
      // empty string gives one empty part.
      parts.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

UString IntToStr(int64_t v) { return FromAscii(std::to_string(v)); }
UString UIntToStr(uint64_t v) { return FromAscii(std::to_string(v)); }

bool TryStrToInt64(UStringView text, int64_t& value) {
  UString s = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
    negative = s[i] == u'-';
    ++i;
  }
  int base = 10;
  // Accepts "$" or "0x" for hexadecimal after an optional sign, so "-$10" is -16; a prefix with no
  // digits after it fails.
  if (i < s.size() && s[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t acc = 0;
  // A negative value may reach 2^63 in magnitude, one more than the largest positive value.
  const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                  : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    const int d = HexDigitValue(c);
    // A digit at or above the base, such as 'A' in decimal text, rejects the whole string, and so
    // does any other character.
    if (d < 0 || d >= base) return false;
    // The test comes before the multiplication, so acc * base + d never exceeds limit and never
    // wraps.
    if (acc > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    acc = acc * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (negative) {
    // 2^63 cannot be negated as an int64_t, so it maps straight to the minimum.
    value = acc == static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                ? std::numeric_limits<int64_t>::min()
                : -static_cast<int64_t>(acc);
  } else {
    value = static_cast<int64_t>(acc);
  }
  return true;
}

int64_t StrToInt64(UStringView s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError(u"'" + UString(s) + u"' is not a valid integer value");
  return v;
}

int32_t StrToInt(UStringView s) {
  int64_t v = StrToInt64(s);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    throw EConvertError(u"'" + UString(s) + u"' is not a valid integer value");
  }
  return static_cast<int32_t>(v);
}

int32_t StrToIntDef(UStringView s, int32_t def) {
  int64_t v;
  // Unlike StrToInt, a value that does not fit Int32 gives def instead of throwing.
  if (!TryStrToInt64(s, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return def;
  return static_cast<int32_t>(v);
}

}  // namespace plat
