#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextMeasurer.h"

using namespace plat;

namespace {

bool IsDark(TAlphaColor c) { return AlphaOf(c) > 0 && RedOf(c) < 128 && GreenOf(c) < 128 && BlueOf(c) < 128; }

// The rows of `b` that hold a pixel of `pred`, as [first, last]; (-1, -1) when none.
template <class Pred>
std::pair<int, int> RowsWith(const TBitmap& b, Pred pred) {
  int first = -1, last = -1;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (pred(b.Pixel(x, y))) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

}  // namespace

TEST(Canvas, ArcAnglesRunClockwiseOnScreen) {
  EXPECT_EQ(ToQtArc(0, 90).Start16, 0);
  EXPECT_EQ(ToQtArc(0, 90).Span16, -1440);
  EXPECT_EQ(ToQtArc(45, -30).Start16, -720);
  EXPECT_EQ(ToQtArc(45, -30).Span16, 480);

  // From three o'clock sweeping 90 degrees clockwise is the lower right quarter.
  EnsureGuiApplication();
  TBitmap b(100, 100);
  b.Clear(TAlphaColors::White);
  {
    TCanvas c(b);
    c.Stroke.Thickness = 3;
    c.DrawArc({50, 50}, {40, 40}, 0, 90, 1);
  }
  EXPECT_TRUE(IsDark(b.Pixel(50 + 28, 50 + 28)));  // 40 * cos 45 degrees
  EXPECT_FALSE(IsDark(b.Pixel(50 + 28, 50 - 28)));
  EXPECT_FALSE(IsDark(b.Pixel(50 - 28, 50 + 28)));
}

TEST(Canvas, FillsStrokesAndOpacity) {
  TBitmap b(20, 20);
  b.Clear(TAlphaColors::White);
  {
    TCanvas c(b);
    c.Fill.Color = TAlphaColors::Red;
    c.FillRect({2, 2, 10, 10}, 1);
    c.Fill.Color = TAlphaColors::Black;
    c.FillRect({12, 12, 18, 18}, 0.5f);
    c.Fill.Kind = TBrushKind::None;
    c.FillRect({0, 0, 20, 20}, 1);  // no brush, no paint
  }
  EXPECT_EQ(b.Pixel(5, 5), TAlphaColors::Red);
  EXPECT_EQ(b.Pixel(10, 10), TAlphaColors::White);
  const TAlphaColor half = b.Pixel(15, 15);
  EXPECT_NEAR(RedOf(half), 127, 2);
}

TEST(Canvas, TextIsDrawnInPixelSizesAtTheRectangleBottom) {
  for (float size : {20.0f, 40.0f}) {
    TBitmap b(300, 120);
    b.Clear(TAlphaColors::White);
    {
      TCanvas c(b);
      c.Font = {u"Arial", size, {}};
      c.Fill.Color = TAlphaColors::Black;
      c.FillText({10, 0, 290, 100}, u"HHH", 1, TTextAlign::Leading, TTextAlign::Trailing);
    }
    auto [top, bottom] = RowsWith(b, IsDark);
    ASSERT_GE(top, 0);
    // Cap height of Liberation Sans is 0.716 em; the baseline sits one
    // descent (0.212 em) above the rectangle's bottom.
    EXPECT_NEAR(bottom - top + 1, 0.716 * size, 2.0) << size;
    EXPECT_NEAR(bottom + 1, 100 - 0.212 * size, 2.0) << size;
  }
}
