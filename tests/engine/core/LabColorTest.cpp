// Colours in CIE L*a*b* and the weighted distance of the palette search.

#include <gtest/gtest.h>

#include "engine/core/LabColor.h"

using namespace dzv;

namespace {

struct TPublishedLab {
  uint8_t R, G, B;
  double L, A, Bs;
};

// Published CIE L*a*b* (D65, 2 degrees) of the sRGB primaries and secondaries.
const TPublishedLab kPublished[] = {
    {255, 255, 255, 100.00, 0.00, 0.00},  {0, 0, 0, 0.00, 0.00, 0.00},
    {255, 0, 0, 53.24, 80.09, 67.20},     {0, 255, 0, 87.73, -86.18, 83.18},
    {0, 0, 255, 32.30, 79.19, -107.86},   {255, 255, 0, 97.14, -21.55, 94.48},
    {0, 255, 255, 91.11, -48.09, -14.13}, {255, 0, 255, 60.32, 98.23, -60.82},
};

double Sq(double x) { return x * x; }

}  // namespace

TEST(LabColor, PrimariesAndSecondariesMatchThePublishedValues) {
  for (const auto& p : kPublished) {
    SCOPED_TRACE(testing::Message() << int(p.R) << "," << int(p.G) << "," << int(p.B));
    const TLabColor lab = TLabColor::FromColor(TUIColor::FromRgb(p.R, p.G, p.B));
    EXPECT_NEAR(lab.L, p.L, 0.1);
    EXPECT_NEAR(lab.A, p.A, 0.1);
    EXPECT_NEAR(lab.B, p.Bs, 0.1);
    EXPECT_EQ(lab.RByte, p.R);
    EXPECT_EQ(lab.GByte, p.G);
    EXPECT_EQ(lab.BByte, p.B);
  }
}

TEST(LabColor, AlphaChangesNothing) {
  const TLabColor opaque = TLabColor::FromColor(TUIColor::FromRgb(12, 200, 99));
  const TLabColor clear = TLabColor::FromColorWrapper(TUIColor::FromArgbComponents(0x20, 12, 200, 99));
  EXPECT_EQ(opaque.L, clear.L);
  EXPECT_EQ(opaque.A, clear.A);
  EXPECT_EQ(opaque.B, clear.B);
}

TEST(LabColor, AnyColourIsAtDistanceZeroFromItself) {
  // Grey has a* = b* = 0: the large weight meets a zero difference.
  for (uint32_t rgb : {0x000000u, 0xFFFFFFu, 0x808080u, 0xFF0000u, 0x123456u, 0x00FF7Fu}) {
    const TLabColor c = TLabColor::FromColor(TUIColor::FromArgb(0xFF000000u | rgb));
    EXPECT_EQ(TLabColor::DistanceTo(c, c), 0.0) << std::hex << rgb;
  }
}

TEST(LabColor, OppositeSignsWeighTheirTermHeavily) {
  const TLabColor red = TLabColor::FromColor(TUIColor::FromRgb(255, 0, 0));
  const TLabColor orange = TLabColor::FromColor(TUIColor::FromRgb(255, 153, 0));
  const TLabColor magenta = TLabColor::FromColor(TUIColor::FromRgb(255, 0, 255));
  const TLabColor green = TLabColor::FromColor(TUIColor::FromRgb(0, 128, 0));
  auto plain = [&](const TLabColor& e, double wa, double wb) {
    return Sq(e.L - red.L) + wa * Sq(e.A - red.A) + wb * Sq(e.B - red.B);
  };
  // Orange shares both signs with red: a plain sum of squares.
  EXPECT_DOUBLE_EQ(TLabColor::DistanceTo(red, orange), plain(orange, 1, 1));
  // Magenta shares a* but not b*.
  EXPECT_DOUBLE_EQ(TLabColor::DistanceTo(red, magenta), plain(magenta, 1, 100000));
  // Green has a negative a*: that term counts 100000 times.
  ASSERT_LT(green.A, 0);
  EXPECT_DOUBLE_EQ(TLabColor::DistanceTo(red, green), plain(green, 100000, 1));
  EXPECT_LT(TLabColor::DistanceTo(red, orange), TLabColor::DistanceTo(red, green));
}

TEST(LabColor, ClearZeroesEveryField) {
  TLabColor c = TLabColor::FromColor(TUIColor::FromRgb(1, 2, 3));
  c.Clear();
  EXPECT_EQ(c.L, 0);
  EXPECT_EQ(c.A, 0);
  EXPECT_EQ(c.B, 0);
  EXPECT_EQ(c.RByte + c.GByte + c.BByte, 0);
}
