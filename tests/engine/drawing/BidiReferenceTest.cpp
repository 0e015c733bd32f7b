// The bidirectional algorithm on small texts: paragraph levels, brackets,
// separators, line breaks and their errors, the character data, the
// direction test and the text-with-direction record.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/biff8/RenderFactory.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/BidiClass.h"
#include "engine/drawing/BidiPBAReference.h"
#include "engine/drawing/BidiReference.h"
#include "support/Shell.h"

namespace dzv {
namespace {

using C = TBidiClass;

std::vector<int32_t> OneLine(plat::UStringView text) { return {static_cast<int32_t>(text.size())}; }

std::vector<uint8_t> Levels(plat::UStringView text, int32_t paragraphLevel) {
  return BidiReference::Create(text, paragraphLevel).GetLevels(OneLine(text));
}

std::vector<int32_t> Order(plat::UStringView text, int32_t paragraphLevel) {
  return BidiReference::Create(text, paragraphLevel).GetReordering(OneLine(text));
}

TEST(BidiReference, LatinAtTheImplicitLevelIsLeftToRightAndKeepsItsOrder) {
  const BidiReference bidi = BidiReference::Create(u"abc", 2);
  EXPECT_EQ(0, bidi.GetParagraphEmbeddingLevel());
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), bidi.GetLevels(OneLine(u"abc")));
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), bidi.GetReordering(OneLine(u"abc")));
}

TEST(BidiReference, HebrewAtTheImplicitLevelIsRightToLeftAndReversed) {
  const plat::UString text = u"\u05D0\u05D1\u05D2";
  const BidiReference bidi = BidiReference::Create(text, 2);
  EXPECT_EQ(1, bidi.GetParagraphEmbeddingLevel());
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 1}), bidi.GetLevels(OneLine(text)));
  EXPECT_EQ((std::vector<int32_t>{2, 1, 0}), bidi.GetReordering(OneLine(text)));
}

TEST(BidiReference, MixedTextsGetTheirLevelsAndVisualOrder) {
  const struct {
    const char16_t* Text;
    int32_t Level;
    std::vector<uint8_t> Levels;
    std::vector<int32_t> Order;
  } cases[] = {
      // A Hebrew word inside Latin text is reversed in place.
      {u"ab \u05D0\u05D1 cd", 0, {0, 0, 0, 1, 1, 0, 0, 0}, {0, 1, 2, 4, 3, 5, 6, 7}},
      // Latin inside right-to-left text keeps its own order; digits after
      // Latin are Latin (W7), and so is the space between them.
      {u"\u05D0 ab 12", 1, {1, 1, 2, 2, 2, 2, 2}, {2, 3, 4, 5, 6, 1, 0}},
      // Digits after Hebrew stay a left-to-right number inside it.
      {u"\u05D0 12 \u05D1", 0, {1, 1, 2, 2, 1, 1}, {5, 4, 2, 3, 1, 0}},
      // Arabic-Indic digits after an Arabic letter: numbers at level 2.
      {u"\u0627\u0661\u0662", 2, {1, 2, 2}, {1, 2, 0}},
      // A line feed (a paragraph separator) ends the embeddings before it.
      {u"\u202Ba\nb", 0, {0, 2, 0, 0}, {0, 1, 2, 3}},
      // A European number after an Arabic letter becomes an Arabic number.
      {u"\u0627 12", 0, {1, 1, 2, 2}, {2, 3, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.Text));
    EXPECT_EQ(c.Levels, Levels(c.Text, c.Level));
    EXPECT_EQ(c.Order, Order(c.Text, c.Level));
  }
}

TEST(BidiReference, BracketsTakeTheDirectionOfWhatTheyEncloseOrWhatPrecedesThem) {
  // "(a)" after Hebrew in a right-to-left paragraph: the enclosed L is
  // opposite, the Hebrew before is not, so the brackets take R.
  const plat::UString rtl = u"\u05D0(a)";
  const BidiReference inRtl = BidiReference::Create(rtl, 1);
  EXPECT_EQ(C::R, inRtl.ResolvedClasses()[1]);
  EXPECT_EQ(C::R, inRtl.ResolvedClasses()[3]);
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 2, 1}), inRtl.GetLevels(OneLine(rtl)));
  // After Latin text the opposite direction holds for both brackets.
  const plat::UString ltrBefore = u"b\u05D0(a)";
  const BidiReference afterLatin = BidiReference::Create(ltrBefore, 1);
  EXPECT_EQ(C::R, afterLatin.ResolvedClasses()[2]);
  const plat::UString latinFirst = u"b(a)\u05D0";
  const BidiReference latinInRtl = BidiReference::Create(latinFirst, 1);
  EXPECT_EQ(C::L, latinInRtl.ResolvedClasses()[1]);
  EXPECT_EQ(C::L, latinInRtl.ResolvedClasses()[3]);
  // A non-spacing mark on a bracket follows the bracket's new direction L,
  // where as a neutral between the bracket and the Hebrew it would take R.
  const BidiReference withMark = BidiReference::Create(u"a(b)\u0301\u05D0", 1);
  EXPECT_EQ(C::L, withMark.ResolvedClasses()[3]);
  EXPECT_EQ(C::L, withMark.ResolvedClasses()[4]);
}

// Rule N0 on one sequence given as classes and brackets.
std::vector<std::pair<int32_t, int32_t>> PairsOf(plat::UStringView text) {
  std::vector<int32_t> indexes;
  std::vector<C> classes;
  std::vector<TBidiPairType> types;
  std::vector<char16_t> values;
  for (char16_t c : text) {
    indexes.push_back(static_cast<int32_t>(indexes.size()));
    classes.push_back(BidiClassOf(c));
    types.push_back(BidiPairTypeOf(c));
    values.push_back(BidiPairValueOf(c));
  }
  std::vector<C> resolved = classes;
  BidiPBAReference pba;
  pba.ResolvePairedBrackets(indexes, classes, resolved, types, values, C::L, 0);
  return pba.PairPositions();
}

TEST(BidiPBAReference, AClosingBracketPairsWithTheInnermostMatchingOpener) {
  using P = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ((P{{1, 3}}), PairsOf(u"((a)"));
  EXPECT_EQ((P{{0, 4}, {1, 3}}), PairsOf(u"([a])"));
  // A closer pairs with the nearest opener of its kind and closes the
  // openers above it; a closer with no opener of its kind pairs nothing.
  EXPECT_EQ((P{{0, 3}}), PairsOf(u"([a)]"));
  EXPECT_EQ((P{{0, 2}}), PairsOf(u"[a])"));
  const plat::UString deep = plat::UString(64, u'(') + u"a" + plat::UString(64, u')');
  EXPECT_TRUE(PairsOf(deep).empty());
  const plat::UString deepest = plat::UString(63, u'(') + u"a" + plat::UString(63, u')');
  EXPECT_EQ(63u, PairsOf(deepest).size());
  // The pairs found before the 64th opener stay.
  EXPECT_EQ((P{{0, 1}}), PairsOf(u"()" + deep));
}

TEST(BidiReference, AnUnpairedBracketIsAnOrdinaryNeutral) {
  // In "b((a)" of a right-to-left paragraph the second opener pairs and
  // takes L with its closer from the Latin inside and before; the first
  // opener is a neutral between L and L. "b(a))" pairs the first closer:
  // the second sits between L and the paragraph end, and takes R.
  const BidiReference openers = BidiReference::Create(u"b((a)", 1);
  EXPECT_EQ((std::vector<C>{C::L, C::L, C::L, C::L, C::L}), openers.ResolvedClasses());
  const BidiReference closers = BidiReference::Create(u"b(a))", 1);
  EXPECT_EQ((std::vector<C>{C::L, C::L, C::L, C::L, C::R}), closers.ResolvedClasses());
}

TEST(BidiReference, SixtyFourOpenersPairNothingAndSixtyThreeDo) {
  // Brackets around a Latin letter in a right-to-left paragraph, after
  // Latin text and before Hebrew: paired, they take L.
  const auto nested = [](int n) {
    plat::UString text = u"b";
    text.append(static_cast<size_t>(n), u'(');
    text += u'a';
    text.append(static_cast<size_t>(n), u')');
    text += u"\u05D0";
    return text;
  };
  // Unpaired, the closers sit between the Latin letter and the Hebrew one.
  const plat::UString deep = nested(64);
  const BidiReference tooDeep = BidiReference::Create(deep, 1);
  EXPECT_EQ(C::R, tooDeep.ResolvedClasses()[66]);
  EXPECT_EQ(C::R, tooDeep.ResolvedClasses()[129]);
  const plat::UString deepest = nested(63);
  const BidiReference paired = BidiReference::Create(deepest, 1);
  EXPECT_EQ(C::L, paired.ResolvedClasses()[65]);
  EXPECT_EQ(C::L, paired.ResolvedClasses()[127]);
}

TEST(BidiReference, U3008AndU2329PairWithEachOther) {
  // Paired around Latin after Latin in a right-to-left paragraph, the
  // closer takes L; unpaired it would take the R of the paragraph end.
  for (const plat::UString text : {u"b\u3008a\u232A", u"b\u2329a\u3009", u"b\u3008a\u3009"})
    EXPECT_EQ(C::L, BidiReference::Create(text, 1).ResolvedClasses()[3]) << plat::ToUtf8(text);
  EXPECT_EQ(C::R, BidiReference::Create(u"b\u3008a)", 1).ResolvedClasses()[3]);
}

TEST(BidiReference, TrailingSpacesAndSpacesBeforeATabTakeTheParagraphLevel) {
  // Right-to-left paragraph: spaces between Latin words stay at 2, those at
  // the line end and before the tab drop to 1.
  const plat::UString text = u"ab  \tcd ef  ";
  const std::vector<uint8_t> levels = Levels(text, 1);
  EXPECT_EQ((std::vector<uint8_t>{2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1}), levels);
  // Left-to-right paragraph with Hebrew: the same spaces drop to 0.
  const plat::UString hebrew = u"\u05D0\u05D1  \t\u05D2 \u05D3  ";
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 0, 0, 0, 1, 1, 1, 0, 0}), Levels(hebrew, 0));
  // Each line end drops its trailing spaces.
  const BidiReference twoLines = BidiReference::Create(hebrew, 0);
  const std::vector<int32_t> breaks = {5, 10};
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 0, 0, 0, 1, 1, 1, 0, 0}), twoLines.GetLevels(breaks));
  const std::vector<int32_t> breaksAfterSpace = {7, 10};
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 0, 0, 0, 1, 0, 1, 0, 0}), twoLines.GetLevels(breaksAfterSpace));
  EXPECT_EQ((std::vector<int32_t>{1, 0, 2, 3, 4, 5, 6, 7, 8, 9}), twoLines.GetReordering(breaksAfterSpace));
}

TEST(BidiReference, LineBreaksAreCheckedBeforeUse) {
  const struct {
    const char16_t* Text;
    std::vector<int32_t> Breaks;
    const char* Message;
  } cases[] = {
      {u"", {0}, "bad linebreak: 0 at index: 0"},
      {u"abc", {2, 2}, "bad linebreak: 2 at index: 1"},
      {u"abc", {2, 1}, "bad linebreak: 1 at index: 1"},
      {u"abc", {2}, "last linebreak must be at 3"},
      {u"abc", {4}, "last linebreak must be at 3"},
      {u"abc", {-1}, "bad linebreak: -1 at index: 0"},
  };
  for (const auto& c : cases) {
    const BidiReference bidi = BidiReference::Create(c.Text, 0);
    for (int pass = 0; pass < 2; ++pass) {
      try {
        if (pass == 0) {
          bidi.GetLevels(c.Breaks);
        } else {
          bidi.GetReordering(c.Breaks);
        }
        ADD_FAILURE() << c.Message << ": nothing raised";
      } catch (const plat::Exception& e) {
        EXPECT_EQ(c.Message, plat::ToUtf8(e.Message()));
      }
    }
  }
  EXPECT_EQ((std::vector<int32_t>{0}), BidiReference::Create(u"a", 0).GetReordering(std::vector<int32_t>{1}));
  EXPECT_TRUE(BidiReference::Create(u"", 2).GetReordering({}).empty());
}

TEST(BidiReference, OnlyParagraphLevelsZeroOneAndTwoAreTaken) {
  for (int32_t level : {-1, 3, 255}) {
    try {
      BidiReference::Create(u"abc", level);
      ADD_FAILURE() << level << ": nothing raised";
    } catch (const EDudoZovCoreException& e) {
      EXPECT_EQ(5, e.ErrorCode);
      const std::string message = plat::ToUtf8(e.Message());
      EXPECT_NE(std::string::npos, message.find("paragraphLevel")) << message;
      EXPECT_NE(std::string::npos, message.find(std::to_string(level))) << message;
    }
  }
  EXPECT_THROW(BidiReference::CreateFromClasses({C::L}, {}, {}, 255), EDudoZovCoreException);
}

TEST(BidiReference, IsolatesCharactersAreLeftToRightLetters) {
  // U+2067 (RLI) dates after the class table's Unicode version: it is L.
  EXPECT_EQ(C::L, BidiClassOf(0x2067));
  const plat::UString text = u"\u05D0\u2067\u05D1";
  const BidiReference bidi = BidiReference::Create(text, 1);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 1}), bidi.GetLevels(OneLine(text)));
  // Given as classes, isolates work as the algorithm defines them: the
  // content at level 2 (3 for R), the initiator and the PDI neutrals
  // between R and R outside.
  const BidiReference classes =
      BidiReference::CreateFromClasses({C::R, C::LRI, C::R, C::PDI, C::R}, {}, {}, 0);
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 3, 1, 1}), classes.GetLevels(std::vector<int32_t>{5}));
}

TEST(BidiReference, EmbeddingsDeeperThan125AreIgnored) {
  // 130 LRE then R: the 62 LREs that fit reach level 124, R gets 125.
  std::vector<C> classes(130, C::LRE);
  classes.push_back(C::R);
  const BidiReference bidi = BidiReference::CreateFromClasses(classes, {}, {}, 0);
  EXPECT_EQ(125, bidi.GetLevels(std::vector<int32_t>{131}).back());
  // Each PDF closes one overflowed embedding first.
  classes = std::vector<C>(64, C::RLE);
  classes.push_back(C::PDF);
  classes.push_back(C::L);
  EXPECT_EQ(126, BidiReference::CreateFromClasses(classes, {}, {}, 0).GetLevels(std::vector<int32_t>{66}).back());
}

// Characters up to Unicode 4.0 have the classes of today's character
// database (plus and minus are separators, the solidus a common separator);
// later ones are L.
TEST(BidiReference, AnyClassSequenceGivesLevelsInRangeAndAPermutationPerLine) {
  // Long random sequences of every class, with deep embeddings, isolates and
  // separators anywhere, cut into random lines.
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> pickClass(0, kBidiClassCount - 1), pickLength(1, 400);
  for (int32_t round = 0; round < 300; ++round) {
    std::vector<C> classes(static_cast<size_t>(pickLength(random)));
    for (C& c : classes) c = static_cast<C>(pickClass(random));
    const int32_t length = static_cast<int32_t>(classes.size());
    std::vector<int32_t> breaks;
    for (int32_t at = 0; at < length;) {
      at = std::min(length, at + std::uniform_int_distribution<int32_t>(1, 50)(random));
      breaks.push_back(at);
    }
    for (int32_t level : {0, 1, 2}) {
      const BidiReference bidi = BidiReference::CreateFromClasses(classes, {}, {}, level);
      for (uint8_t l : bidi.GetLevels(breaks)) ASSERT_LE(l, BidiReference::kMaxDepth + 1);
      const std::vector<int32_t> order = bidi.GetReordering(breaks);
      int32_t lineStart = 0;
      for (int32_t lineEnd : breaks) {
        std::vector<int32_t> line(order.begin() + lineStart, order.begin() + lineEnd);
        std::sort(line.begin(), line.end());
        for (int32_t i = lineStart; i < lineEnd; ++i) ASSERT_EQ(i, line[static_cast<size_t>(i - lineStart)]);
        lineStart = lineEnd;
      }
    }
  }
}

TEST(BidiClassTable, ClassesOfTheFirstRunsAndOfLateCharacters) {
  const struct {
    char16_t From, To;
    C Class;
  } runs[] = {
      {0, 8, C::BN},        {9, 9, C::S},        {10, 10, C::B},        {11, 11, C::S},
      {12, 12, C::WS},      {13, 13, C::B},      {14, 27, C::BN},       {28, 30, C::B},
      {31, 31, C::S},       {32, 32, C::WS},     {33, 34, C::ON},       {35, 37, C::ET},
      {38, 42, C::ON},      {43, 43, C::ES},     {44, 44, C::CS},       {45, 45, C::ES},
      {46, 47, C::CS},      {48, 57, C::EN},     {58, 58, C::CS},
      {0x00AD, 0x00AD, C::ON}, {0x05D0, 0x05EA, C::R}, {0x0627, 0x0627, C::AL}, {0x0660, 0x0669, C::AN},
      {0x0300, 0x0300, C::NSM}, {0x202A, 0x202A, C::LRE}, {0x202B, 0x202B, C::RLE}, {0x202C, 0x202C, C::PDF},
      {0x202D, 0x202D, C::LRO}, {0x202E, 0x202E, C::RLO}, {0x061C, 0x061C, C::L}, {0x07C0, 0x07C0, C::L},
      {0x20B5, 0x20B5, C::L}, {0x2066, 0x2069, C::L}, {0xD800, 0xDFFF, C::L},
  };
  for (const auto& run : runs)
    for (uint32_t c = run.From; c <= run.To; ++c)
      EXPECT_EQ(run.Class, BidiClassOf(static_cast<char16_t>(c))) << std::hex << c;
}

TEST(BidiClassTable, MirrorsAndBrackets) {
  const struct {
    char16_t Code, Mirror;
  } mirrors[] = {{u'(', u')'}, {u')', u'('}, {u'<', u'>'}, {u'[', u']'}, {u'{', u'}'}, {0x00AB, 0x00BB},
                 {0x2208, 0x220B}, {0x220B, 0x2208}, {0x2264, 0x2265}, {0x29FC, 0x29FD}, {0xFF08, 0xFF09},
                 {u'a', u'a'}, {0x05D0, 0x05D0}};
  for (const auto& m : mirrors) {
    EXPECT_EQ(m.Mirror, BidiMirror(m.Code, true)) << std::hex << int(m.Code);
    EXPECT_EQ(m.Code, BidiMirror(m.Code, false));
  }
  EXPECT_EQ(TBidiPairType::Open, BidiPairTypeOf(u'('));
  EXPECT_EQ(TBidiPairType::Close, BidiPairTypeOf(0xFF63));
  EXPECT_EQ(TBidiPairType::None, BidiPairTypeOf(u'<'));
  // Brackets Unicode 14 added pair nothing.
  EXPECT_EQ(TBidiPairType::None, BidiPairTypeOf(0x2E55));
  EXPECT_EQ(u']', BidiOpeningBracketPartner(u'['));
  EXPECT_EQ(BidiPairValueOf(0x3008), BidiPairValueOf(0x2329));
  EXPECT_EQ(BidiPairValueOf(0x3009), BidiPairValueOf(0x232A));
  EXPECT_EQ(BidiPairValueOf(0x2329), BidiPairValueOf(0x232A));
  EXPECT_EQ(u'a', BidiPairValueOf(u'a'));
  try {
    BidiOpeningBracketPartner(u')');
    ADD_FAILURE() << "a closing bracket has no closing partner";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(0, e.ErrorCode);
  }
}

TEST(BidiClassTable, TheGeneratedTablesAreWhatTheScriptWritesFromTheUnicodeData) {
  const std::string out = testsupport::Shell(DVX_TEST_PYTHON " " + std::string(DVX_SOURCE_DIR) +
                                             "/src/engine/drawing/make_bidi_tables.py --check 2>&1; echo rc=$?");
  EXPECT_EQ("rc=0\n", out);
}

TEST(IsRightToLeftText, TheFirstDecisiveCharacterOfTheFirstLineDecides) {
  const struct {
    const char16_t* Text;
    bool Flag, RightToLeft;
  } cases[] = {
      {u"$ \u05E9\u05DC\u05D5\u05DD", false, true},
      {u"50% \u05D4\u05E0\u05D7\u05D4", false, true},
      {u"1,5 \u0627", false, true},
      {u"\u0661\u0662 \u0627", false, true},
      {u"(\u05D0)", false, true},
      {u"\u202Babc", false, true},
      {u"\u202Eabc", false, true},
      {u"\u202A\u05D0", false, false},
      {u"\u202D\u05D0", false, false},
      {u"abc \u05D0", false, false},
      {u"12 + 3", false, false},
      {u"", false, false},
      {u"  \n\u05D0", false, false},
      {u"  \f\u05D0", false, false},
      {u"  \v\u05D0", false, false},
      {u"  \v\u05D0", true, true},
      {u"  \r\u05D0", false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.RightToLeft, IsRightToLeftText(c.Text, c.Flag)) << plat::ToUtf8(c.Text) << " flag " << c.Flag;
}

TDzvFont FontNamed(const char16_t* name) {
  TDzvFont font = TDzvFont::Default();
  font.Name = name;
  return font;
}

TEST(TextAndUnicodeInfo, TheExplicitDirectionWinsElseTheTextDecides) {
  const TRichString hebrew = TRichString::Create(u"50% \u05D4\u05E0\u05D7\u05D4");
  EXPECT_EQ(2, TTextAndUnicodeInfo::Create(hebrew, 0).GetDirection());
  EXPECT_EQ(1, TTextAndUnicodeInfo::Create(hebrew, 1).GetDirection());
  EXPECT_EQ(2, TTextAndUnicodeInfo::Create(TRichString::Create(u"abc"), 2).GetDirection());
  EXPECT_EQ(1, TTextAndUnicodeInfo::Create(TRichString::Create(u"abc"), 0).GetDirection());
  EXPECT_EQ(1, TTextAndUnicodeInfo::Create(TRichString(), 0).GetDirection());
}

TEST(TextAndUnicodeInfo, ACopyOfARangeKeepsItsRunsAndTheExplicitDirection) {
  const TRichString text =
      TRichString::CreateWithRuns(u"abc \u05D0\u05D1", {TRTFRun::Create(4, FontNamed(u"David"))});
  const TTextAndUnicodeInfo ltr = TTextAndUnicodeInfo::Create(text, 1);
  const TTextAndUnicodeInfo piece = ltr.Substring(4, 2);
  EXPECT_EQ(u"\u05D0\u05D1", piece.GetPlainText());
  EXPECT_EQ(1, piece.GetExplicitDirection());
  EXPECT_EQ(1, piece.GetDirection());
  ASSERT_EQ(1, piece.GetText().GetRunCount());
  EXPECT_EQ(u"David", piece.GetText().GetRun(0).Font.Name);
  // Without an explicit direction the copy judges its own text.
  EXPECT_EQ(2, TTextAndUnicodeInfo::Create(text, 0).Substring(3, 3).GetDirection());
  EXPECT_EQ(1, TTextAndUnicodeInfo::Create(text, 0).GetDirection());
  EXPECT_THROW(ltr.Substring(4, 3), plat::Exception);
}

TEST(TextAndUnicodeInfo, RunsAreHandedOverInOrderStartingWithTheDefaultFont) {
  struct TPiece {
    plat::UString Text;
    plat::UString Font;
  };
  const auto pieces = [](const TRichString& text) {
    std::vector<TPiece> out;
    TTextAndUnicodeInfo::Create(text, 0).EnumerateRuns(
        FontNamed(u"Cell"), [&](plat::UStringView piece, const TDzvFont& font) {
          out.push_back({plat::UString(piece), font.Name});
        });
    return out;
  };
  const std::vector<TPiece> three = pieces(TRichString::CreateWithRuns(
      u"plain bold italic", {TRTFRun::Create(6, FontNamed(u"Bold")), TRTFRun::Create(11, FontNamed(u"Italic"))}));
  ASSERT_EQ(3u, three.size());
  EXPECT_EQ(u"plain ", three[0].Text);
  EXPECT_EQ(u"Cell", three[0].Font);
  EXPECT_EQ(u"bold ", three[1].Text);
  EXPECT_EQ(u"Bold", three[1].Font);
  EXPECT_EQ(u"italic", three[2].Text);
  EXPECT_EQ(u"Italic", three[2].Font);
  // A run from the first character: nothing in the default font.
  const std::vector<TPiece> fromStart =
      pieces(TRichString::CreateWithRuns(u"ab", {TRTFRun::Create(0, FontNamed(u"Bold"))}));
  ASSERT_EQ(1u, fromStart.size());
  EXPECT_EQ(u"Bold", fromStart[0].Font);
  // No runs: the whole text in the default font; a run past the end adds nothing.
  const std::vector<TPiece> plain =
      pieces(TRichString::CreateWithRuns(u"ab", {TRTFRun::Create(5, FontNamed(u"Bold"))}));
  ASSERT_EQ(1u, plain.size());
  EXPECT_EQ(u"ab", plain[0].Text);
  EXPECT_EQ(u"Cell", plain[0].Font);
  EXPECT_TRUE(pieces(TRichString()).empty());
}

}  // namespace
}  // namespace dzv
