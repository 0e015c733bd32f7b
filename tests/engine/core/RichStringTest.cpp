/*
 * Checks TRichString, a text whose formatting runs each begin at a character position, along with
 * the helpers that move runs to and from BIFF8 blocks. The tests cover concatenation, substrings,
 * replacement, run lookup, and HTML writing and reading. A randomized round trip checks the
 * generated XHTML with a Python script run through DVX_TEST_PYTHON and reads it back to the same
 * runs. FontA is bold and FontB italic. Starts lists each run's first character, so run layouts
 * can be compared as plain vectors.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "engine/core/FontRuns.h"
#include "engine/core/RichString.h"
#include "engine/core/TestHelpers.h"

namespace dzv {
namespace {

TDzvFont FontA() {
  TDzvFont f = TDzvFont::Default();
  f.Style = FsBold;
  return f;
}
TDzvFont FontB() {
  TDzvFont f = TDzvFont::Default();
  f.Style = FsItalic;
  return f;
}

std::vector<int32_t> Starts(const TRichString& r) {
  std::vector<int32_t> s;
  for (const TRTFRun& run : r.GetRuns()) s.push_back(run.FirstChar);
  return s;
}

TEST(RichString, Operations) {
  const TRichString ab = TRichString::CreateWithRuns(u"ab", {TRTFRun::Create(1, FontA())});
  const TRichString cd = TRichString::CreateWithRuns(u"cd", {TRTFRun::Create(0, FontB())});
  const TRichString abcd = TRichString::Concat(ab, cd);
  EXPECT_EQ(abcd.GetValue(), u"abcd");
  // cd's run at 0 moves to 2, the length of ab, and ab's run stays at 1.
  EXPECT_EQ(Starts(abcd), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(TRichString::Concat(TRichString(), cd), cd);

  const TRichString s = TRichString::CreateWithRuns(u"abcdefg", {TRTFRun::Create(0, FontA()), TRTFRun::Create(3, FontB())});
  // Characters 2..4 give "cde". Run A covers position 2 and is carried to 0, and run B moves from
  // 3 to 1.
  const TRichString sub = s.Substring(2, 3);
  EXPECT_EQ(sub.GetValue(), u"cde");
  ASSERT_EQ(Starts(sub), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(sub.GetRun(0).Font, FontA());
  EXPECT_EQ(sub.GetRun(1).Font, FontB());
  // 5 + 3 = 8 passes the end of the 7-character text.
  EXPECT_THROW(s.Substring(5, 3), plat::ERangeError);
  // A piece taken apart from its source (here upper-cased) keeps the source's runs.
  const TRichString piece = TRichString::CreateFromSubstring(u"EFG", s, 4);
  EXPECT_EQ(piece.GetValue(), u"EFG");
  ASSERT_EQ(Starts(piece), (std::vector<int32_t>{0}));
  EXPECT_EQ(piece.GetRun(0).Font, FontB());
  EXPECT_EQ(TRichString::CreateFromSubstring(u"B", s, 1), TRichString::CreateWithRuns(u"B", {TRTFRun::Create(0, FontA())}));
  // B's run at source position 3 lands at 2, the end of this two-character text, and is still
  // kept.
  EXPECT_EQ(Starts(TRichString::CreateFromSubstring(u"ab", s, 1)), (std::vector<int32_t>{0, 2}));
  EXPECT_THROW(TRichString::CreateFromSubstring(u"a", s, -1), plat::ERangeError);
  TFList<TRTFRun> list;
  list.Add(TRTFRun::Create(1, FontA()));
  EXPECT_EQ(TRichString::CreateFromRunList(u"xyz", list), TRichString::CreateWithRuns(u"xyz", {TRTFRun::Create(1, FontA())}));
  // Only two runs exist, and position 7 is one past the last character.
  EXPECT_THROW(s.GetRun(2), plat::ERangeError);
  EXPECT_THROW(s.CharAt(7), plat::ERangeError);

  const TRichString runs25 = TRichString::CreateWithRuns(u"0123456", {TRTFRun::Create(2, FontA()), TRTFRun::Create(5, FontB())});
  // RunIndexAt gives the index of the run covering the position, or -1 before the first run. A run
  // starting at the position counts, so 2 gives 0 and 5 gives 1.
  const std::pair<int32_t, int32_t> at[] = {{0, -1}, {1, -1}, {2, 0}, {3, 0}, {5, 1}, {6, 1}};
  for (auto [pos, idx] : at) EXPECT_EQ(runs25.RunIndexAt(pos), idx) << pos;
  EXPECT_EQ(TRichString(u"x").RunIndexAt(0), -1);

  EXPECT_EQ(TRichString::CreateWithRuns(u"ab  ", {TRTFRun::Create(3, FontA())}).TrimEnd().GetValue(), u"ab");
  EXPECT_TRUE(TRichString(u"   ").TrimEnd().IsEmpty());
}

TEST(RichString, Replace) {
  const TRichString abbc = TRichString::CreateWithRuns(u"abbc", {TRTFRun::Create(1, FontA()), TRTFRun::Create(2, FontB())});
  // "bb" covers positions 1..2, so the run at 2 falls inside the replaced text and is gone; the
  // run at 1 stays.
  const TRichString r = abbc.Replace(u"bb", u"x");
  EXPECT_EQ(r.GetValue(), u"axc");
  EXPECT_EQ(Starts(r), (std::vector<int32_t>{1}));
  EXPECT_EQ(abbc.Replace(u"", u"x"), abbc);  // an empty search text changes nothing
  const TRichString many = TRichString::CreateWithRuns(u"a-b-c", {TRTFRun::Create(2, FontA()), TRTFRun::Create(4, FontB())});
  // Each "-" grows by one character, so A moves from 2 to 3 and B, after two hyphens, from 4 to 6.
  const TRichString wide = many.Replace(u"-", u"--");
  EXPECT_EQ(wide.GetValue(), u"a--b--c");
  EXPECT_EQ(Starts(wide), (std::vector<int32_t>{3, 6}));
  // With true the search ignores case, so both "B" and "b" are replaced.
  EXPECT_EQ(TRichString(u"ABCabc").ReplaceEx(u"b", u"_", true).GetValue(), u"A_Ca_c");
  EXPECT_EQ(TRichString(u"").Replace(u"a", u"b").GetValue(), u"");
}

TEST(RichString, FromHtml) {
  const TDzvFont base = TDzvFont::Default();
  const TRichString r = TRichString::FromHtml(u"a<b>b</b>c", base, nullptr);
  EXPECT_EQ(r.GetValue(), u"abc");
  // The bold run starts at 1, and a run back to the base font starts at 2 where the tag closes.
  ASSERT_EQ(Starts(r), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(r.GetRun(0).Font.Style & FsBold);
  EXPECT_EQ(r.GetRun(1).Font, base);

  auto firstFont = [&](const char16_t* html) { return TRichString::FromHtml(html, base, nullptr).GetRun(0).Font; };
  EXPECT_EQ(firstFont(u"<font size=7>x</font>").Size20, 34 * 20);
  EXPECT_EQ(firstFont(u"<font size=\"+1\">x</font>").Size20, 12 * 20);
  // 10 points count as size 2 (9 points), one smaller is 8 points.
  EXPECT_EQ(firstFont(u"<small>x</small>").Size20, 8 * 20);
  const TDzvFont h1 = firstFont(u"<h1>x</h1>");
  // 480 twentieths is 24 points, and the heading is also bold.
  EXPECT_EQ(h1.Size20, 480);
  EXPECT_TRUE(h1.Style & FsBold);
  // Only the first name of the face list is used, lower-cased.
  EXPECT_EQ(firstFont(u"<font face=\"Arial,Helvetica\">x</font>").Name, u"arial");
  EXPECT_EQ(firstFont(u"<font color=#FF0000 point-size=11.5>x").Color.RGB.Argb, 0xFFFF0000u);
  // 11.5 points times 20 gives 230.
  EXPECT_EQ(firstFont(u"<font point-size=11.5>x").Size20, 230);
  EXPECT_EQ(firstFont(u"<tt>x</tt>").Name, u"Courier New");
  // With true, size=230 is kept as 230 twentieths instead of being read as an HTML size step.
  EXPECT_EQ(TRichString::FromHtmlEx(u"<font size=230>x</font>", base, true, nullptr).GetRun(0).Font.Size20, 230);
  // A bad colour stops reading the attributes: the size after it is not applied.
  EXPECT_EQ(TRichString::FromHtml(u"<font color=nope size=7>x<i>y</i>", base, nullptr).GetRun(0).Font.Size20, 200);
  // A closing tag with nothing pushed changes nothing; runs only inside the text.
  EXPECT_EQ(TRichString::FromHtml(u"</font>ab<b>", base, nullptr).GetRunCount(), 0);
}

TEST(RichString, ToHtml) {
  const TDzvFont base = TDzvFont::Default();
  const TRichString r = TRichString::CreateWithRuns(u"a bc", {TRTFRun::Create(2, FontA()), TRTFRun::Create(3, base)});
  // Each piece is encoded alone: the blank that ends "a " is kept as &nbsp;.
  EXPECT_EQ(r.ToHtml(nullptr, base, true, false), u"a&nbsp;<b>b</b>c");
  EXPECT_EQ(r.ToHtml(nullptr, base, true, true), u"a&nbsp;<span style ='font-weight:bold;'>b</span>c");
  EXPECT_EQ(TRichString(u"x<y").ToHtml(nullptr, base, true, false), u"x&lt;y");
  TDzvFont sub = base;
  sub.Style = FsSubscript;
  sub.Underline = TDzvUnderline::Single;
  const TRichString under = TRichString::CreateWithRuns(u"ab", {TRTFRun::Create(1, FontB())});
  // Text before the first run takes the font passed in, so "a" is written with its underline and
  // subscript. "b" gets only FontB's italic.
  EXPECT_EQ(RichStringToHtml(under, nullptr, sub, TRichStringHtmlOptions{true, true, nullptr, false, 0, 1, u""}),
            u"<span style = 'text-decoration: underline;'><sub>a</sub></span><span style ='font-style:italic;'>b</span>");
}

// 50 generated rich strings: the XHTML we write is well-formed XML and reads
// back to the same text and runs.
TEST(RichString, HtmlRoundTripAndWellFormed) {
  std::mt19937 rng(99);
  const TDzvFont base = TDzvFont::Create(u"arial", 200, TExcelColor::FromArgb(0xFF000000), TFontScheme::None, 0, 0,
                                         TDzvUnderline::None, 0);
  const char16_t* alphabet = u"abcxyz <>&\"'\u00E9\u20AC\n";
  const size_t alphabetSize = std::char_traits<char16_t>::length(alphabet);
  std::vector<TRichString> originals;
  std::vector<plat::UString> htmls;
  TRichStringHtmlOptions o;
  o.Xhtml = true;
  o.AbsoluteSizes = true;
  for (int n = 0; n < 50; ++n) {
    plat::UString text;
    const int len = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < len; ++i) {
      char16_t c = alphabet[rng() % alphabetSize];
      // These swaps keep the text from starting with a blank or newline, doubling blanks, or
      // putting a newline after a blank, so the text read back can be compared exactly.
      if (c == u' ' && (text.empty() || text.back() == u' ' || text.back() == u'\n')) c = u'q';
      if (c == u'\n' && (text.empty() || text.back() == u' ')) c = u'r';
      text += c;
    }
    // The text also never ends in a blank or newline.
    if (text.back() == u' ' || text.back() == u'\n') text.back() = u'z';
    TRTFRunArray runs;
    TDzvFont previous = base;
    // The first run starts at 0 to 2 and each next one 1 to 5 characters later.
    for (int32_t pos = static_cast<int32_t>(rng() % 3); pos < len; pos += 1 + static_cast<int32_t>(rng() % 5)) {
      TDzvFont f = base;
      const uint32_t bits = rng();
      if (bits & 1) f.Style |= FsBold;
      if (bits & 2) f.Style |= FsItalic;
      if (bits & 4) f.Style |= FsStrikeOut;
      if (bits & 8) f.Style |= (bits & 16) ? FsSubscript : FsSuperscript;
      if (bits & 32) f.Underline = TDzvUnderline::Single;
      if (bits & 64) f.Size20 = 100 + static_cast<int32_t>(rng() % 400);
      if (bits & 128) f.Color = TExcelColor::FromArgb(0xFF000000 | (rng() & 0xFFFFFF));
      if (bits & 256) f.Name = u"courier new";
      // Skipping a font equal to the previous one, which starts as the base font, keeps adjacent
      // runs always different.
      if (f == previous) continue;
      runs.push_back(TRTFRun::Create(pos, f));
      previous = f;
    }
    originals.push_back(TRichString::CreateWithRuns(text, runs));
    htmls.push_back(RichStringToHtml(originals.back(), nullptr, base, o));
  }
  std::ostringstream py;
  // The DTD declares every HTML named entity, so entities such as &nbsp; parse as XML. Each
  // fragment is wrapped in one root element, and the script counts the fragments that fail.
  py << "import sys, xml.dom.minidom\nfrom html.entities import name2codepoint as n\n"
        "dtd = ''.join('<!ENTITY %s \"&#%d;\">' % kv for kv in n.items())\n"
        "bad = 0\nfor line in sys.stdin.read().split('\\x00')[:-1]:\n"
        "    try:\n        xml.dom.minidom.parseString('<!DOCTYPE r [' + dtd + ']><r>' + line + '</r>')\n"
        "    except Exception as e:\n        bad += 1; print(repr(line), e)\nprint('bad', bad)\n";
  const std::string script = dzvtest::WriteTempFile(py.str(), "py");
  std::string input;
  // Each fragment ends in NUL, so the script's split leaves an empty last piece, which [:-1]
  // drops.
  for (const auto& h : htmls) input += plat::ToUtf8(h) + std::string(1, '\0');
  const std::string data = dzvtest::WriteTempFile(input, "txt");
  const std::string out = dzvtest::RunTool(DVX_TEST_PYTHON " " + script + " < " + data);
  std::remove(script.c_str());
  std::remove(data.c_str());
  EXPECT_EQ(out, "bad 0\n");
  for (size_t i = 0; i < originals.size(); ++i) {
    // Reading with true matches the AbsoluteSizes used when writing.
    const TRichString back = TRichString::FromHtmlEx(htmls[i], base, true, nullptr);
    EXPECT_EQ(back.GetValue(), originals[i].GetValue()) << plat::ToUtf8(htmls[i]);
    EXPECT_EQ(back, originals[i]) << plat::ToUtf8(htmls[i]);
  }
}

// Index 0 holds the default font. GetFont returns Unset for any index outside the table, and
// AddFont returns the index of an equal font already present or appends a new one.
class FontTable : public IFontList {
 public:
  std::vector<TDzvFont> fonts{TDzvFont::Default()};
  TDzvFont GetFont(int32_t index) override {
    return index >= 0 && static_cast<size_t>(index) < fonts.size() ? fonts[static_cast<size_t>(index)] : TDzvFont::Unset();
  }
  int32_t AddFont(const TDzvFont& f) override {
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i] == f) return static_cast<int32_t>(i);
    fonts.push_back(f);
    return static_cast<int32_t>(fonts.size() - 1);
  }
};

TEST(FontRuns, Biff8Blocks) {
  FontTable table;
  const TRTFRunArray runs = {TRTFRun::Create(5, FontB()), TRTFRun::Create(1, FontA()), TRTFRun::Create(5, FontA()),
                             TRTFRun::Create(70000, TDzvFont::Default())};
  const plat::TBytes block = RunsToBiff8(table, runs);
  // Sorted, one entry per position (the last given wins), 70000 cut to 16 bits.
  EXPECT_EQ(block, (plat::TBytes{1, 0, 1, 0, 5, 0, 1, 0, 0x70, 0x11, 0, 0}));
  // No runs give an empty block.
  EXPECT_TRUE(RunsToBiff8(table, {}).empty());
  const TRichString back = RichStringFromBiff8Runs(u"abcdefg", block, table);
  ASSERT_EQ(back.GetRunCount(), 3);
  EXPECT_EQ(back.GetRun(1).FirstChar, 5);
  EXPECT_EQ(back.GetRun(1).Font, FontA());
  const uint8_t ragged[] = {1, 0, 0, 0, 9};
  // The fifth byte does not complete an entry and is ignored, so one run is read.
  EXPECT_EQ(Biff8ToRuns(table, ragged).size(), 1u);
  // Converting the array keeps all four runs as given, unsorted and with the duplicate position.
  EXPECT_EQ(RTFRunsFromArray(runs).Count(), 4);
}

}  // namespace
}  // namespace dzv
