// Seeded property checks over random line styles, effect lists and theme
// schemes: equal values hash alike, and a clone equals its source. Values are
// drawn from small domains so that random pairs are often equal.

#include <gtest/gtest.h>

#include <random>

#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/Theme.h"

using namespace dzv;

namespace {

// Number of random pairs drawn in each property test.
constexpr int kRounds = 10000;

// Makes random drawing-model values from a seeded Mersenne Twister; each choice has two to four
// options, so independent draws often coincide, and one seed always replays the same values.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // Uniform over 0 to n-1 inclusive, so n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Coin() { return Pick(2) == 1; }

  // Present with probability one half; the value is computed before the coin is tossed, so a draw
  // is spent either way.
  template <class T>
  Nullable<T> Maybe(T value) {
    return Coin() ? Nullable<T>(value) : Nullable<T>();
  }
  template <class E>
  Nullable<E> MaybeEnum(int count) {
    return Maybe(static_cast<E>(Pick(count)));
  }

  // One of three colour kinds: RGB with red 0 or 255, theme index -1 or 0, or theme -1 shaded by
  // 0.25 or 0.5.
  TDrawingColor Color() {
    switch (Pick(3)) {
      case 0: return TDrawingColor::FromRgb(static_cast<uint8_t>(Pick(2) * 255), 0, 0);
      case 1: return TDrawingColor::FromTheme(Pick(2) - 1);
      default:
        return TDrawingColor::FromTheme(-1).SetTransform({{TColorTransformType::Shade, 0.25 * (1 + Pick(2))}});
    }
  }

  // Null is one of the four outcomes, so absent fills also pass through equality and cloning.
  TFillStyleRef Fill() {
    switch (Pick(4)) {
      case 0: return nullptr;
      case 1: return TNoFill::CreateIntf();
      case 2: return TSolidFill::CreateIntf(Color());
      default:
        return TGradientFill::CreateIntf(TOptionalRelativeRect(), Coin(), TFlipMode::None,
                                         std::make_unique<TDrawingLinearGradient>(Coin(), 90.0 * Pick(2)),
                                         {TDrawingGradientStop::Create(0, Color()),
                                          TDrawingGradientStop::Create(1, Color())});
    }
  }

  // Builds a line style from a fill, a width of 0 or 9525, five optional enums, a value of 0 or 8,
  // two optional arrows and, a quarter of the time, one extra XML fragment.
  TLineStyleRef Line() {
    TExtraXml xml;
    if (Pick(4) == 0) xml.push_back(Coin() ? u"<a:custDash/>" : u"<a:extLst/>");
    const auto arrow = [this] {
      return Maybe(TLineArrow::Create(static_cast<TArrowStyle>(Pick(2)), static_cast<TArrowLen>(Pick(2)),
                                      TArrowWidth::Medium));
    };
    return TLineStyle::CreateIntfWithXml(Fill(), Maybe(9525 * Pick(2)), MaybeEnum<TPenAlignment>(2),
                                         MaybeEnum<TLineCap>(2), MaybeEnum<TCompoundLineType>(2),
                                         MaybeEnum<TLineDashing>(2), MaybeEnum<TLineJoin>(2), Maybe(8.0 * Pick(2)),
                                         arrow(), arrow(), std::move(xml));
  }

  // Each effect slot is filled on its own draw: blur and outer shadow half the time, the others a
  // quarter of the time.
  std::unique_ptr<TEffectList> Effects() {
    auto list = std::make_unique<TEffectList>();
    if (Coin()) list->Blur = std::make_unique<TBlurEffect>(Pick(2) * 12700, Coin());
    if (Pick(4) == 0) list->FillOverlay = std::make_unique<TFillOverlayEffect>(Fill(), TOverlayBlendMode::Screen);
    if (Pick(4) == 0) list->Glow = std::make_unique<TGlowEffect>(Color(), 6350);
    if (Pick(4) == 0) list->InnerShadow = std::make_unique<TInnerShadowEffect>(Color(), 0, 0, 45.0 * Pick(2));
    if (Coin()) {
      list->OuterShadow = std::make_unique<TOuterShadowEffect>();
      list->OuterShadow->Alignment = Coin() ? TDrawingRectAlign::Bottom : TDrawingRectAlign::Center;
    }
    if (Pick(4) == 0) list->PresetShadow = std::make_unique<TPresetShadowEffect>(Color(), Pick(2), 0, 0);
    if (Pick(4) == 0) {
      list->Reflection = std::make_unique<TReflectionEffect>();
      list->Reflection->EndAlpha = 0.5 * Pick(2);
    }
    if (Pick(4) == 0) list->SoftEdges = std::make_unique<TSoftEdgesEffect>(Pick(2));
    return list;
  }

  // Builds a theme font from two fixed text fonts and four script settings; tags are drawn from
  // three, so they can repeat.
  std::unique_ptr<TThemeFont> Font() {
    auto font = TThemeFont::CreateWith(TThemeTextFont::Create(Coin() ? u"Calibri" : u"Cambria", u"", 0, 1),
                                       TThemeTextFont::Create(u"", u"", 0, Pick(2)), {});
    const char16_t* const tags[] = {u"Jpan", u"Hang", u"Arab"};
    for (int i = 0; i < 4; ++i) font->SetScriptFont(tags[Pick(3)], Coin() ? u"Arial" : u"");
    return font;
  }

 private:
  std::mt19937 rng_;
};

// Checks only the direction the hash rule needs: equal values must hash alike, while unequal ones
// may still collide.
template <class T>
void ExpectEqualHashesAlike(const T& a, const T& b, int round) {
  if (a->Equals(b.get())) {
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode()) << "round " << round;
  }
}

}  // namespace

TEST(DrawingModelProperties, LineStyles) {
  // Each style is built from one of a few hundred seeds, so that equal styles
  // meet as distinct objects.
  Generator g(20261212);
  // A fresh generator seeded with one of 300 values rebuilds the same style, so equal styles meet
  // as separate objects.
  auto line = [&g] { return Generator(static_cast<uint32_t>(g.Pick(300))).Line(); };
  int equalPairs = 0;
  for (int i = 0; i < kRounds; ++i) {
    const TLineStyleRef a = line(), b = line();
    ExpectEqualHashesAlike(a, b, i);
    if (a->Equals(b.get())) {
      ++equalPairs;
      EXPECT_EQ(a->CompareTo(b.get()), 0) << i;
    }
    // A clone must equal, hash and order like its source; ASSERT stops the test at the first clone
    // that does not equal its source.
    const TLineStyleRef c = a->CloneIntf();
    ASSERT_TRUE(c->Equals(a.get())) << i;
    EXPECT_EQ(c->GetHashCode(), a->GetHashCode()) << i;
    EXPECT_EQ(c->CompareTo(a.get()), 0) << i;
  }
  EXPECT_GT(equalPairs, 0);  // the domains are small enough to meet
}

TEST(DrawingModelProperties, EffectLists) {
  Generator g(7);
  int equalPairs = 0;
  for (int i = 0; i < kRounds; ++i) {
    // Both lists come from successive draws of one generator, so they are independent.
    const auto a = g.Effects(), b = g.Effects();
    ExpectEqualHashesAlike(a, b, i);
    equalPairs += a->Equals(b.get());
    const auto c = a->Clone();
    ASSERT_TRUE(c->Equals(a.get())) << i;
    EXPECT_EQ(c->GetHashCode(), a->GetHashCode()) << i;

    // Wrapping a clone of the list in effect properties checks that cloning the properties also
    // keeps equality and hash.
    const auto props = TEffectProperties::CreateIntf();
    props->SetEffectList(a->Clone());
    const auto copy = props->Clone();
    EXPECT_TRUE(copy->Equals(props.get())) << i;
    EXPECT_EQ(copy->GetHashCode(), props->GetHashCode()) << i;
  }
  EXPECT_GT(equalPairs, 0);
}

TEST(DrawingModelProperties, Schemes) {
  Generator g(99);
  int equalPairs = 0;
  for (int i = 0; i < kRounds; ++i) {
    const auto a = g.Font(), b = g.Font();
    ExpectEqualHashesAlike(a, b, i);
    equalPairs += a->Equals(b.get());

    // The scheme takes a and b as major and minor fonts; its clone must keep their content,
    // scripts, hash and default state.
    const auto fonts = TThemeFontScheme::CreateWith(u"Office", a.get(), b.get());
    const auto fontCopy = fonts->Clone();
    EXPECT_TRUE(fontCopy->GetMajorFont()->Equals(a.get())) << i;
    EXPECT_EQ(fontCopy->GetMajorFont()->GetScripts(), a->GetScripts()) << i;
    EXPECT_EQ(fontCopy->GetMinorFont()->GetHashCode(), b->GetHashCode()) << i;
    EXPECT_EQ(fontCopy->IsDefault(), fonts->IsDefault()) << i;

    const auto colors = TThemeColorScheme::CreateIntf();
    // A colour is drawn only to choose between a fixed RGB colour and the default colour of a
    // random slot, which then goes into a random slot of twelve.
    colors->SetColor(g.Pick(12), g.Color().ColorType == TDrawingColorType::RGB ? TDrawingColor::FromRgb(1, 2, 3)
                                                                               : DefaultSchemeColor(g.Pick(12)));
    const auto colorCopy = colors->Clone();
    // All twelve slots are compared, not just the one that was set.
    for (int32_t s = 0; s < 12; ++s) EXPECT_TRUE(colorCopy->GetColor(s) == colors->GetColor(s)) << i;
    EXPECT_EQ(colorCopy->IsDefault(), colors->IsDefault()) << i;

    const auto formats = TThemeFormatScheme::CreateIntf();
    // Each list gets one fill and one line; the fill may be null, so it is compared through
    // ObjEqualsIntf rather than by calling Equals on it.
    formats->GetFillStyles()->Add(g.Fill());
    formats->GetLineStyles()->Add(g.Line());
    const auto formatCopy = formats->Clone();
    EXPECT_TRUE(ObjEqualsIntf(formatCopy->GetFillStyles()->GetItem(0), formats->GetFillStyles()->GetItem(0))) << i;
    const auto& line = formats->GetLineStyles()->GetItem(0);
    EXPECT_TRUE(formatCopy->GetLineStyles()->GetItem(0)->Equals(line.get())) << i;
    EXPECT_EQ(formatCopy->GetLineStyles()->GetItem(0)->GetHashCode(), line->GetHashCode()) << i;
    EXPECT_EQ(formatCopy->IsDefault(), formats->IsDefault()) << i;
  }
  EXPECT_GT(equalPairs, 0);
}
