// Fill styles: construction, copies, placeholder colours, equality, order and
// hash.

#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"
#include "engine/drawing/FillStyle.h"

using namespace dzv;

namespace {

// Fixed RGB colours shared by the tests. Fills built from them compare by colour value, so a
// colour rebuilt with FromRgb(255, 0, 0) matches kRed.
const TDrawingColor kRed = TDrawingColor::FromRgb(255, 0, 0);
const TDrawingColor kGreen = TDrawingColor::FromRgb(0, 255, 0);
const TDrawingColor kBlue = TDrawingColor::FromRgb(0, 0, 255);

// These tests use a theme colour with index -1 as the placeholder colour that
// ReplacePlaceholderColor swaps for a real one.
TDrawingColor Placeholder() { return TDrawingColor::FromTheme(-1); }

// Builds a gradient with an empty optional rectangle, the flag set to true and no flip. Only the
// stops and the definition vary between tests. The hash test mirrors these settings: the 1 in its
// expected hash and the false in its unequal fill.
std::shared_ptr<IGradientFill> Gradient(std::vector<TDrawingGradientStop> stops,
                                        std::unique_ptr<TDrawingGradientDef> def = nullptr) {
  return TGradientFill::CreateIntf(TOptionalRelativeRect(), true, TFlipMode::None, std::move(def), std::move(stops));
}

// Every call uses the same three-byte PNG blip with an empty name and the same rectangle. Two
// pictures therefore differ only in the fill mode passed in, which the equality and order tests
// depend on.
std::shared_ptr<IBlipFill> Picture(std::unique_ptr<TBlipFillMode> mode) {
  const uint8_t bytes[] = {1, 2, 3};
  return TBlipFill::CreateIntf(96, true, TBlip::CreateIntf2(TBlipCompression::None, bytes, u"", u"image/png"),
                               std::move(mode), TDrawingRelativeRect::Create(0, 0.1, 0, 0));
}

}  // namespace

// Each index below kDrawingPatternCount survives a round trip through its name. An index outside
// the range, above or below, is written as "cross". A name that isn't found reads back as
// kDrawingPatternCross; this includes a known name in the wrong case and the empty string.
TEST(PatternNames, AllFiftyFourBothWaysAndCrossForTheRest) {
  for (int32_t i = 0; i < kDrawingPatternCount; ++i)
    EXPECT_EQ(DrawingPatternFromString(DrawingPatternToString(i)), i) << i;
  EXPECT_EQ(DrawingPatternToString(0), u"pct5");
  EXPECT_EQ(DrawingPatternToString(33), u"diagCross");
  EXPECT_EQ(DrawingPatternToString(53), u"zigZag");
  EXPECT_EQ(DrawingPatternToString(54), u"cross");
  EXPECT_EQ(DrawingPatternToString(-1), u"cross");
  EXPECT_EQ(DrawingPatternFromString(u"ZIGZAG"), kDrawingPatternCross);
  EXPECT_EQ(DrawingPatternFromString(u""), kDrawingPatternCross);
}

// The stops are given as 0.75 red, 0.25 blue and 0.5 green. They come back ordered by position,
// and each keeps its colour: blue, green, red.
TEST(GradientFill, StopsComeBackSorted) {
  const auto fill = Gradient({TDrawingGradientStop::Create(0.75, kRed), TDrawingGradientStop::Create(0.25, kBlue),
                              TDrawingGradientStop::Create(0.5, kGreen)});
  const auto& stops = fill->GetStops();
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0].Position, 0.25);
  EXPECT_TRUE(stops[0].Color == kBlue);
  EXPECT_EQ(stops[1].Position, 0.5);
  EXPECT_TRUE(stops[1].Color == kGreen);
  EXPECT_EQ(stops[2].Position, 0.75);
  EXPECT_TRUE(stops[2].Color == kRed);
}

// With no stops, the hash combines the kind's own hash, the hash of an empty optional rectangle, 1
// for the true flag, and three zeros. The stop part is among those zeros.
TEST(GradientFill, WithoutStopsHashesItsStopPartAsZero) {
  const auto a = Gradient({}), b = Gradient({});
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
  const int32_t expected =
      HashCombineInts({HashCombineInts({int32_t(TFillStyleType::Gradient)}), HashOptionalRect({}), 1, 0, 0, 0});
  EXPECT_EQ(a->GetHashCode(), expected);
  // Only the flag differs from a, and that alone makes the fills unequal.
  EXPECT_FALSE(a->Equals(TGradientFill::CreateIntf({}, false, TFlipMode::None, nullptr, {}).get()));
}

// The definition takes part in equality: linear, path and none all differ from each other. A fill
// without a definition orders before one with it.
TEST(GradientFill, DefinitionTakesPartAndIsClonedWithTheFill) {
  const auto linear = Gradient({}, std::make_unique<TDrawingLinearGradient>(true, 45));
  const auto path = Gradient({}, std::make_unique<TDrawingPathGradient>(TDrawingRelativeRect::Create(0.5, 0.5, 0.5, 0.5),
                                                                       TPathShadeType::Circle));
  const auto none = Gradient({});
  EXPECT_FALSE(linear->Equals(path.get()));
  EXPECT_FALSE(linear->Equals(none.get()));
  EXPECT_EQ(none->CompareTo(linear.get()), -1);
  // A clone is equal and hashes alike. It holds its own definition object but hands back the very
  // same stop list, so the stops are shared.
  const TFillStyleRef copy = linear->CloneIntf();
  EXPECT_TRUE(copy->Equals(linear.get()));
  EXPECT_EQ(copy->GetHashCode(), linear->GetHashCode());
  const auto* copied = dynamic_cast<const IGradientFill*>(copy.get());
  EXPECT_NE(copied->GetGradientDef(), linear->GetGradientDef());
  EXPECT_EQ(&copied->GetStops(), &linear->GetStops());
}

// A stop built this way skips the range check that Create makes. Position 1.5 therefore reaches
// ReplacePlaceholderColor, which throws core error 5 with a message that names Position.
TEST(GradientFill, PlaceholderOutsideTheRangeRaisesOnPosition) {
  // A stop built without the validating constructor.
  const auto fill = Gradient({TDrawingGradientStop{1.5, Placeholder()}});
  try {
    fill->ReplacePlaceholderColor(kRed);
    // Reached only if no exception was thrown.
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_NE(std::u16string(e.Message()).find(u"Position"), std::u16string::npos);
  }
}

// Only the stop holding the placeholder takes the new colour; the blue stop keeps its own. The
// replaced fill carries a definition equal to the source's.
TEST(GradientFill, PlaceholderStopsTakeTheColour) {
  const auto fill = Gradient({TDrawingGradientStop::Create(0, Placeholder()), TDrawingGradientStop::Create(1, kBlue)},
                             std::make_unique<TDrawingLinearGradient>(false, 90));
  const auto replaced = std::dynamic_pointer_cast<IGradientFill>(fill->ReplacePlaceholderColor(kGreen));
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(replaced->GetStops()[0].Color == kGreen);
  EXPECT_TRUE(replaced->GetStops()[1].Color == kBlue);
  ASSERT_NE(replaced->GetGradientDef(), nullptr);
  EXPECT_TRUE(replaced->GetGradientDef()->Equals(fill->GetGradientDef()));
}

// The result is red with transforms in the order lumMod, then tint. The replacement colour's own
// transforms come first, and the placeholder's tint is appended after them.
TEST(SolidFill, PlaceholderTintFollowsTheColoursOwnTransforms) {
  const TColorTransform tint = TColorTransform::Create(TColorTransformType::Tint, 0.4);
  const TColorTransform lumMod = TColorTransform::Create(TColorTransformType::LumMod, 0.75);
  const TDrawingColor red = kRed.SetTransform({lumMod});
  const auto fill = TSolidFill::CreateIntf(Placeholder().SetTransform({tint}));
  const auto replaced = std::dynamic_pointer_cast<ISolidFill>(fill->ReplacePlaceholderColor(red));
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(replaced->GetColor() == kRed.SetTransform({lumMod, tint}));

  // A solid fill without a placeholder still comes back as a new object that equals the original.
  const auto plain = TSolidFill::CreateIntf(kBlue);
  const TFillStyleRef same = plain->ReplacePlaceholderColor(red);
  EXPECT_NE(same.get(), plain.get());
  EXPECT_TRUE(same->Equals(plain.get()));
}

// Only the placeholder foreground becomes red. The blue background and pattern 12 are carried over
// unchanged.
TEST(PatternFill, PlaceholderReplacesBothColours) {
  const auto fill = TPatternFill::CreateIntf(Placeholder(), kBlue, 12);
  const auto replaced = std::dynamic_pointer_cast<IPatternFill>(fill->ReplacePlaceholderColor(kRed));
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(replaced->GetForeColor() == kRed);
  EXPECT_TRUE(replaced->GetBackColor() == kBlue);
  EXPECT_EQ(replaced->GetPattern(), 12);
}

// These kinds have no colour to replace. Each returns a distinct object of the same kind that
// equals its source.
TEST(FillStyle, OtherKindsReplaceByCloning) {
  const TFillStyleRef fills[] = {TNoFill::CreateIntf(), TGroupFill::CreateIntf(),
                                 Picture(std::make_unique<TBlipFillStretch>(TDrawingRelativeRect()))};
  for (const auto& f : fills) {
    const TFillStyleRef r = f->ReplacePlaceholderColor(kRed);
    EXPECT_NE(r.get(), f.get());
    EXPECT_TRUE(r->Equals(f.get()));
    EXPECT_EQ(r->GetFillType(), f->GetFillType());
  }
}

// For these pairs the result does not reverse its sign when the operands swap. Both directions
// give -1, so no order across classes can be read from one call. Equal no fills compare 0, and a
// null argument gives -1.
TEST(FillStyle, CompareToAcrossClasses) {
  const TFillStyleRef none = TNoFill::CreateIntf(), solid = TSolidFill::CreateIntf(kRed);
  const TFillStyleRef group = TGroupFill::CreateIntf(), pattern = TPatternFill::CreateIntf(kRed, kRed, 1);
  // No order between a no fill and a solid fill: each answers -1.
  EXPECT_EQ(none->CompareTo(solid.get()), -1);
  EXPECT_EQ(solid->CompareTo(none.get()), -1);
  // The no fill compares kinds: group (5) after it.
  EXPECT_EQ(none->CompareTo(group.get()), -1);
  EXPECT_EQ(group->CompareTo(none.get()), -1);
  EXPECT_EQ(pattern->CompareTo(solid.get()), -1);
  EXPECT_EQ(none->CompareTo(TNoFill::CreateIntf().get()), 0);
  EXPECT_EQ(none->CompareTo(nullptr), -1);
  EXPECT_FALSE(solid->Equals(pattern.get()));
  EXPECT_FALSE(none->Equals(group.get()));
}

// Colours built separately but with equal values give equal fills, equal hashes and a comparison
// of 0. A different colour gives a nonzero comparison.
TEST(SolidFill, EqualColoursAreEqualHashAlikeAndCompareZero) {
  const auto a = TSolidFill::CreateIntf(kRed), b = TSolidFill::CreateIntf(TDrawingColor::FromRgb(255, 0, 0));
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
  EXPECT_EQ(a->CompareTo(b.get()), 0);
  EXPECT_NE(a->CompareTo(TSolidFill::CreateIntf(kBlue).get()), 0);
}

// CreateIntf stores a blip object of its own rather than the pointer it was given. Two fills built
// from one blip still compare equal, because blips compare by value.
TEST(BlipFill, KeepsItsOwnBlipAndComparesBlipsByValue) {
  const uint8_t bytes[] = {9, 8, 7};
  const TBlipRef blip = TBlip::CreateIntf2(TBlipCompression::None, bytes, u"x.png", u"image/png");
  const auto a = TBlipFill::CreateIntf(0, true, blip, nullptr, {});
  const auto b = TBlipFill::CreateIntf(0, true, blip, nullptr, {});
  EXPECT_NE(a->GetBlip().get(), blip.get());
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->CompareTo(b.get()), 0);
  // The clone shares the blip.
  EXPECT_EQ(dynamic_cast<const IBlipFill*>(a->CloneIntf().get())->GetBlip().get(), a->GetBlip().get());

  // A fill with a blip orders before one without it, and the reverse call gives 1.
  const auto noBlip = TBlipFill::CreateIntf(0, true, nullptr, nullptr, {});
  EXPECT_EQ(a->CompareTo(noBlip.get()), -1);
  EXPECT_EQ(noBlip->CompareTo(a.get()), 1);
  EXPECT_FALSE(a->Equals(noBlip.get()));
}

// Stretch modes built separately from one rectangle give equal fills, equal hashes and a
// comparison of 0.
TEST(BlipFill, SeparatelyBuiltEqualValuesAreEqual) {
  const TDrawingRelativeRect stretch = TDrawingRelativeRect::Create(0.1, 0.1, 0.1, 0.1);
  const auto a = Picture(std::make_unique<TBlipFillStretch>(stretch));
  const auto b = Picture(std::make_unique<TBlipFillStretch>(stretch));
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
  EXPECT_EQ(a->CompareTo(b.get()), 0);

  // These tile fills are identical except for sx, so any difference in equality or order comes
  // from that value alone.
  auto tile = [](double sx) {
    return Picture(std::make_unique<TBlipFillTile>(TDrawingRectAlign::Center, TFlipMode::XY,
                                                   TDrawingCoordinate::FromPoints(1), TDrawingCoordinate::FromEmu(0),
                                                   sx, 1.0));
  };
  EXPECT_TRUE(tile(0.5)->Equals(tile(0.5).get()));
  EXPECT_FALSE(tile(0.5)->Equals(tile(0.6).get()));
  // A smaller sx orders first: 0.5 against 0.6 gives -1.
  EXPECT_EQ(tile(0.5)->CompareTo(tile(0.6).get()), -1);
  EXPECT_FALSE(tile(0.5)->Equals(a.get()));
  // No mode orders first.
  EXPECT_EQ(Picture(nullptr)->CompareTo(a.get()), -1);
  EXPECT_EQ(a->CompareTo(Picture(nullptr).get()), 1);
}

// DetachFillMode hands over the very mode object the fill held and leaves the fill with none. A
// second call therefore gives null.
TEST(BlipFill, DetachFillModeHandsItOverOnce) {
  const auto fill = Picture(std::make_unique<TBlipFillStretch>(TDrawingRelativeRect()));
  const TBlipFillMode* mode = fill->GetFillMode();
  ASSERT_NE(mode, nullptr);
  std::unique_ptr<TBlipFillMode> taken = fill->DetachFillMode();
  EXPECT_EQ(taken.get(), mode);
  EXPECT_EQ(fill->GetFillMode(), nullptr);
  EXPECT_EQ(fill->DetachFillMode(), nullptr);
}
