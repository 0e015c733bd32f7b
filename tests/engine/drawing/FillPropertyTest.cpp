// Seeded property test over random fills, blips and transform lists: equal
// values hash alike, copies equal their source, and two objects built apart
// from the same values are equal.

#include <gtest/gtest.h>

#include <random>

#include "engine/drawing/FillStyle.h"

using namespace dzv;

namespace {

// Draws from small domains so that random pairs are often equal.
class TRandomDrawing {
 public:
  // Two instances with the same seed draw the same sequence of values.
  explicit TRandomDrawing(uint32_t seed) : rng_(seed) {}

  // Uniform in [0, n).
  int32_t Int(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng_); }
  bool Bool() { return Int(2) == 1; }
  // One of 0, 0.25, 0.5, 0.75 or 1.
  double Fraction() { return Int(5) / 4.0; }

  TDrawingColor Color() {
    // One time in three a theme colour at index -1 or 0; otherwise one of four RGB colours with
    // red and blue each 0 or 255.
    TDrawingColor c = Int(3) == 0 ? TDrawingColor::FromTheme(Int(2) - 1)
                                  : TDrawingColor::FromRgb(uint8_t(Int(2) * 255), 0, uint8_t(Int(2) * 255));
    // Half the colours get a tint transform, so colours also differ in their transform list.
    if (Bool()) c = c.SetTransform({TColorTransform::Create(TColorTransformType::Tint, Fraction())});
    return c;
  }

  TOptionalRelativeRect Rect() {
    // Half the rectangles are absent.
    if (Bool()) return {};
    return TDrawingRelativeRect::Create(Fraction(), Fraction(), Fraction(), Fraction());
  }

  std::unique_ptr<TBlipTransform> Transform() {
    switch (Int(4)) {
      case 0: return nullptr;
      case 1: return std::make_unique<TUnknownBlipTransform>(Bool() ? u"lum" : u"", u"<a:lum/>");
      case 2: return std::make_unique<TColorChangeBlipTransform>(Color(), Color(), Bool());
      default: return std::make_unique<TAlphaModFixBlipTransform>(Fraction());
    }
  }

  std::unique_ptr<TBlipTransformList> TransformList() {
    if (Int(3) == 0) return nullptr;
    // Zero to two entries, and each may itself be null.
    TBlipTransformList::TEntries entries(static_cast<size_t>(Int(3)));
    for (auto& e : entries) e = Transform();
    return TBlipTransformList::CreateFrom(std::move(entries));
  }

  TBlipRef Blip() {
    if (Int(4) == 0) return nullptr;
    // Only the first zero to two bytes are used, so a blip can have no data.
    const uint8_t bytes[] = {uint8_t(Int(2)), 7};
    // Held until CreateIntf3 has received list.get().
    const auto list = TransformList();
    return TBlip::CreateIntf3(static_cast<TBlipCompression>(Int(2)), std::span(bytes, size_t(Int(3))),
                              Bool() ? u"a.png" : u"", u"image/png", list.get(), Int(3) - 1);
  }

  std::unique_ptr<TBlipFillMode> FillMode() {
    switch (Int(3)) {
      case 0: return nullptr;
      case 1: return std::make_unique<TBlipFillStretch>(TDrawingRelativeRect::Create(Fraction(), 0, 0, Fraction()));
      default:
        return std::make_unique<TBlipFillTile>(static_cast<TDrawingRectAlign>(Int(2)), static_cast<TFlipMode>(Int(2)),
                                               TDrawingCoordinate::FromEmu(Int(2)), TDrawingCoordinate::FromEmu(0),
                                               Fraction(), 1.0);
    }
  }

  std::unique_ptr<TDrawingGradientDef> GradientDef() {
    switch (Int(3)) {
      case 0: return nullptr;
      case 1: return std::make_unique<TDrawingLinearGradient>(Bool(), Int(2) * 45.0);
      default: return std::make_unique<TDrawingPathGradient>(Rect(), static_cast<TPathShadeType>(Int(3)));
    }
  }

  TFillStyleRef Fill() {
    switch (Int(6)) {
      case 0: return TNoFill::CreateIntf();
      case 1: return TGroupFill::CreateIntf();
      case 2: return TSolidFill::CreateIntf(Color());
      // Pattern indices 52, 53 or 54.
      case 3: return TPatternFill::CreateIntf(Color(), Color(), Int(3) + 52);
      case 4: {
        std::vector<TDrawingGradientStop> stops(static_cast<size_t>(Int(4)));
        for (auto& s : stops) s = TDrawingGradientStop::Create(Fraction(), Color());
        // Drawn one statement at a time, so the definition, the rectangle and the rotate flag take
        // values from the generator in a set order.
        auto def = GradientDef();
        auto rect = Rect();
        const bool rotate = Bool();
        return TGradientFill::CreateIntf(rect, rotate, static_cast<TFlipMode>(Int(2)), std::move(def), std::move(stops));
      }
      default: {
        // The resolution is either 0 or 96.
        const int32_t dpi = Int(2) * 96;
        const bool rotate = Bool();
        auto blip = Blip();
        auto mode = FillMode();
        return TBlipFill::CreateIntf(dpi, rotate, blip, std::move(mode), Rect());
      }
    }
  }

 private:
  std::mt19937 rng_;
};

// Rounds per test, and also the number of seeds tried in FillsBuiltApartFromEqualValuesAreEqual.
constexpr int kFillRounds = 10000;

}  // namespace

TEST(FillProperties, EqualFillsHashAlikeAndCopiesEqualTheirSource) {
  TRandomDrawing random(20261212);
  // Starts from a NoFill so the first random fill has something to be compared with.
  TFillStyleRef previous = TNoFill::CreateIntf();
  int equalPairs = 0;
  for (int i = 0; i < kFillRounds; ++i) {
    const TFillStyleRef fill = random.Fill();
    SCOPED_TRACE(i);
    // Covers both copy paths, the interface clone and the class clone; each copy must match its
    // source by Equals in both directions, by hash and by CompareTo.
    for (const TFillStyleRef& copy : {fill->CloneIntf(), dynamic_cast<const TFillStyle&>(*fill).Clone()}) {
      ASSERT_TRUE(copy->Equals(fill.get()));
      ASSERT_TRUE(fill->Equals(copy.get()));
      ASSERT_EQ(copy->GetHashCode(), fill->GetHashCode());
      ASSERT_EQ(copy->CompareTo(fill.get()), 0);
    }
    // Consecutive fills are often equal because the domains are small; equal ones must hash alike
    // and be equal both ways.
    if (fill->Equals(previous.get())) {
      ++equalPairs;
      ASSERT_EQ(fill->GetHashCode(), previous->GetHashCode());
      ASSERT_TRUE(previous->Equals(fill.get()));
    }
    previous = fill;
  }
  // Ensures the equal-pair branch actually ran often enough to mean something.
  EXPECT_GT(equalPairs, 100);
}

TEST(FillProperties, FillsBuiltApartFromEqualValuesAreEqual) {
  for (uint32_t seed = 1; seed <= kFillRounds; ++seed) {
    // The same seed gives two generators that make the same draws, so x and y are built from equal
    // values.
    TRandomDrawing a(seed), b(seed);
    const TFillStyleRef x = a.Fill(), y = b.Fill();
    SCOPED_TRACE(seed);
    // Different objects, so the equality checked below is not identity.
    ASSERT_NE(x.get(), y.get());
    ASSERT_TRUE(x->Equals(y.get()));
    ASSERT_EQ(x->GetHashCode(), y->GetHashCode());
    ASSERT_EQ(x->CompareTo(y.get()), 0);
  }
}

TEST(FillProperties, BlipsAndTransformListsHoldTheSameLaws) {
  TRandomDrawing random(777);
  // Updated only when a blip was drawn, so a null blip never becomes the comparison partner.
  TBlipRef previousBlip;
  std::unique_ptr<TBlipTransformList> previousList;
  for (int i = 0; i < kFillRounds; ++i) {
    SCOPED_TRACE(i);
    const TBlipRef blip = random.Blip();
    if (blip) {
      const TBlipRef copy = blip->Clone();
      ASSERT_TRUE(copy->Equals(blip.get()));
      ASSERT_EQ(copy->GetHashCode(), blip->GetHashCode());
      ASSERT_EQ(copy->CompareTo(blip.get()), 0);
      if (previousBlip && blip->Equals(previousBlip.get())) {
        ASSERT_EQ(blip->GetHashCode(), previousBlip->GetHashCode());
      }
      previousBlip = blip;
    }
    std::unique_ptr<TBlipTransformList> list = random.TransformList();
    if (list) {
      const auto copy = list->Clone();
      ASSERT_TRUE(copy->Equals(list.get()));
      ASSERT_EQ(copy->GetHashCode(), list->GetHashCode());
      // Lists compare through the static Compare, which takes pointers.
      ASSERT_EQ(TBlipTransformList::Compare(copy.get(), list.get()), 0);
      if (previousList && list->Equals(previousList.get())) {
        ASSERT_EQ(list->GetHashCode(), previousList->GetHashCode());
      }
      previousList = std::move(list);
    }
  }
}
