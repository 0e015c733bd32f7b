#pragma once
// The engine's string routines: 0-based positions, -1 for "not found", and a
// comparison kind (0 and 4 ordinal, 1 and 5 ASCII case-insensitive, 2
// locale-aware, 3 locale-aware ignoring case; the locale is the current
// format settings'). Character classes and package part names (URIs).

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

using plat::UString;
using plat::UStringView;

inline bool StrIsEmpty(UStringView s) { return s.empty(); }
// Ranges outside the string raise "Index out of bounds".
UString StrSubstring(UStringView s, int32_t start, int32_t count);
UString StrSubstringFrom(UStringView s, int32_t start);
void StrRemove(UString& s, int32_t start, int32_t count);
void StrInsert(UString& s, int32_t start, UStringView t);
UString StrReplaceAll(UStringView s, UStringView oldText, UStringView newText);
UString StrPadLeft(UStringView s, int32_t width, char16_t ch);

int32_t StrIndexOf(UStringView s, UStringView sub, int32_t kind = 0);
int32_t StrIndexOfFrom(UStringView s, UStringView sub, int32_t start, int32_t kind = 0);
int32_t StrIndexOfFromCount(UStringView s, UStringView sub, int32_t start, int32_t kind, int32_t count);
int32_t StrLastIndexOf(UStringView s, UStringView sub, int32_t kind = 0);
int32_t StrLastIndexOfFrom(UStringView s, UStringView sub, int32_t start, int32_t kind = 0);
int32_t StrPos(UStringView s, UStringView sub);
int32_t StrIndexOfAny(UStringView s, UStringView chars, int32_t start = 0);
// Backwards over the first count characters (count < 0: the whole string).
int32_t StrLastIndexOfAny(UStringView s, UStringView chars, int32_t count = -1);
inline int32_t StrIndexOfAnyChar(UStringView s, UStringView chars) { return StrIndexOfAny(s, chars, 0); }

std::vector<UString> StrSplit(UStringView s, UStringView separators);
// Without dropEmpty, a plain split keeping empty parts. With it, separators
// (white space when none are given) end only non-empty parts; the text after
// the last separator is always the last element.
std::vector<UString> StrSplitEx(UStringView s, UStringView separators, bool dropEmpty);

bool StrStartsWith(UStringView s, UStringView prefix);
bool StrEndsWith(UStringView s, UStringView suffix);
bool StrStartsWithCmp(UStringView s, UStringView prefix, int32_t kind);
bool StrEndsWithCmp(UStringView s, UStringView suffix, int32_t kind);

UString StrToUpper(UStringView s, bool localeAware);
UString StrToLower(UStringView s, bool localeAware);
inline UString StrToUpperInvariant(UStringView s) { return StrToUpper(s, false); }
inline UString StrToLowerInvariant(UStringView s) { return StrToLower(s, false); }
inline UString StrToUpperLocale(UStringView s, int32_t kind) { return StrToUpper(s, kind == 1); }

// The text as the searches of a comparison kind see it: code unit by code
// unit upper-cased for the kinds that ignore case, so lengths never change.
UString StrFoldForSearch(UStringView s, int32_t kind);

// Negative, zero or positive; kinds outside 0..5 give 0 (StrEquals: false).
int32_t StrCompare(UStringView a, UStringView b, int32_t kind);
int32_t StrCompareSub(UStringView a, int32_t startA, UStringView b, int32_t kind, int32_t length, int32_t startB);
bool StrEquals(UStringView a, UStringView b, int32_t kind);

inline UString CharArrayToString(const std::vector<char16_t>& chars) { return UString(chars.begin(), chars.end()); }
inline UString IntToStringPlain(int64_t n) { return plat::IntToStr(n); }

bool CharIsDigit(char16_t c);
bool CharIsLetter(char16_t c);
bool CharIsLetterOrDigit(char16_t c);
bool CharIsWhiteSpace(char16_t c);
char16_t CharToUpper(char16_t c);
char16_t CharToLower(char16_t c);
// Raises "Index out of bounds" for an index outside the string.
bool CharIsSurrogatePairAt(UStringView s, int32_t i);
uint32_t CharCodePointAt(UStringView s, int32_t i);
UString CodePointToString(uint32_t cp);

// Part names and relationship targets.
struct TUri {
  UString Text;
  int32_t Kind = 0;  // 0 relative, 1 absolute
};
enum : int32_t { UriKindRelative = 0, UriKindAbsolute = 1 };
inline TUri UriCreate(UString text, int32_t kind) { return TUri{std::move(text), kind}; }
inline void UriClear(TUri& uri) { uri = TUri(); }
inline bool UriIsEmpty(const TUri& uri) { return uri.Text.empty(); }
inline const UString& UriToString(const TUri& uri) { return uri.Text; }
UString UriToText(const TUri& uri);

// UTF-8 bytes outside the safe set become %XX; a backslash becomes "/".
UString UriEscape(UStringView text);
// %XX sequences are gathered and read as UTF-8, invalid bytes as Latin-1.
UString UriUnescape(UStringView text);
UString UriMakeRelative(UStringView base, UStringView target);

}  // namespace dzv
