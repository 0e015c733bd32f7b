/*
 * Drives a 400 by 300 scrolling control through its range, position, paging, border and
 * design-time behaviour. The tests check when the bars show, the viewport sizes the bars leave,
 * how positions are clamped and when a call reports a change. Scroller fixes the size and counts
 * OnRepaint calls, so a test can see that moving the view repaints.
 */
#include "richedit/ScrollingControl.h"

#include <gtest/gtest.h>

using namespace richedit;

namespace {

class Scroller : public TCustomScrollingControl {
 public:
  explicit Scroller(bool designing = false) : TCustomScrollingControl(designing) {
    SetSize(400, 300);
    OnRepaint = [this] { ++repaints; };
  }
  int repaints = 0;
};

}  // namespace

TEST(ScrollingControl, RangeShowsBarsAndReportsTheVerticalBarChange) {
  Scroller s;
  s.SetRange(0, 0);  // hide both bars first
  EXPECT_TRUE(s.SetRange(0, 1000));
  EXPECT_TRUE(s.VerticalScrollBar()->Visible);
  EXPECT_FALSE(s.HorizontalScrollBar()->Visible);
  EXPECT_EQ(s.VerticalScrollBarWidth(), 16);
  EXPECT_EQ(s.HorizontalScrollBarHeight(), 0);
  // The 16-pixel vertical bar is taken out of the horizontal viewport: 400 - 16 = 384, which is
  // also the client width.
  EXPECT_EQ(s.HorizontalScrollBar()->ViewportSize, 384);
  EXPECT_EQ(s.GetClientWidth(), 384);

  EXPECT_FALSE(s.SetRange(0, 2000));  // still visible: nothing to lay out again
  // The horizontal viewport leaves room for the vertical bar.
  s.SetRange(390, 2000);
  // 390 is wider than the 384 left beside the vertical bar, so the horizontal bar shows; at
  // exactly 384 it is hidden again.
  EXPECT_TRUE(s.HorizontalScrollBar()->Visible);
  s.SetRange(384, 2000);
  EXPECT_FALSE(s.HorizontalScrollBar()->Visible);

  s.SetTopLeft({0, 500});
  // A range equal to the 300-pixel height no longer needs the vertical bar. SetRange returns true
  // because the bar's visibility changed.
  EXPECT_TRUE(s.SetRange(0, 300));  // no larger than the control: the bar goes
  EXPECT_FALSE(s.VerticalScrollBar()->Visible);
  EXPECT_EQ(s.TopLeft().Y, 500);  // old position untouched
  EXPECT_EQ(s.HorizontalScrollBar()->ViewportSize, 400);
}

TEST(ScrollingControl, PositionsAreKeptWithinTheRange) {
  Scroller s;
  s.SetRange(1000, 1000);
  const int before = s.repaints;
  s.SetTopLeft({5000, 5000});
  // Each axis is clamped to range minus viewport: 1000 - 384 = 616 across and 1000 - 300 = 700
  // down.
  EXPECT_EQ(s.TopLeft(), (plat::TPoint{616, 700}));  // last full page each way
  EXPECT_GT(s.repaints, before);
  s.SetTopLeft({-5, -40});
  EXPECT_EQ(s.TopLeft(), (plat::TPoint{0, 0}));
  // Negative deltas move the view forward, so from (0, 0) this lands on (10, 25).
  s.ScrollBy(-10, -25);
  EXPECT_EQ(s.TopLeft(), (plat::TPoint{10, 25}));
  s.SetVerticalPosition(100);
  EXPECT_EQ(s.TopLeft(), (plat::TPoint{10, 100}));
  s.SetHorizontalPosition(0);
  EXPECT_EQ(s.TopLeft(), (plat::TPoint{0, 100}));
}

TEST(ScrollingControl, PageAndLineMoves) {
  Scroller s;
  s.SetRange(0, 200);
  EXPECT_FALSE(s.PageDown());  // shorter than the control
  s.SetRange(0, 1000);
  // Each page is the 300-pixel height: 0, 300, 600, then clamped to 700. After that PageDown
  // reports no move.
  EXPECT_TRUE(s.PageDown());
  EXPECT_EQ(s.TopLeft().Y, 300);
  EXPECT_TRUE(s.PageDown());
  EXPECT_TRUE(s.PageDown());
  EXPECT_EQ(s.TopLeft().Y, 700);
  EXPECT_FALSE(s.PageDown());
  EXPECT_TRUE(s.LineUp(16));
  EXPECT_EQ(s.TopLeft().Y, 684);
  EXPECT_TRUE(s.ScrollToEndPosition());
  EXPECT_EQ(s.TopLeft().Y, 700);
  EXPECT_FALSE(s.ScrollToEndPosition());
  // From 700, one page up gives 400.
  EXPECT_TRUE(s.PageUp());
  EXPECT_EQ(s.TopLeft().Y, 400);
  EXPECT_TRUE(s.ScrollToStartPosition());
  EXPECT_FALSE(s.LineUp(1));
  EXPECT_TRUE(s.LineDown(1));
}

TEST(ScrollingControl, BorderAndColourDriveTheBrushes) {
  Scroller s;
  EXPECT_EQ(s.Stroke.Color, kDefaultStrokeColor);
  s.SetColor(0xFF102030);
  EXPECT_EQ(s.Fill.Color, 0xFF102030u);
  // With no border the stroke takes the fill colour set above.
  s.SetBorderStyle(TDvxBorderStyle::bsNone);
  EXPECT_EQ(s.Stroke.Color, 0xFF102030u);
  s.SetBorderStyle(TDvxBorderStyle::bsSingle);
  EXPECT_EQ(s.Stroke.Color, kBorderColor);
  EXPECT_EQ(s.Font().Size, 14);
}

TEST(ScrollingControl, DesignTimeHasNoBarsAndNeverScrolls) {
  // A designing control creates no bars, so range and scroll calls change nothing and report no
  // change.
  Scroller s(true);
  EXPECT_EQ(s.VerticalScrollBar(), nullptr);
  EXPECT_FALSE(s.SetRange(1000, 1000));
  s.SetTopLeft({50, 50});
  s.ScrollBy(-10, -10);
  EXPECT_EQ(s.TopLeft(), (plat::TPoint{0, 0}));
  EXPECT_FALSE(s.PageDown());
  EXPECT_EQ(s.VerticalScrollBarWidth(), 0);
}
