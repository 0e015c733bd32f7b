#pragma once
// Text as the system handles it: UTF-16 code units, so lengths, offsets and
// hashes count what the file formats count. UTF-8 only at the edges.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using UString = std::u16string;
using UStringView = std::u16string_view;
using TBytes = std::vector<uint8_t>;

// UTF-8 <-> UTF-16. Invalid UTF-8 becomes U+FFFD. Lone surrogates are
// carried through UTF-8 in their generalised three-byte form, so
// UTF-16 -> UTF-8 -> UTF-16 gives back every code unit.
std::string ToUtf8(UStringView s);
UString FromUtf8(std::string_view s);

// Convenience for literals and ASCII text: each byte becomes one code unit.
UString FromAscii(std::string_view s);

// The "ANSI" code page is Windows-1252, from our own table. The five bytes
// that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// C1 control with the same value, as Windows itself does.
UString FromAnsi(std::string_view bytes);
// Characters outside Windows-1252 become '?'.
std::string ToAnsi(UStringView s);
char16_t AnsiToUnicode(uint8_t b);
// Returns -1 where the character has no Windows-1252 byte.
int UnicodeToAnsi(char16_t c);

UString FromLatin1(std::string_view bytes);
// Characters above U+00FF become '?'.
std::string ToLatin1(UStringView s);

// Other Windows code pages (for old files), through iconv. Code page 1252 and
// 28591 use our own tables; 65001 is UTF-8, 1200 UTF-16LE. Throws
// EConvertError for a code page the machine cannot convert.
UString FromCodePage(std::string_view bytes, uint32_t codePage);
std::string ToCodePage(UStringView s, uint32_t codePage);

// Case through ICU, locale-independent (root locale).
UString UpperCase(UStringView s);
UString LowerCase(UStringView s);
// Case-insensitive comparison by full case folding: <0, 0, >0.
int CompareText(UStringView a, UStringView b);
bool SameText(UStringView a, UStringView b);
// Ordinal comparison of code units.
int CompareStr(UStringView a, UStringView b);

// 1-based positions, as the system counts them.
// Pos: 1-based index of the first occurrence of sub in s at or after offset,
// 0 when absent (or when sub is empty).
size_t Pos(UStringView sub, UStringView s, size_t offset = 1);
// Copy: count code units from the 1-based index; out-of-range parts are cut.
UString Copy(UStringView s, int64_t index, int64_t count);
// Delete count code units from the 1-based index, in place.
void Delete(UString& s, int64_t index, int64_t count);
// Insert sub before the 1-based index (clamped to 1..length+1), in place.
void Insert(UStringView sub, UString& s, int64_t index);

UString Trim(UStringView s);
UString TrimLeft(UStringView s);
UString TrimRight(UStringView s);

UString StringReplaceAll(UStringView s, UStringView from, UStringView to);
std::vector<UString> SplitString(UStringView s, char16_t separator);

// Appends a code point (0 to U+10FFFF) as one to four UTF-8 bytes.
void AppendUtf8(std::string& out, uint32_t cp);

// Appends a code point (0 to U+10FFFF) as one code unit or a surrogate pair.
void AppendCodePoint(UString& out, uint32_t cp);
// The code point that starts at index i: a surrogate pair is one code point
// of two units, a lone surrogate stands for itself. i must be in range.
char32_t CodePointAt(UStringView s, size_t i);
// The code points of s in reverse order (a surrogate pair stays one).
UString ReverseCodePoints(UStringView s);
constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// The code units a code point takes in UTF-16.
constexpr size_t CodeUnitCount(char32_t c) { return c >= 0x10000 ? 2 : 1; }

// The value of a hexadecimal digit (either case), -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

UString IntToStr(int64_t v);
UString UIntToStr(uint64_t v);
// Parses an optionally signed decimal (or $hex) integer; throws EConvertError
// with "'x' is not a valid integer value".
int64_t StrToInt64(UStringView s);
int32_t StrToInt(UStringView s);
bool TryStrToInt64(UStringView s, int64_t& value);
int32_t StrToIntDef(UStringView s, int32_t def);

}  // namespace plat
