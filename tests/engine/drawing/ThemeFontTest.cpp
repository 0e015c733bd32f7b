// Theme fonts: script order, equality, the default scheme and the resolution
// of theme font references.

#include <gtest/gtest.h>

#include "engine/core/Hashing.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/FakeDrawingWorkbook.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"

using namespace dzv;

namespace {

// The thirty script tags in the order GetScripts is expected to return them for both default
// fonts; removing one tag later in this file leaves 29.
const char16_t* const kScripts[] = {u"Jpan", u"Hang", u"Hans", u"Hant", u"Arab", u"Hebr", u"Thai", u"Ethi",
                                    u"Beng", u"Gujr", u"Khmr", u"Knda", u"Guru", u"Cans", u"Cher", u"Yiii",
                                    u"Tibt", u"Thaa", u"Deva", u"Telu", u"Taml", u"Syrc", u"Orya", u"Mlym",
                                    u"Laoo", u"Sinh", u"Mong", u"Viet", u"Uigh", u"Geor"};


// A workbook that answers with its theme's fonts.
using ThemedWorkbook = dzv::testing::FakeDrawingWorkbook;

}  // namespace

// IsPlainFont holds only when the typeface matches exactly, case included, and the other three
// arguments are "", 0 and 1. A non-empty second argument, 34 as the third or 0 as the fourth each
// make it false, while an empty typeface still counts.
TEST(ThemeTextFont, OrderHashAndPlainFonts) {
  const auto a = TThemeTextFont::Create(u"Arial", u"", 0, 1);
  EXPECT_TRUE(a.IsPlainFont(u"Arial"));
  EXPECT_FALSE(a.IsPlainFont(u"arial"));
  EXPECT_FALSE(TThemeTextFont::Create(u"Arial", u"020B0604020202020204", 0, 1).IsPlainFont(u"Arial"));
  EXPECT_FALSE(TThemeTextFont::Create(u"Arial", u"", 34, 1).IsPlainFont(u"Arial"));
  EXPECT_FALSE(TThemeTextFont::Create(u"Arial", u"", 0, 0).IsPlainFont(u"Arial"));
  EXPECT_TRUE(TThemeTextFont::Create(u"", u"", 0, 1).IsPlainFont(u""));
  EXPECT_EQ(a.CompareTo(TThemeTextFont::Create(u"Arial", u"", 0, 2)), -1);
  // The second argument is compared before the fourth: "" sorts before "0", so the result is -1
  // even though this font's fourth value 1 is larger than 0.
  EXPECT_EQ(a.CompareTo(TThemeTextFont::Create(u"Arial", u"0", 0, 0)), -1);
  EXPECT_EQ(a.CompareTo(TThemeTextFont::Create(u"Arial", u"", 0, 1)), 0);
  EXPECT_EQ(a.GetHashCode(), TThemeTextFont::Create(u"Arial", u"", 0, 1).GetHashCode());
  TThemeTextFont c = a;
  // Clear resets all four fields to ("", "", 0, 0), which is not the plain form: that one has 1 as
  // its fourth value.
  c.Clear();
  EXPECT_EQ(c, TThemeTextFont::Create(u"", u"", 0, 0));
}

// Both default fonts list the same tags in table order but name different typefaces for some
// scripts, such as Khmr and Viet.
TEST(ThemeFont, DefaultScriptsInTableOrder) {
  const auto major = DefaultMajorFont(), minor = DefaultMinorFont();
  EXPECT_EQ(major->GetScripts(), std::vector<plat::UString>(std::begin(kScripts), std::end(kScripts)));
  EXPECT_EQ(minor->GetScripts(), major->GetScripts());
  EXPECT_EQ(major->GetScriptFont(u"Jpan"), u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");
  EXPECT_EQ(major->GetScriptFont(u"Khmr"), u"MoolBoran");
  EXPECT_EQ(minor->GetScriptFont(u"Khmr"), u"DaunPenh");
  EXPECT_EQ(major->GetScriptFont(u"Viet"), u"Times New Roman");
  EXPECT_EQ(minor->GetScriptFont(u"Viet"), u"Arial");
  EXPECT_EQ(minor->GetScriptFont(u"Geor"), u"Sylfaen");
  EXPECT_EQ(major->Latin, TThemeTextFont::Create(u"Cambria", u"020F0302020204030204", 0, 1));
  EXPECT_EQ(minor->Latin, TThemeTextFont::Create(u"Calibri", u"020F0502020204030204", 0, 1));
  // The minor font's East Asian slot has no typeface but keeps 1 as its fourth value.
  EXPECT_EQ(minor->EastAsian, TThemeTextFont::Create(u"", u"", 0, 1));
}

TEST(ThemeFont, ReplacingAndRemovingScripts) {
  auto font = DefaultMajorFont();
  // Replacing a typeface keeps the tag in its place, so the order still matches kScripts.
  font->SetScriptFont(u"Jpan", u"Meiryo");
  EXPECT_EQ(font->GetScripts(), std::vector<plat::UString>(std::begin(kScripts), std::end(kScripts)));
  EXPECT_EQ(font->GetScriptFont(u"Jpan"), u"Meiryo");
  // An empty typeface removes an existing tag: 30 tags become 29, Hang moves to the front, and
  // Jpan then reads back as empty.
  font->SetScriptFont(u"Jpan", u"");
  EXPECT_EQ(font->ScriptCount(), 29);
  EXPECT_EQ(font->GetScripts().front(), u"Hang");
  EXPECT_EQ(font->GetScriptFont(u"Jpan"), u"");
  // An absent tag with an empty typeface is added; tags are case-sensitive.
  font->SetScriptFont(u"Zzzz", u"");
  // "jpan" differs from "Jpan" only by case, so it is appended as a new tag; together with Zzzz
  // this takes the count from 29 to 31.
  font->SetScriptFont(u"jpan", u"Meiryo");
  EXPECT_EQ(font->ScriptCount(), 31);
  EXPECT_EQ(font->GetScripts().back(), u"jpan");
  EXPECT_EQ(font->GetScriptFont(u"JPAN"), u"");
}

// The same two tags are added in opposite order, so the lists differ while Equals and GetHashCode
// agree.
TEST(ThemeFont, EqualityIgnoresScriptOrder) {
  TThemeFont a, b;
  a.SetScriptFont(u"Jpan", u"Meiryo");
  a.SetScriptFont(u"Hang", u"Batang");
  b.SetScriptFont(u"Hang", u"Batang");
  b.SetScriptFont(u"Jpan", u"Meiryo");
  EXPECT_NE(a.GetScripts(), b.GetScripts());
  EXPECT_TRUE(a.Equals(&b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  // Typefaces are compared case-sensitively, so "meiryo" breaks the equality.
  b.SetScriptFont(u"Jpan", u"meiryo");
  EXPECT_FALSE(a.Equals(&b));
  EXPECT_TRUE(a.Clone()->Equals(&a));
  EXPECT_EQ(a.Clone()->GetScripts(), a.GetScripts());
  // Equals on a null font is false rather than an error.
  EXPECT_FALSE(a.Equals(nullptr));
}

TEST(ThemeFontScheme, DefaultOnlyWithoutPanose) {
  const auto scheme = TThemeFontScheme::CreateIntf();
  EXPECT_EQ(scheme->GetName(), u"Office");
  EXPECT_FALSE(scheme->IsDefault());  // the built Latin fonts carry a Panose
  // Clearing the Latin Panose makes each built font match what IsDefault compares against.
  auto plain = [](std::unique_ptr<TThemeFont> f) {
    f->Latin.Panose.clear();
    return f;
  };
  scheme->SetMajorFont(plain(DefaultMajorFont()));
  scheme->SetMinorFont(plain(DefaultMinorFont()));
  EXPECT_TRUE(scheme->IsDefault());

  // Fewer scripts stay default; another typeface or an unknown script not.
  scheme->GetMajorFont()->SetScriptFont(u"Jpan", u"");
  EXPECT_TRUE(scheme->IsDefault());
  scheme->GetMinorFont()->SetScriptFont(u"Arab", u"Times New Roman");
  EXPECT_FALSE(scheme->IsDefault());
  scheme->GetMinorFont()->SetScriptFont(u"Arab", u"Arial");
  scheme->GetMinorFont()->SetScriptFont(u"Zzzz", u"Arial");
  EXPECT_FALSE(scheme->IsDefault());
  scheme->GetMinorFont()->SetScriptFont(u"Zzzz", u"");
  EXPECT_TRUE(scheme->IsDefault());
  // The scheme name is compared case-sensitively.
  scheme->SetName(u"office");
  EXPECT_FALSE(scheme->IsDefault());
}

TEST(ThemeFontScheme, SettersTakeFontsOver) {
  const auto scheme = TThemeFontScheme::CreateIntf();
  auto georgia = TThemeFont::CreateWith(TThemeTextFont::Create(u"Georgia", u"", 0, 1), {}, {});
  TThemeFont* raw = georgia.get();
  scheme->SetMajorFont(std::move(georgia));
  EXPECT_EQ(scheme->GetMajorFont(), raw);
  // Passing back the pointer the scheme already holds leaves that font in place.
  scheme->SetMajorFont(std::unique_ptr<TThemeFont>(raw));  // the font it holds: unchanged
  EXPECT_EQ(scheme->GetMajorFont(), raw);
  // A null font puts the default major font back, whose Latin typeface is Cambria.
  scheme->SetMajorFont(nullptr);
  EXPECT_EQ(scheme->GetMajorFont()->Latin.Typeface, u"Cambria");

  // The copy holds its own font objects that compare equal to the original's.
  const auto copy = scheme->Clone();
  EXPECT_NE(copy->GetMinorFont(), scheme->GetMinorFont());
  EXPECT_TRUE(copy->GetMinorFont()->Equals(scheme->GetMinorFont()));
  const TThemeFont empty;
  // A null minor font gives the default one (Calibri), while the empty major font keeps zero
  // scripts.
  const auto made = TThemeFontScheme::CreateWith(u"Mine", &empty, nullptr);
  EXPECT_EQ(made->GetName(), u"Mine");
  EXPECT_EQ(made->GetMajorFont()->ScriptCount(), 0);
  EXPECT_EQ(made->GetMinorFont()->Latin.Typeface, u"Calibri");
}

// The "+mj-" prefix gives 2 and "+mn-" gives 1. The prefix is case-sensitive and needs its hyphen,
// but the suffix is not checked here, so "+mn-xx" still gives 1.
TEST(ThemeFontReference, PrefixesAndCodes) {
  EXPECT_EQ(IsThemeFontReference(u"+mj-lt"), 2);
  EXPECT_EQ(IsThemeFontReference(u"+mn-xx"), 1);
  EXPECT_EQ(IsThemeFontReference(u"+MN-lt"), 0);
  EXPECT_EQ(IsThemeFontReference(u"+mnlt"), 0);
  const auto font = DefaultMinorFont();
  // PickThemeTextFont takes the slot from the suffix, so "lt" gives the Latin font. An upper-case
  // or longer suffix, a missing suffix or a null font gives a null result.
  EXPECT_EQ(PickThemeTextFont(u"+mn-lt", font.get()).GetValue().Typeface, u"Calibri");
  EXPECT_TRUE(PickThemeTextFont(u"+mn-cs", font.get()).GetHasValue());
  EXPECT_TRUE(PickThemeTextFont(u"+mn-LT", font.get()).IsNull());
  EXPECT_TRUE(PickThemeTextFont(u"+mn-ltx", font.get()).IsNull());
  EXPECT_TRUE(PickThemeTextFont(u"+mn", font.get()).IsNull());
  EXPECT_TRUE(PickThemeTextFont(u"+mn-lt", nullptr).IsNull());
}

// Only exact references with a known suffix are replaced. Any other name comes back unchanged, a
// slot without a typeface gives "", and a null workbook returns every name as given.
TEST(ThemeFontReference, ResolvedThroughTheWorkbookTheme) {
  ThemedWorkbook wb;
  struct Case {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"+mn-lt", u"Calibri"}, {u"+mj-lt", u"Cambria"}, {u"+mj-ea", u""},      {u"+mn-cs", u""},
      {u"+mj-xx", u"+mj-xx"},  {u"+mjlt", u"+mjlt"},    {u"+MN-lt", u"+MN-lt"}, {u"Arial", u"Arial"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveThemeFontName(c.name, &wb), c.expected) << plat::ToUtf8(c.name);
    EXPECT_EQ(ResolveThemeFontName(c.name, nullptr), c.name) << plat::ToUtf8(c.name);
  }
  // Theme colours resolve through the same theme's colour scheme.
  EXPECT_EQ(TDrawingColor::FromTheme(4).ToColor(&wb).ToArgb(), 0xFF4F81BDu);
  EXPECT_EQ(TDrawingColor::FromTheme(258).ToColor(&wb).ToArgb(), 0xFFEEECE1u);

  // A changed theme font is what references resolve to.
  wb.Theme->GetElements()->GetFontScheme()->GetMinorFont()->Latin.Typeface = u"Aptos";
  EXPECT_EQ(ResolveThemeFontName(u"+mn-lt", &wb), u"Aptos");
  EXPECT_EQ(dzv::GetThemeFont(*wb.Theme, 0), nullptr);

  // Drawing text: an East Asian slot without a typeface names no font.
  TDrawingTextProperties props;
  // "+mj-ea" resolves to an empty typeface, so the font keeps its default name, Arial.
  props.EastAsian = TThemeTextFont::Create(u"+mj-ea", u"", 0, 128);
  TDzvFont font = TDzvFont::Default();
  ApplyDrawingTextAttributes(props, font, &wb);
  EXPECT_EQ(font.Name, u"Arial");
  // A Latin major reference sets both the name (Cambria) and the font's scheme to Major.
  props.Latin = TThemeTextFont::Create(u"+mj-lt", u"", 0, 1);
  ApplyDrawingTextAttributes(props, font, &wb);
  EXPECT_EQ(font.Name, u"Cambria");
  EXPECT_EQ(font.Scheme, TFontScheme::Major);
}

TEST(ShapeFont, CloneEqualsAndChartFonts) {
  const auto f = TShapeFont::CreateIntf(1, TDrawingColor::FromRgb(1, 2, 3));
  const auto c = f->Clone();
  EXPECT_TRUE(c->Equals(f.get()));
  EXPECT_EQ(c->GetHashCode(), f->GetHashCode());
  // The font index takes part in equality, so changing it on the clone breaks Equals.
  c->SetFontIndex(2);
  EXPECT_FALSE(c->Equals(f.get()));

  // Chart font scales mark the state: -1 for Empty (no value), 1 for a font made with Create, 0
  // for Default. Clear makes a font empty again.
  EXPECT_FALSE(TDzvChartFont::Empty().HasValue());
  EXPECT_EQ(TDzvChartFont::Empty().Scale, -1.0);
  const auto named = TDzvChartFont::Create(TDzvFont::Default());
  EXPECT_EQ(named.Scale, 1.0);
  EXPECT_TRUE(named.HasValue());
  EXPECT_EQ(TDzvChartFont::Default().Scale, 0.0);
  TDzvChartFont cleared = named;
  cleared.Clear();
  EXPECT_TRUE(cleared.IsEmpty());
}
