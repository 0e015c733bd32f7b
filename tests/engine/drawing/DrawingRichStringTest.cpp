// DrawingML text and its conversions to and from cell rich strings.

#include <gtest/gtest.h>

#include <random>

#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/FakeDrawingWorkbook.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ThemeFont.h"
#include "platform/rtl/Exception.h"

using namespace dzv;

namespace {

// Builds a font from a size in twentieths of a point (220 is Calibri 11, as the theme workbook's
// comment says). It defaults to opaque black, no underline and no scheme. It also reorders the
// arguments: Create takes the charset before the family and the underline before the style.
TDzvFont Font(const char16_t* name, int32_t size20, uint16_t style = 0, uint32_t argb = 0xFF000000,
              TDzvUnderline underline = TDzvUnderline::None, uint8_t family = 0, uint8_t charSet = 0) {
  return TDzvFont::Create(name, size20, TExcelColor::FromArgb(argb), TFontScheme::None, charSet, family, underline,
                          style);
}

// Tahoma at 8 pt. With no workbook, the tests below expect every converted run to start from this
// font.
TDzvFont Tahoma() { return Font(u"Tahoma", 160); }

// Lets a test set only the fields it cares about inline. Everything else keeps the
// default-constructed, empty value.
TDrawingTextProperties Props(std::function<void(TDrawingTextProperties&)> fill) {
  TDrawingTextProperties p;
  fill(p);
  return p;
}

// Left-aligned paragraph. The end properties are what an empty paragraph contributes as its font:
// in RunPropertiesBecomeFonts the empty paragraph's line feed takes the subscript font from here.
TDrawingTextParagraph Para(std::vector<TDrawingTextRun> runs, TDrawingTextProperties end = {}) {
  return TDrawingTextParagraph(std::move(runs), TDrawingParagraphProperties::Aligned(TDrawingAlignment::Left),
                               std::move(end));
}

// A workbook with a theme whose minor font is Aptos and major Georgia, and
// a default font of Calibri 11.
class ThemeWorkbook : public dzv::testing::FakeDrawingWorkbook {
 public:
  // Both theme fonts carry MS Mincho in their second and third slots, so "+mj-ea" resolves to MS
  // Mincho further down.
  ThemeWorkbook() {
    const auto mincho = TThemeTextFont::Create(u"MS Mincho", u"", 0, 1);
    major_ = TThemeFont::CreateWith(TThemeTextFont::Create(u"Georgia", u"", 0, 1), mincho, mincho);
    minor_ = TThemeFont::CreateWith(TThemeTextFont::Create(u"Aptos", u"", 0, 1), mincho, mincho);
  }
  // Every theme colour resolves to 0x123456; EmptyTextTemplateAndAutomaticColour expects this
  // value for theme colour 4.
  TDrawingColor GetColorTheme(TThemeColor) override { return TDrawingColor::FromRgb(0x12, 0x34, 0x56); }
  TDzvFont GetDefaultFont() override { return Font(u"Calibri", 220); }
  // Kind 2 is the major font (Georgia) and kind 1 the minor (Aptos); any other kind has no theme
  // font.
  TThemeFont* GetThemeFont(int32_t kind) override {
    return kind == 2 ? major_.get() : kind == 1 ? minor_.get() : nullptr;
  }

 private:
  // Owned here, so the raw pointers GetThemeFont hands out stay valid as long as the workbook
  // does.
  std::unique_ptr<TThemeFont> major_, minor_;
};

}  // namespace

TEST(DrawingRichString, TextJoinsParagraphsWithLineFeeds) {
  const auto d = TDrawingRichString::Create(
      TDrawingTextParagraphs{Para({TDrawingTextRun::Create(u"a", {}), TDrawingTextRun::Create(u"b", {})}), Para({})});
  // The line feed goes between paragraphs, not after the last one, so an empty second paragraph
  // adds only "\n".
  EXPECT_EQ(d.GetText(), u"ab\n");
  EXPECT_EQ(d.ToRichString(nullptr, nullptr).GetValue(), u"ab\n");
  // Runs with empty properties and no workbook add nothing to the base font, so the rich string
  // has no runs at all.
  EXPECT_EQ(d.ToRichString(nullptr, nullptr).GetRunCount(), 0);
  EXPECT_TRUE(TDrawingRichString::Empty().IsEmpty());
  EXPECT_EQ(TDrawingRichString::Empty().GetText(), u"");
  // A null paragraph list gives the same value as Empty().
  EXPECT_EQ(TDrawingRichString::Create(nullptr), TDrawingRichString::Empty());
  EXPECT_EQ(TDrawingRichString::FromText(u"x").GetParagraph(0).GetText(), u"x");
  // Two paragraphs, so index 2 is one past the end.
  EXPECT_THROW(d.GetParagraph(2), plat::ERangeError);
  EXPECT_TRUE(ParagraphsHaveText(TDrawingTextParagraphs{Para({}), Para({TDrawingTextRun::Create(u"x", {})})}));
  // A run whose text is empty does not count as text.
  EXPECT_FALSE(ParagraphsHaveText(TDrawingTextParagraphs{Para({}), Para({TDrawingTextRun::Create(u"", {})})}));
}

TEST(DrawingRichString, RunPropertiesBecomeFonts) {
  const auto bold = Props([](auto& p) {
    p.Attributes.Bold = true;
    // Size is in hundredths of a point: 1400 is 14 pt, which becomes 280 in the cell font below.
    p.Attributes.Size = 1400;
  });
  const auto decorated = Props([](auto& p) {
    // A positive baseline becomes FsSuperscript in font x; the negative one in sub becomes
    // FsSubscript.
    p.Attributes.Baseline = 0.3;
    p.Attributes.Underline = 3;
    p.Attributes.Strike = 2;
    p.Fill = TSolidFill::CreateIntf(TDrawingColor::FromRgb(255, 0, 0));
    // Only the Latin typeface shows in the result: font x is Courier New with charset 0, not MS
    // Gothic.
    p.EastAsian = TThemeTextFont::Create(u"MS Gothic", u"", 0, 128);
    p.Latin = TThemeTextFont::Create(u"Courier New", u"", 49, 0);
  });
  const auto sub = Props([](auto& p) {
    p.Attributes.Baseline = -0.25;
    p.Attributes.Underline = 1;  // words: single
  });
  const auto d = TDrawingRichString::Create(TDrawingTextParagraphs{
      Para({TDrawingTextRun::Create(u"Hello ", {}), TDrawingTextRun::Create(u"bold", bold),
            TDrawingTextRun::Create(u"more", bold), TDrawingTextRun::Create(u"x", decorated)}),
      Para({}, sub), Para({TDrawingTextRun::Create(u"s", sub)})});
  // Offsets in the joined text: "Hello " is 0–5, "bold" 6–9, "more" 10–13, "x" 14, the line feeds
  // 15 and 16, and "s" 17. The run starts below follow from these.
  const TRichString r = d.ToRichString(nullptr, nullptr);
  EXPECT_EQ(r.GetValue(), u"Hello boldmorex\n\ns");

  TDzvFont b = Tahoma();
  b.Size20 = 280;
  b.Style = FsBold;
  // Font x has no bold, so properties do not carry over from the previous run. Each run starts
  // again from Tahoma 8 pt, which is why its size stays 160.
  TDzvFont x = Font(u"Courier New", 160, FsSuperscript | FsStrikeOut, 0xFFFF0000, TDzvUnderline::Double, 3, 0);
  TDzvFont s = Tahoma();
  s.Style = FsSubscript;
  s.Underline = TDzvUnderline::Single;
  // "more" repeats the bold font: no run; the empty paragraph and the next
  // one share a font: one run.
  const TRTFRunArray expected{TRTFRun::Create(6, b), TRTFRun::Create(14, x), TRTFRun::Create(16, s)};
  ASSERT_EQ(r.GetRunCount(), 3);
  // Equals compares both the start offset and the font.
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(r.GetRun(i).Equals(expected[static_cast<size_t>(i)])) << i;

  // Paragraph defaults apply before the run's own properties; a base font
  // replaces the default one.
  TDrawingTextParagraph p = Para({TDrawingTextRun::Create(u"t", Props([](auto& q) { q.Attributes.Italic = false; }))});
  // Paragraph defaults set italic and bold; the run's own italic = false is applied afterwards and
  // wins.
  p.Properties.DefaultRunProperties.Attributes.Italic = true;
  p.Properties.DefaultRunProperties.Attributes.Bold = true;
  const TRichString r2 = TDrawingRichString::Create(TDrawingTextParagraphs{p})
                             .ToRichStringEx(nullptr, nullptr, Font(u"Verdana", 200, FsItalic));
  ASSERT_EQ(r2.GetRunCount(), 1);
  // The base font's FsItalic is cleared by the run's italic = false. Bold comes from the paragraph
  // defaults, and name and size stay Verdana 10 pt.
  EXPECT_EQ(r2.GetRun(0).Font, Font(u"Verdana", 200, FsBold));
}

TEST(DrawingRichString, ThemeFontsAndReferences) {
  ThemeWorkbook wb;
  // A "+mn-lt" typeface refers to the theme's minor Latin font rather than naming a font.
  const auto minor = Props([](auto& p) { p.Latin = TThemeTextFont::Create(u"+mn-lt", u"", 34, 0); });
  const auto d = TDrawingRichString::Create(TDrawingTextParagraphs{
      Para({TDrawingTextRun::Create(u"a", {}), TDrawingTextRun::Create(u"b", minor)})});

  // With a workbook but no reference, "a" has no properties and makes no run. Only "b" at offset 1
  // gets one.
  const TRichString plain = d.ToRichString(&wb, nullptr);
  ASSERT_EQ(plain.GetRunCount(), 1);
  // Starts from the workbook default, Calibri 11. The theme reference replaces the name, marks the
  // scheme Minor and sets family 2.
  TDzvFont aptos = Font(u"Calibri", 220, 0, 0xFF000000, TDzvUnderline::None, 2);
  aptos.Name = u"Aptos";
  aptos.Scheme = TFontScheme::Minor;
  EXPECT_EQ(plain.GetRun(0), TRTFRun::Create(1, aptos));

  // With a reference every run gets a font: the major font in the
  // reference's colour, the run's own properties on top.
  const auto ref = TShapeFont::CreateIntf(2, TDrawingColor::FromRgb(0, 0x80, 0));
  // Index 2 in the reference picks the major font through GetThemeFont, so the unformatted "a"
  // becomes Georgia.
  const TRichString styled = d.ToRichString(&wb, ref.get());
  ASSERT_EQ(styled.GetRunCount(), 2);
  // The reference's font has scheme None and family 0, unlike the "+mn-lt" run resolved without a
  // reference above.
  EXPECT_EQ(styled.GetRun(0).Font, Font(u"Georgia", 220, 0, 0xFF008000));
  EXPECT_EQ(styled.GetRun(1).Font.Name, u"Aptos");
  // Run "b" replaces the name with Aptos but keeps the reference's green.
  EXPECT_EQ(styled.GetRun(1).Font.Color, TExcelColor::FromArgb(0xFF008000));

  EXPECT_EQ(ResolveThemeFontName(u"+mj-ea", &wb), u"MS Mincho");
  // Without a workbook a reference resolves to nothing but itself.
  TDzvFont f = Tahoma();
  // The east Asian typeface still sets the font name here, and the "+mn" prefix alone is enough to
  // mark the scheme Minor.
  ApplyDrawingTextAttributes(Props([](auto& p) { p.EastAsian = TThemeTextFont::Create(u"+mn-ea", u"", 0, 128); }), f,
                             nullptr);
  EXPECT_EQ(f.Name, u"+mn-ea");
  EXPECT_EQ(f.Scheme, TFontScheme::Minor);
  EXPECT_EQ(ResolveThemeFontName(u"+mn-lt", nullptr), u"+mn-lt");
  // Plain names pass through unchanged, and so does a reference with an unknown suffix.
  EXPECT_EQ(ResolveThemeFontName(u"Arial", &wb), u"Arial");
  EXPECT_EQ(ResolveThemeFontName(u"+mn-xx", &wb), u"+mn-xx");
}

TEST(DrawingRichString, FromRichStringSplitsParagraphsAndRuns) {
  const TDzvFont bold = Font(u"Arial", 200, FsBold);
  const TDzvFont italic = Font(u"Arial", 240, FsItalic, 0xFF0000FF);
  // The bold run starts at 1 and the italic run at 4, so "a" has no font and the bold run spans
  // "b", the line feed and "c".
  const TRichString r = TRichString::CreateWithRuns(u"ab\ncd", {TRTFRun::Create(1, bold), TRTFRun::Create(4, italic)});
  const auto d = TDrawingRichString::FromRichString(r, nullptr, TDrawingAlignment::Center);
  ASSERT_EQ(d.GetParagraphCount(), 2);
  const auto& p0 = d.GetParagraph(0);
  const auto& p1 = d.GetParagraph(1);
  EXPECT_EQ(p0.Properties.Alignment, TDrawingAlignment::Center);
  // A line feed ends a paragraph, so the bold run splits into "b" in the first paragraph and "c"
  // in the second.
  ASSERT_EQ(p0.RunCount(), 2);
  ASSERT_EQ(p1.RunCount(), 2);
  EXPECT_EQ(p0.GetRun(0).Text, u"a");
  // Text before the first run gets empty properties rather than a default font.
  EXPECT_TRUE(p0.GetRun(0).Properties.IsEmpty());
  EXPECT_EQ(p0.GetRun(1).Text, u"b");
  EXPECT_EQ(p1.GetRun(0).Text, u"c");
  EXPECT_EQ(p1.GetRun(1).Text, u"d");
  const auto& bp = p0.GetRun(1).Properties;
  // The cell size of 200 twentieths (10 pt) becomes 1000 hundredths.
  EXPECT_EQ(bp.Attributes.Size, 1000);
  EXPECT_EQ(bp.Attributes.Bold, true);
  EXPECT_EQ(bp.Attributes.Underline, 0);
  EXPECT_EQ(bp.Latin.GetValue().Typeface, u"Arial");
  // The second paragraph repeats the bold properties, because the font in force at the line feed
  // carries on into it.
  EXPECT_TRUE(p1.GetRun(0).Properties.SameAs(bp));
  const auto* fill = dynamic_cast<const ISolidFill*>(p1.GetRun(1).Properties.Fill.get());
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->GetColor().ToColor(nullptr).ToArgb(), 0xFF0000FFu);

  // Back: the same text and runs (the repeated bold run at the paragraph
  // start is not needed).
  const TRichString back = d.ToRichString(nullptr, nullptr);
  // Converting back merges the repeated bold properties at the start of the second paragraph into
  // the run starting at 1, since the font does not change.
  EXPECT_TRUE(back.Equal(TRichString::CreateWithRuns(u"ab\ncd", {TRTFRun::Create(1, bold), TRTFRun::Create(4, italic)})));
}

TEST(DrawingRichString, EmptyTextTemplateAndAutomaticColour) {
  // Empty text with left alignment needs no paragraph at all.
  EXPECT_TRUE(TDrawingRichString::FromRichString(TRichString(), nullptr, TDrawingAlignment::Left).IsEmpty());
  // Empty text with any other alignment keeps one empty paragraph so the alignment survives.
  const auto centred = TDrawingRichString::FromRichString(TRichString(), nullptr, TDrawingAlignment::Right);
  ASSERT_EQ(centred.GetParagraphCount(), 1);
  EXPECT_EQ(centred.GetParagraph(0).Properties.Alignment, TDrawingAlignment::Right);
  EXPECT_EQ(centred.GetText(), u"");

  // Unformatted text takes the template's paragraph and first run.
  TDrawingTextParagraph t = Para({TDrawingTextRun::Create(u"T", Props([](auto& p) { p.Attributes.Size = 900; }))});
  t.Properties.Alignment = TDrawingAlignment::Justified;
  const auto templ = TDrawingRichString::Create(TDrawingTextParagraphs{t});
  // "a" lies before the first run, so it takes the template's first-run properties (size 900). "b"
  // gets its own size from Arial 200. The paragraph takes the template's justification.
  const auto d = TDrawingRichString::FromRichStringWithTemplate(
      TRichString::CreateWithRuns(u"ab", {TRTFRun::Create(1, Font(u"Arial", 200))}), nullptr, templ);
  ASSERT_EQ(d.GetParagraph(0).RunCount(), 2);
  EXPECT_EQ(d.GetParagraph(0).Properties.Alignment, TDrawingAlignment::Justified);
  EXPECT_EQ(d.GetParagraph(0).GetRun(0).Properties.Attributes.Size, 900);
  EXPECT_EQ(d.GetParagraph(0).GetRun(1).Properties.Attributes.Size, 1000);

  // A colour that cannot be resolved (a theme colour without a workbook)
  // gives no fill rather than a transparent one.
  TDzvFont themed = Font(u"Arial", 200);
  themed.Color = TExcelColor::FromTheme(4, 0);
  // Theme colour 4 needs a workbook to resolve. Without one, Fill stays null.
  EXPECT_FALSE(FontToDrawingProperties(themed, nullptr).Fill);
  ThemeWorkbook wb;
  const auto props = FontToDrawingProperties(themed, &wb);
  const auto* fill = dynamic_cast<const ISolidFill*>(props.Fill.get());
  ASSERT_NE(fill, nullptr);
  // The theme workbook maps every theme colour to 0x123456, so the solid fill comes out opaque.
  EXPECT_EQ(fill->GetColor().ToColor(nullptr).ToArgb(), 0xFF123456u);
}

TEST(DrawingRichString, RoundTripOfGeneratedRichStrings) {
  // A fixed seed makes the 200 generated cases the same on every run.
  std::mt19937 rng(7);
  // Gives an integer in [0, n).
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char16_t* names[] = {u"Arial", u"Times New Roman", u"Courier New", u"Segoe UI"};
  const TDzvUnderline underlines[] = {TDzvUnderline::None, TDzvUnderline::Single, TDzvUnderline::Double};
  const uint16_t styles[] = {0, FsBold, FsItalic, FsStrikeOut, FsSuperscript, FsSubscript, FsBold | FsItalic | FsStrikeOut};
  for (int n = 0; n < 200; ++n) {
    plat::UString text;
    // Texts are 1 to 20 characters long.
    const int len = 1 + pick(20);
    // About one character in six is a line feed, so most cases span several paragraphs.
    for (int i = 0; i < len; ++i) text += pick(6) == 0 ? u'\n' : static_cast<char16_t>(u'a' + pick(26));
    TRTFRunArray runs;
    // The first run starts at 0, 1 or 2, so some texts begin without a font.
    int32_t pos = pick(3);
    while (pos < len) {
      // Sizes run from 120 to 700 twentieths (6 to 35 pt); the colour is opaque with random RGB.
      const TDzvFont f = Font(names[pick(4)], 20 * (6 + pick(30)), styles[pick(7)], 0xFF000000u | (rng() & 0xFFFFFF),
                              underlines[pick(3)], static_cast<uint8_t>(pick(6)), static_cast<uint8_t>(pick(3)));
      // A font equal to the previous one gets no new run, since converting back would merge the
      // two and the runs would no longer compare equal.
      if (runs.empty() || runs.back().Font.NotEqual(f)) runs.push_back(TRTFRun::Create(pos, f));
      // Runs are 1 to 6 characters long; a start past the end of the text ends the loop.
      pos += 1 + pick(6);
    }
    const TRichString r = TRichString::CreateWithRuns(text, runs);
    const TRichString back =
        TDrawingRichString::FromRichString(r, nullptr, TDrawingAlignment::Left).ToRichString(nullptr, nullptr);
    // The text itself must survive the round trip exactly.
    ASSERT_EQ(back.GetValue(), text) << n;
    // Runs that start on a line feed move to the next paragraph's first run;
    // compare the font in force at every character instead.
    for (int32_t i = 0; i < len; ++i) {
      if (text[static_cast<size_t>(i)] == u'\n') continue;
      const int32_t a = r.RunIndexAt(i), b = back.RunIndexAt(i);
      // Either both strings have a font at this character or neither does.
      ASSERT_EQ(a < 0, b < 0) << n << " at " << i;
      if (a >= 0) {
        ASSERT_TRUE(r.GetRun(a).Font.Equal(back.GetRun(b).Font)) << n << " at " << i;
      }
    }
  }
}

TEST(DrawingRichString, CompareAndAlignments) {
  const auto a = TDrawingRichString::FromText(u"x");
  auto b = TDrawingRichString::FromText(u"x");
  EXPECT_EQ(a.Compare(b), 0);
  // Alignment takes part in the order.
  EXPECT_NE(a.Compare(TDrawingRichString::FromTextWithAlignment(u"x", TDrawingAlignment::Center)), 0);
  EXPECT_NE(a.Compare(TDrawingRichString::FromText(u"y")), 0);
  // The empty drawing text orders before any text.
  EXPECT_LT(TDrawingRichString::Empty().Compare(a), 0);
  const auto red = TDrawingRichString::Create(TDrawingTextParagraphs{Para({TDrawingTextRun::Create(
      u"x", Props([](auto& p) { p.Fill = TSolidFill::CreateIntf(TDrawingColor::FromRgb(255, 0, 0)); }))})});
  const auto blue = TDrawingRichString::Create(TDrawingTextParagraphs{Para({TDrawingTextRun::Create(
      u"x", Props([](auto& p) { p.Fill = TSolidFill::CreateIntf(TDrawingColor::FromRgb(0, 0, 255)); }))})});
  // Run properties take no part in the order: the same text in two colours
  // is the same drawing text.
  EXPECT_EQ(red.Compare(blue), 0);
  // Equality agrees with Compare, so it also ignores the run colours.
  EXPECT_TRUE(red == blue);

  const std::pair<int32_t, TDrawingAlignment> cases[] = {
      {0, TDrawingAlignment::Left},         {1, TDrawingAlignment::Left},    {2, TDrawingAlignment::Center},
      {3, TDrawingAlignment::Right},        {4, TDrawingAlignment::Distributed}, {5, TDrawingAlignment::Justified},
      {6, TDrawingAlignment::Center},       {7, TDrawingAlignment::Distributed}, {8, TDrawingAlignment::Left}};
  // Codes 0, 1 and 8 map to Left, 2 and 6 to Center, 4 and 7 to Distributed, 3 to Right and 5 to
  // Justified.
  for (auto [h, expected] : cases) EXPECT_EQ(HAlignToDrawingAlignment(h), expected) << h;
}
