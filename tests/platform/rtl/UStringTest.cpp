/*
 * Checks the text helpers against fixed expectations: conversion between UTF-16 `UString` and
 * UTF-8, Windows-1252 (ANSI) and numbered code pages, the 1-based `Pos`/`Copy`/`Delete`/`Insert`,
 * case mapping and comparison, and integer parsing that reports failures as `EConvertError`. Each
 * test builds its own inputs and shares no state with the others.
 */
#include "platform/rtl/UString.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

#include "platform/rtl/Exception.h"

using namespace plat;

// Each row is checked in both directions, so `ToUtf8` and `FromUtf8` must be exact inverses on
// well-formed text, including the empty string and characters outside the BMP.
TEST(Utf8, RoundTripsTable) {
  struct Case {
    UString utf16;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
      {u"\u20ac", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},            // surrogate pair
      {u"a\U00010348b", "a\xF0\x90\x8D\x88" "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(FromUtf8(c.utf8), c.utf16);
  }
}

// Unpaired surrogates are not replaced: each one encodes as its own three-byte sequence and
// decodes back to the same code unit, so arbitrary UTF-16 survives a UTF-8 round trip.
TEST(Utf8, LoneSurrogatesSurviveTheRoundTrip) {
  UString lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC01)};
  std::string utf8 = ToUtf8(lone);
  EXPECT_EQ(utf8, "a\xED\xA0\x80" "b\xED\xB0\x81");
  EXPECT_EQ(FromUtf8(utf8), lone);
  // A high surrogate at the very end.
  UString tail = {u'x', char16_t(0xDBFF)};
  EXPECT_EQ(FromUtf8(ToUtf8(tail)), tail);
}

// How many U+FFFD come out depends on the sequence: the two-byte case gives one per byte, while
// the overlong or truncated three-byte cases give a single replacement each.
TEST(Utf8, InvalidInputBecomesReplacementCharacter) {
  struct Case {
    std::string utf8;
    UString expected;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\x80" "b", u"a\uFFFDb"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong: C0 is never valid
      {"\xE0\x80\xAF", u"\uFFFD"},            // overlong three-byte
      {"\xE2\x82", u"\uFFFD"},                // truncated at the end
      {"\xE2\x82" "A", u"\uFFFDA"},           // truncated before ASCII
      {"\xF4\x90\x80\x80", u"\uFFFD"},        // above U+10FFFF
  };
  // The input size is streamed so that a failing case can be told apart in the output.
  for (const Case& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.expected) << c.utf8.size();
}

TEST(Ansi, All256BytesAgreeWithIconv) {
  iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  const std::set<int> undefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char* inp = &in;
    size_t inLeft = 1;
    char out[4];
    char* outp = out;
    size_t outLeft = sizeof out;
    // One input byte becomes one UTF-16LE unit, low byte first, which is why the unit is rebuilt
    // from `out[0]` and `out[1]`.
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    char16_t ours = AnsiToUnicode(static_cast<uint8_t>(b));
    if (undefined.count(b)) {
      // iconv leaves these undefined; we keep the C1 control of the same value.
      EXPECT_EQ(ours, char16_t(b)) << b;
      // Resets iconv's conversion state after the failed byte, so the next iteration starts clean.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    ASSERT_NE(r, static_cast<size_t>(-1)) << b;
    char16_t theirs = static_cast<char16_t>(static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8));
    EXPECT_EQ(ours, theirs) << "byte " << b;
    // Every defined byte must also map back to itself.
    EXPECT_EQ(UnicodeToAnsi(ours), b);
  }
  iconv_close(cd);
  // A character with an ANSI byte converts to that byte, and one without becomes '?'.
  EXPECT_EQ(ToAnsi(u"\u20ac\u4e2d"), "\x80?");
}

TEST(CodePage, OtherWindowsCodePagesThroughIconv) {
  EXPECT_EQ(FromCodePage("\xC0\xE1", 1251), u"\u0410\u0431");
  EXPECT_EQ(ToCodePage(u"\u0410\u0431", 1251), "\xC0\xE1");
  EXPECT_EQ(FromCodePage("\x82\xA0", 932), u"\u3042");
  EXPECT_EQ(FromCodePage("h\xC3\xA9", 65001), u"h\u00e9");
  // An unknown code page number is reported as a conversion error, not as empty output.
  EXPECT_THROW(FromCodePage("x", 4242424), EConvertError);
}

// `Pos` returns a 1-based index, or 0 when nothing is found, the needle is empty or the start lies
// past the end. `Copy` treats a start below 1 as 1 and clips the count at the end; a start past
// the end or a negative count gives an empty result.
TEST(Positions, OneBasedHelpers) {
  EXPECT_EQ(Pos(u"lo", u"hello"), 4u);
  EXPECT_EQ(Pos(u"l", u"hello", 4), 4u);
  EXPECT_EQ(Pos(u"x", u"hello"), 0u);
  EXPECT_EQ(Pos(u"", u"hello"), 0u);
  EXPECT_EQ(Pos(u"o", u"hello", 9), 0u);
  EXPECT_EQ(Copy(u"hello", 2, 3), u"ell");
  EXPECT_EQ(Copy(u"hello", 0, 2), u"he");
  EXPECT_EQ(Copy(u"hello", 4, 100), u"lo");
  EXPECT_EQ(Copy(u"hello", 6, 1), u"");
  EXPECT_EQ(Copy(u"hello", 2, -1), u"");
  UString s = u"hello";
  Delete(s, 2, 2);
  EXPECT_EQ(s, u"hlo");
  Delete(s, 3, 10);
  EXPECT_EQ(s, u"hl");
  // Index 0 is outside the 1-based range, so nothing is deleted.
  Delete(s, 0, 1);
  EXPECT_EQ(s, u"hl");
  Insert(u"XY", s, 2);
  EXPECT_EQ(s, u"hXYl");
  // An index past the end appends.
  Insert(u"!", s, 100);
  EXPECT_EQ(s, u"hXYl!");
}

TEST(Case, IcuCaseMappingAndComparison) {
  EXPECT_EQ(UpperCase(u"stra\u00dfe \u00e9"), u"STRASSE \u00c9");
  EXPECT_EQ(LowerCase(u"\u00c9COLE"), u"\u00e9cole");
  EXPECT_TRUE(SameText(u"Sheet1", u"SHEET1"));
  EXPECT_TRUE(SameText(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
  // `CompareText` ignores case, so "apple" sorts before "Banana". `CompareStr` compares code
  // units, and 'a' (0x61) is greater than 'B' (0x42).
  EXPECT_LT(CompareText(u"apple", u"Banana"), 0);
  EXPECT_GT(CompareStr(u"apple", u"Banana"), 0);
}

TEST(Integers, ParsingAndErrors) {
  // Surrounding spaces are trimmed, and a leading '$' means hex, so "$1F" gives 31.
  EXPECT_EQ(StrToInt(u" 42 "), 42);
  EXPECT_EQ(StrToInt(u"-17"), -17);
  EXPECT_EQ(StrToInt(u"$1F"), 31);
  EXPECT_EQ(StrToInt64(u"-9223372036854775808"), INT64_MIN);
  // `INT64_MIN` is accepted, but its magnitude as a positive number overflows.
  EXPECT_THROW(StrToInt64(u"9223372036854775808"), EConvertError);
  // The value fits in 64 bits but not in the `int` that `StrToInt` returns.
  EXPECT_THROW(StrToInt(u"3000000000"), EConvertError);
  try {
    StrToInt(u"12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'12a' is not a valid integer value");
  }
  EXPECT_EQ(StrToIntDef(u"", 7), 7);
}
