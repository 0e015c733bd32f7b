/*
 * Tests the UTF-16 string helpers: search and comparison under an integer kind, splitting,
 * in-place edits, padding and case changes, character classes with surrogate pairs, and escaping
 * and relative paths for part names. Each test calls the free functions on literals and checks
 * exact results, so a shifted index, a missing exception or a changed escape shows at once. The
 * kinds are passed as bare numbers; the notes beside some cases name the comparison each one
 * stands for.
 */
#include <gtest/gtest.h>

#include "engine/core/StrUtils.h"

namespace dzv {
namespace {

using V = std::vector<plat::UString>;

TEST(StrUtils, SearchesByKind) {
  struct Case {
    const char16_t *s, *sub;
    // Each case gives kind, which picks the comparison, and expected, the first index found or -1.
    int32_t kind, expected;
  } cases[] = {
      {u"Hello World", u"world", 0, -1}, {u"Hello World", u"world", 1, 6}, {u"Hello World", u"world", 5, 6},
      {u"Hello World", u"world", 4, -1}, {u"Hello World", u"", 0, 0},      {u"STRASSE \u00E9t\u00E9", u"\u00C9T\u00C9", 3, 8},
      {u"STRASSE \u00E9t\u00E9", u"\u00C9T\u00C9", 1, -1},
  };
  // The kind is streamed so that a failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(StrIndexOf(c.s, c.sub, c.kind), c.expected) << (int)c.kind;
  // An empty needle matches at the start position itself, here 4.
  EXPECT_EQ(StrIndexOfFrom(u"abcabc", u"", 4, 0), 4);
  EXPECT_EQ(StrIndexOfFrom(u"abcabc", u"bc", 2, 0), 4);
  // The search runs from 2 over the given count: with 2, the "bc" at 4 is out of reach; with 3 it
  // is found, so a match only has to begin inside the span 2..4.
  EXPECT_EQ(StrIndexOfFromCount(u"abcabc", u"bc", 2, 0, 2), -1);
  EXPECT_EQ(StrIndexOfFromCount(u"abcabc", u"bc", 2, 0, 3), 4);
  EXPECT_EQ(StrLastIndexOf(u"abcabc", u"bc", 0), 4);
  // Going backward from 3 passes over the "bc" at 4 and finds the one at 1.
  EXPECT_EQ(StrLastIndexOfFrom(u"abcabc", u"bc", 3, 0), 1);
  EXPECT_EQ(StrLastIndexOfFrom(u"abcabc", u"ABC", 5, 1), 3);
  // Any listed character matches; the start at 2 skips the '-' at 1 and finds the '+' at 3.
  EXPECT_EQ(StrIndexOfAny(u"a-b+c", u"+-", 2), 3);
  // The 256-bit screen only looks at low bytes: U+012B must not match "+".
  EXPECT_EQ(StrIndexOfAny(u"\u012B+", u"+", 0), 1);
  EXPECT_EQ(StrLastIndexOfAny(u"a-b+c", u"+-", 3), 1);
  EXPECT_EQ(StrPos(u"abc", u"c"), 2);
}

TEST(StrUtils, ComparisonsByKind) {
  EXPECT_LT(StrCompare(u"B", u"a", 0), 0);   // ordinal: capitals first
  EXPECT_GT(StrCompare(u"B", u"a", 2), 0);   // locale: a before B
  EXPECT_EQ(StrCompare(u"abc", u"ABC", 3), 0);
  EXPECT_NE(StrCompare(u"abc", u"ABC", 2), 0);
  EXPECT_EQ(StrCompare(u"abc", u"ABC", 1), 0);
  EXPECT_EQ(StrCompare(u"a", u"b", 9), 0);
  EXPECT_TRUE(StrEquals(u"R\u00E9sum\u00E9", u"R\u00C9SUM\u00C9", 3));
  EXPECT_FALSE(StrEquals(u"R\u00E9sum\u00E9", u"R\u00C9SUM\u00C9", 1));
  EXPECT_FALSE(StrEquals(u"a", u"a", 6));
  EXPECT_EQ(StrCompareSub(u"xxHELLO", 2, u"hello!", 1, 5, 0), 0);
  EXPECT_TRUE(StrStartsWithCmp(u"Sheet1", u"SHEET", 1));
  EXPECT_FALSE(StrStartsWithCmp(u"Sheet1", u"SHEET", 0));
  EXPECT_TRUE(StrEndsWithCmp(u"book.XML", u".xml", 5));
}

TEST(StrUtils, Splitting) {
  // An empty input still yields one empty item.
  EXPECT_EQ(StrSplit(u"", u","), (V{u""}));
  EXPECT_EQ(StrSplit(u"a,,b", u","), (V{u"a", u"", u"b"}));
  // With empties removed, both the leading and the inner empty pieces go, yet a trailing one
  // stays.
  EXPECT_EQ(StrSplitEx(u",,a,,b", u",", true), (V{u"a", u"b"}));
  EXPECT_EQ(StrSplitEx(u"a,b,", u",", true), (V{u"a", u"b", u""}));
  // An empty separator splits on runs of blanks and tabs.
  EXPECT_EQ(StrSplitEx(u"  one\ttwo  three", u"", true), (V{u"one", u"two", u"three"}));
}

TEST(StrUtils, EditingAndCase) {
  plat::UString s = u"abcdef";
  StrRemove(s, 1, 2);
  EXPECT_EQ(s, u"adef");
  StrInsert(s, 4, u"!");
  EXPECT_EQ(s, u"adef!");
  // Removing past the end throws rather than clipping; the same holds for a substring whose start
  // plus length overruns.
  EXPECT_THROW(StrRemove(s, 3, 5), std::exception);
  EXPECT_THROW(StrSubstring(u"abc", 2, 2), std::exception);
  EXPECT_EQ(StrSubstring(u"abc", 1, 2), u"bc");
  EXPECT_EQ(StrPadLeft(u"7", 3, u'0'), u"007");
  // Padding never shortens a longer string.
  EXPECT_EQ(StrPadLeft(u"1234", 3, u'0'), u"1234");
  EXPECT_EQ(StrReplaceAll(u"a.b.c", u".", u"::"), u"a::b::c");
  EXPECT_EQ(StrReplaceAll(u"abc", u"", u"x"), u"abc");
  // The flag decides whether letters beyond ASCII change case.
  EXPECT_EQ(StrToUpper(u"\u00E9a", false), u"\u00E9A");
  EXPECT_EQ(StrToUpper(u"\u00E9a", true), u"\u00C9A");
}

TEST(StrUtils, CharacterClasses) {
  EXPECT_TRUE(CharIsDigit(u'7'));
  EXPECT_FALSE(CharIsDigit(u'\u00B2'));  // superscript two is no digit below 256
  EXPECT_TRUE(CharIsDigit(u'\u0663'));   // Arabic-Indic three
  EXPECT_TRUE(CharIsLetter(u'\u00E9'));
  EXPECT_FALSE(CharIsLetter(u'\u00D7'));
  EXPECT_TRUE(CharIsWhiteSpace(u'\u00A0'));
  EXPECT_TRUE(CharIsWhiteSpace(u'\u2003'));
  EXPECT_FALSE(CharIsWhiteSpace(u'x'));
  const plat::UString pair = u"a\U0001F600";
  EXPECT_TRUE(CharIsSurrogatePairAt(pair, 1));
  // Index 2 holds the low half of the pair, and index 3 is past the end, which throws.
  EXPECT_FALSE(CharIsSurrogatePairAt(pair, 2));
  EXPECT_THROW(CharIsSurrogatePairAt(pair, 3), std::exception);
  EXPECT_EQ(CharCodePointAt(pair, 1), 0x1F600u);
  EXPECT_EQ(CodePointToString(0x1F600), pair.substr(1));
}

TEST(StrUtils, PartNames) {
  EXPECT_EQ(UriEscape(u"my file.xml"), u"my%20file.xml");
  // A backslash becomes a slash, and non-ASCII text is escaped as UTF-8 bytes.
  EXPECT_EQ(UriEscape(u"xl\\media"), u"xl/media");
  EXPECT_EQ(UriEscape(u"\u00E9"), u"%C3%A9");
  EXPECT_EQ(UriUnescape(u"%41"), u"A");
  EXPECT_EQ(UriUnescape(u"plain"), u"plain");
  // Escaped text reads back whole, also beyond Latin-1.
  const plat::UString name = u"/xl/Pr\u00FCfung \u20AC \U0001F600.xml";
  EXPECT_EQ(UriUnescape(UriEscape(name)), name);
  // Bytes that are no UTF-8 are read as Latin-1; a stray "%" stays.
  EXPECT_EQ(UriUnescape(u"caf%E9 100%"), u"caf\u00E9 100%");
  // Malformed or cut-off escapes are left exactly as written.
  EXPECT_EQ(UriUnescape(u"%zz%4"), u"%zz%4");

  // The target path is made relative to the folder of the source part, going up with ".." as
  // needed.
  EXPECT_EQ(UriMakeRelative(u"/xl/workbook.xml", u"/xl/worksheets/sheet1.xml"), u"worksheets/sheet1.xml");
  EXPECT_EQ(UriMakeRelative(u"/xl/worksheets/sheet1.xml", u"/xl/media/image1.png"), u"../media/image1.png");
  EXPECT_EQ(UriMakeRelative(u"/xl/drawings/a/d.xml", u"/docProps/app.xml"), u"../../../docProps/app.xml");
}

}  // namespace
}  // namespace dzv
