// Object anchors and sheet metrics over a fake workbook: range checks,
// clamped offsets, the pixel walks to the far corner (also past the last
// row and column), child anchors, and the metrics answered without measuring.
// No graphics binding is installed here, so any measuring would raise.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/ClientAnchor.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/FakeRowColSize.h"
#include "engine/core/GraphicsFactory.h"
#include "engine/core/TestHelpers.h"
#include "platform/rtl/Exception.h"

using namespace dzv;
using dzvtest::FakeRowColSize;

using dzvtest::CoreErrorOf;

TEST(ClientAnchorTest, CreateChecksRowsThenColumnsUnlessChartCoordinates) {
  const int32_t pastRow = DzvConsts::MaxRow() + 2;
  const int32_t pastCol = DzvConsts::MaxColumn() + 2;
  try {
    TClientAnchor::CreateChecked(0, pastRow, 0, pastCol, 0, 1, 0, 1, 0);
    FAIL() << "no error";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 3);
    EXPECT_EQ(plat::ToUtf8(e.Message()), "Invalid row index: \"" + std::to_string(pastRow) + "\"");
  }
  EXPECT_EQ(CoreErrorOf([&] { TClientAnchor::CreateChecked(0, 1, 0, 1, 0, pastRow, 0, 1, 0); }), 3);
  EXPECT_EQ(CoreErrorOf([&] { TClientAnchor::CreateChecked(0, 1, 0, 1, 0, 1, 0, pastCol, 0); }), 4);
  EXPECT_EQ(CoreErrorOf([&] { TClientAnchor::CreateChecked(0, -1, 0, 1, 0, 1, 0, 1, 0); }), 3);
  // The last row and column plus one, and 0, are inside the check.
  EXPECT_NO_THROW(TClientAnchor::CreateChecked(0, 0, 0, 0, 0, pastRow - 1, 0, pastCol - 1, 0));

  const TClientAnchor chart = TClientAnchor::Create(true, 2, pastRow, 3, pastCol, 4, pastRow + 5, 6, pastCol + 7, 8);
  EXPECT_TRUE(chart.ChartCoordinates);
  EXPECT_EQ(chart.AnchorFlags, 2);
  EXPECT_EQ(chart.Row1, pastRow);
  EXPECT_EQ(chart.Col2, pastCol + 7);
  EXPECT_EQ(chart.ExtraValue, 2);
  EXPECT_EQ(chart.NotNullMarker, u"n");
}

// Far down the sheet the walks take the rows of the default height as runs:
// the same anchors as row by row, with the rows of their own looked at and
// not every row up to the object.
TEST(ClientAnchorTest, FarWalksTakeRunsOfDefaultRowsAtOnce) {
  struct Case {
    const char* Name;
    std::function<TClientAnchor(FakeRowColSize&)> Make;
  };
  const double farDown = 20.0 * 999000;  // pixels from the top to about row 999,000
  const Case cases[] = {
      {"a box from the first row down to row 999,000",
       [&](FakeRowColSize& wb) { return TClientAnchor::CreateFromSize(0, 1, 0, 1, 0, farDown, 30, &wb); }},
      {"a box taller than the sheet, moved up to end in its last row",
       [&](FakeRowColSize& wb) { return TClientAnchor::CreateFromSize(0, 1, 0, 1, 0, 20.0 * 1500000, 30, &wb); }},
      {"a corner offset far into the rows below its cell",
       [&](FakeRowColSize& wb) {
         return TClientAnchor::CreateFromPoints(0, 3, farDown + 7, 1, 0, 4, 0, 2, 0, &wb, true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeRowColSize stepwise;
    stepwise.RowHeights = {{5, 600}, {500000, 900}, {999990, 150}};
    FakeRowColSize runs = stepwise;
    runs.Runs = true;
    const TClientAnchor expected = c.Make(stepwise);
    const TClientAnchor found = c.Make(runs);
    EXPECT_TRUE(found.Equals(expected)) << found.Row1 << " " << found.Dy1 << " " << found.Row2 << " " << found.Dy2
                                        << " / " << expected.Row1 << " " << expected.Dy1 << " " << expected.Row2
                                        << " " << expected.Dy2;
    EXPECT_GT(std::max(expected.Row1, expected.Row2), 900000);
    EXPECT_GT(stepwise.RowsAsked, 900000);
    EXPECT_LT(runs.RowsAsked, 1000);
  }
}

// Adding one size many times gives, bit for bit, what adding it once after
// the other gives: sums that pass powers of two, sizes that round away
// entirely or lie halfway between two of the sum's places, negative and
// subnormal numbers, infinity, and random sums of sizes as rows have them.
TEST(ClientAnchorTest, AddRepeatedRoundsAsOneAdditionAfterAnother) {
  auto stepwise = [](double sum, double size, int64_t count) {
    for (int64_t i = 0; i < count; ++i) sum += size;
    return sum;
  };
  struct Case {
    double Sum, Size;
    int64_t Count;
  };
  std::vector<Case> cases = {
      {0, 20, 1048576},
      {0, 256.0 / 15, 1048576},
      {0.1, 0.1, 1000000},
      {1, 1e-17, 1000000},                      // every addition rounds back to the sum
      {9007199254740992.0, 0.5, 100},           // 2^53 + 0.5 rounds to even each time
      {1e16, 1.0, 1000},                        // halfway between two places: the sum's last bit decides
      {1e16 + 2, 3.0, 1000},                    // 3 between places 2 apart
      {4503599627370495.0, 0.5, 1000},          // halves just below 2^52, then past it
      {-5, -0.3, 100000},
      {5, -0.3, 10000},
      {0, 1e-310, 1000},                        // subnormal
      {1e300, 1e300, 1000},                     // to infinity
      {-0.0, 0.0, 3},
      {3, 1e308, 5},
  };
  std::mt19937 random(174);
  for (int i = 0; i < 400; ++i) {
    const double size = i % 2 == 0 ? std::uniform_int_distribution<int>(0, 8190)(random) / 15.0
                                   : std::uniform_real_distribution<double>(0, 1000)(random);
    const double sum = i % 3 == 0 ? 0 : std::uniform_real_distribution<double>(0, 1e9)(random);
    cases.push_back({sum, size, std::uniform_int_distribution<int64_t>(0, 200000)(random)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hexfloat << c.Sum << " + " << c.Size << " x " << c.Count);
    EXPECT_EQ(std::bit_cast<uint64_t>(stepwise(c.Sum, c.Size, c.Count)),
              std::bit_cast<uint64_t>(AddRepeated(c.Sum, c.Size, c.Count)));
  }
  EXPECT_TRUE(std::isnan(AddRepeated(1, std::nan(""), 5)));
}

// The sizes and places of objects far down the sheet sum the rows of the
// default height as runs: bit for bit what the sums row by row give, over
// random heights and scales, looking at the rows of their own height.
TEST(ClientAnchorTest, SizesAndPlacesSumRunsOfRowsAsRowByRow) {
  std::mt19937 random(1740);
  auto between = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
  const int32_t lastRow = DzvConsts::MaxRow() + 1;
  for (int trial = 0; trial < 24; ++trial) {
    FakeRowColSize stepwise;
    stepwise.DefaultRowHeight = trial % 8 == 7 ? 0 : between(1, 8190);
    stepwise.RowSizeFactor = std::array{1.0, 0.75, 1.3}[trial % 3];
    for (int n = between(0, 6); n > 0; --n) stepwise.RowHeights[between(1, lastRow)] = between(0, 8190);
    FakeRowColSize runs = stepwise;
    runs.Runs = true;
    const int32_t row1 = trial % 4 == 0 ? between(1, 50) : between(1, lastRow);
    const int32_t row2 = trial % 2 == 0 ? between(row1, std::min(row1 + 40, lastRow)) : between(row1, lastRow);
    const TClientAnchor a = TClientAnchor::CreateChecked(0, row1, between(0, 255), 2, 100, row2, between(0, 255), 3, 7);
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ": rows " << row1 << " to " << row2);

    const TUIRectangle rectStep = a.CalcImageRect(stepwise);
    const TUIRectangle rectRuns = a.CalcImageRect(runs);
    EXPECT_EQ(std::bit_cast<uint64_t>(rectStep.Top), std::bit_cast<uint64_t>(rectRuns.Top));
    EXPECT_EQ(std::bit_cast<uint64_t>(rectStep.Height), std::bit_cast<uint64_t>(rectRuns.Height));
    EXPECT_EQ(rectStep.Left, rectRuns.Left);
    EXPECT_EQ(std::bit_cast<uint64_t>(a.CalcImageSizePoints(stepwise).Height),
              std::bit_cast<uint64_t>(a.CalcImageSizePoints(runs).Height));
    EXPECT_EQ(std::bit_cast<uint64_t>(TClientAnchor::CalcHeight(a, stepwise)),
              std::bit_cast<uint64_t>(TClientAnchor::CalcHeight(a, runs)));
    // A row by row sum as the reference: the top of the first row.
    double top = 0;
    for (int32_t r = 1; r < row1; ++r) top += ExcelMetrics::RowHeightPixels(stepwise, r);
    EXPECT_EQ(std::bit_cast<uint64_t>(top + a.GetDy1() / 255.0 * ExcelMetrics::RowHeightPixels(stepwise, row1)),
              std::bit_cast<uint64_t>(rectRuns.Top));
    EXPECT_LT(runs.RowsAsked, 200);
    if (row1 > 1000) {
      EXPECT_GT(stepwise.RowsAsked, 1000);
    }
  }
}

TEST(ClientAnchorTest, OffsetsAreClampedWhenStoredAndWhenRead) {
  TClientAnchor a = TClientAnchor::CreateChecked(0, 1, -5, 1, 2000, 2, 300, 2, -1);
  EXPECT_EQ(a.Dx1, 1024);
  EXPECT_EQ(a.Dy1, 0);
  EXPECT_EQ(a.Dy2, 255);
  EXPECT_EQ(a.Dx2, 0);
  a.Dy2 = 300;  // a value stored around the setter
  EXPECT_EQ(a.GetDy2(), 255);
  a.Dx1 = -7;
  EXPECT_EQ(a.GetDx1(), 0);
  a.SetDx2(1025);
  EXPECT_EQ(a.Dx2, 1024);
}

TEST(ClientAnchorTest, IncDecNullEqualityAndContains) {
  const TClientAnchor a = TClientAnchor::Create(false, 0, 0, 10, 0, 20, 3, 30, 4, 40);
  const TClientAnchor inc = a.Inc();
  EXPECT_EQ((std::array{inc.Row1, inc.Col1, inc.Row2, inc.Col2}), (std::array{1, 1, 4, 5}));
  EXPECT_EQ(inc.Dec(), a);
  TClientAnchor big = a;
  big.Row2 = INT_MAX;
  EXPECT_THROW(big.Inc(), plat::EOverflow);

  const TClientAnchor null = TClientAnchor::Null();
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ((std::array{null.Row1, null.Col1, null.Row2, null.Col2}), (std::array{-1, -1, -1, -1}));
  EXPECT_TRUE(a.IsNotNull());

  TClientAnchor other = a;
  other.ExtraValue = 99;
  EXPECT_EQ(other, a);
  other.ChildAnchor = TChildAnchor::Create(0, 0, 1, 1);
  EXPECT_FALSE(other == a);
  other = a;
  other.AnchorFlags = 3;
  EXPECT_FALSE(other == a);

  const TClientAnchor outer = TClientAnchor::CreateChecked(0, 2, 100, 2, 100, 10, 100, 10, 100);
  EXPECT_TRUE(TClientAnchor::Contains(outer, TClientAnchor::CreateChecked(0, 3, 0, 3, 0, 9, 255, 9, 1024)));
  EXPECT_TRUE(TClientAnchor::Contains(outer, TClientAnchor::CreateChecked(0, 2, 100, 2, 100, 10, 100, 10, 100)));
  EXPECT_FALSE(TClientAnchor::Contains(outer, TClientAnchor::CreateChecked(0, 2, 99, 3, 0, 9, 0, 9, 0)));
  EXPECT_FALSE(TClientAnchor::Contains(outer, TClientAnchor::CreateChecked(0, 3, 0, 3, 0, 9, 0, 10, 101)));
  EXPECT_FALSE(TClientAnchor::Contains(outer, TClientAnchor::CreateChecked(0, 1, 0, 3, 0, 9, 0, 9, 0)));
}

TEST(ClientAnchorTest, SizeFromACellWalksToTheFarCorner) {
  FakeRowColSize wb;  // rows 20 pixels, columns 2340 / (256 / 7) = 63.98 pixels
  const TClientAnchor a = TClientAnchor::CreateFromSize(2, 2, 5, 2, 10, 50, 100, &wb);
  EXPECT_EQ(a.AnchorFlags, 2);
  EXPECT_EQ((std::array{a.Row1, a.Dy1, a.Col1, a.Dx1}), (std::array{2, 64, 2, 160}));
  // 15 pixels left in row 2, 20 in row 3, the last 15 of 20 in row 4.
  EXPECT_EQ((std::array{a.Row2, a.Dy2, a.Col2, a.Dx2}), (std::array{4, 191, 3, 736}));
  const TUISize size = a.CalcImageSize(wb);
  EXPECT_NEAR(size.Height, 50, 0.1);
  EXPECT_NEAR(size.Width, 100, 0.1);
  const TUIRectangle rect = a.CalcImageRect(wb);
  EXPECT_NEAR(rect.Top, 25, 0.1);
  EXPECT_NEAR(rect.Left, 74, 0.1);
  EXPECT_EQ(a.GetDy1Points(wb), 5);
  EXPECT_EQ(a.GetDx2Points(wb), 46);
  EXPECT_NEAR(TClientAnchor::CalcHeight(a, wb), 750, 1.5);

  // An offset beyond its cell moves into the next ones.
  const TClientAnchor moved = TClientAnchor::CreateFromSize(0, 1, 45, 1, 130, 10, 10, &wb);
  EXPECT_EQ((std::array{moved.Row1, moved.Col1}), (std::array{3, 3}));
  EXPECT_EQ(moved.Dy1, 64);  // 5 of 20 pixels
  EXPECT_EQ(moved.Dx1, 33);  // 130 - 2 x 63.98 = 2.03 of 63.98 pixels

  EXPECT_EQ(CoreErrorOf([] { TClientAnchor::CreateFromSize(0, 1, 0, 1, 0, 1, 1, nullptr); }), 2);
  EXPECT_EQ(CoreErrorOf([] { TClientAnchor::CreateFromPoints(0, 1, 0, 1, 0, 1, 0, 1, 0, nullptr, true); }), 2);
}

TEST(ClientAnchorTest, AnObjectSizedPastTheLastRowOrColumnEndsThere) {
  FakeRowColSize wb;
  const int32_t lastRow = DzvConsts::MaxRow() + 1;
  const int32_t lastCol = DzvConsts::MaxColumn() + 1;
  const TClientAnchor a = TClientAnchor::CreateFromSize(0, lastRow, 10, lastCol, 0, 30, 100, &wb);
  EXPECT_EQ(a.Row2, lastRow);
  EXPECT_EQ(a.Dy2, 254);
  EXPECT_EQ(a.Row1, lastRow - 1);
  EXPECT_EQ(a.Dy1, 128);  // 10 of the row's 20 pixels: 30 pixels above the end of the last row
  const double start = (a.Dy1 / 255.0) * 20;
  EXPECT_NEAR(20 - start + 20, 30, 0.05);
  EXPECT_EQ(a.Col2, lastCol);
  EXPECT_EQ(a.Dx2, 1023);
  EXPECT_EQ(a.Col1, lastCol - 1);
  EXPECT_EQ(a.Dx1, 448);  // 100 pixels: all of the last column and 36 of the one before

  const TClientAnchor p = TClientAnchor::CreateFromPoints(0, 0, -4, 0, -4, lastRow + 3, 0, lastCol + 3, 0, &wb, false);
  EXPECT_EQ((std::array{p.Row1, p.Dy1, p.Col1, p.Dx1}), (std::array{1, 0, 1, 0}));
  EXPECT_EQ((std::array{p.Row2, p.Dy2, p.Col2, p.Dx2}), (std::array{lastRow, 254, lastCol, 1023}));
}

TEST(ClientAnchorTest, SizesWithinOneCellAndChildAnchors) {
  FakeRowColSize wb;
  wb.RowHeights[5] = 600;
  TClientAnchor a = TClientAnchor::CreateChecked(0, 5, 77, 3, 300, 5, 77, 3, 300);
  const TUISize points = a.CalcImageSizePoints(wb);
  EXPECT_EQ(points.Height, 0);
  EXPECT_EQ(points.Width, 0);
  a.SetDy2(255);
  EXPECT_NEAR(a.CalcImageSize(wb).Height, 40.0 * (255 - 77) / 255, 1e-9);
  const TClientAnchor backwards = TClientAnchor::CreateChecked(0, 6, 0, 3, 0, 5, 0, 2, 0);
  EXPECT_EQ(backwards.CalcImageSize(wb).Height, 0);
  EXPECT_EQ(backwards.CalcImageSize(wb).Width, 0);

  a.ChildAnchor = TChildAnchor::Create(0.25, 0.5, 0.75, 1);
  const TUIRectangle r = TClientAnchor::ApplyChildAnchor(a, TUIRectangle::Create(0, 0, 100, 40));
  EXPECT_EQ((std::array{r.Left, r.Top, r.Width, r.Height}), (std::array{25.0, 20.0, 50.0, 20.0}));
  a.ChildAnchor.Clear();
  const TUIRectangle same = TClientAnchor::ApplyChildAnchor(a, TUIRectangle::Create(1, 2, 3, 4));
  EXPECT_EQ((std::array{same.Left, same.Top, same.Width, same.Height}), (std::array{1.0, 2.0, 3.0, 4.0}));
  EXPECT_EQ(TClientAnchor::BiffDataSize(), 18);
}

TEST(SheetMetricsTest, FixedFontsAreAnsweredWithoutMeasuring) {
  FakeRowColSize wb;
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, false), 7);
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, true), 7);
  EXPECT_DOUBLE_EQ(ExcelMetrics::ColMultDisplay(wb), 256.0 / 7);
  EXPECT_DOUBLE_EQ(ExcelMetrics::ColWidthPixels(wb, 1), 2340 / (256.0 / 7));
  wb.HalfScale = true;
  EXPECT_DOUBLE_EQ(ExcelMetrics::ColMultDisplay(wb), 128.0 / 7);
  wb.HalfScale = false;
  wb.DefaultFont.Name = u"calibri";
  wb.DefaultFont.Size20 = 220;
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, false), 7);
  wb.DefaultFont.Size20 = 240;
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, false), 8);
  EXPECT_EQ(wb.CacheStores, 0);

  // A font of another size needs measuring, and with no binding the
  // factory's own error reaches the caller.
  wb.DefaultFont.Size20 = 260;
  try {
    ExcelMetrics::DefaultCharWidth(wb, false);
    FAIL() << "measured without a factory";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(plat::ToUtf8(e.Message()).rfind(kNoGraphicsFactory, 0), 0u);
  }
  // A cached width of the same font and scale is used as it stands.
  wb.Cache = TCachedFontWidth{9, 11, 3.5, u"CALIBRI", 260, 0, 100};
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, false), 9);
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, true), 11);
  EXPECT_EQ(ExcelMetrics::DefaultSpaceWidth(wb), 3.5);
  // At 150 % even Arial 10 is measured (here: taken from the cache).
  wb.DefaultFont = TDzvFont::Default();
  wb.ScalePercent = 150;
  wb.Cache = TCachedFontWidth{7, 10, 4, u"Arial", 200, 0, 150};
  EXPECT_EQ(ExcelMetrics::DefaultCharWidth(wb, true), 10);
}

TEST(SheetMetricsTest, CharactersAndColumnWidthUnits) {
  struct Case {
    double chars;
    int32_t width;
  };
  for (const Case c : {Case{8, 2340}, Case{10, 2925}, Case{9, 2631}, Case{0, 120}, Case{1, 399}, Case{255, 71275}})
    EXPECT_EQ(ExcelMetrics::CharsToColWidth(c.chars), c.width) << c.chars;
  EXPECT_EQ(ExcelMetrics::ColWidthToChars(2340), 8);
  EXPECT_EQ(ExcelMetrics::ColWidthToChars(2925), 10);
  EXPECT_EQ(ExcelMetrics::ColWidthToChars(2631), 9);
  EXPECT_EQ(ExcelMetrics::ColWidthToChars(0), 0);
}

TEST(SheetMetricsTest, RowHeightsOfFontsAndRowsInPoints) {
  TDzvFont font = TDzvFont::Default();
  EXPECT_EQ(ExcelMetrics::FontRowHeight(font), 255);
  font.Name = u"times new roman";
  EXPECT_EQ(ExcelMetrics::FontRowHeight(font), 255);
  const int32_t small[] = {105, 105, 105, 120, 135, 165, 165, 180, 180};
  for (int32_t size20 = 0; size20 < 160; size20 += 10)
    EXPECT_EQ(ExcelMetrics::FontRowHeight(TDzvFont::Create(u"Verdana", size20, {}, TFontScheme::None, 0, 0,
                                                            TDzvUnderline::None, 0)),
              small[RoundToInt(size20 / 20.0)])
        << size20;
  font.Size20 = 120;
  EXPECT_EQ(ExcelMetrics::FontRowHeight(font), 165);
  font.Size20 = -40;  // damaged font records do not read before the table
  EXPECT_EQ(ExcelMetrics::FontRowHeight(font), 105);

  FakeRowColSize wb;
  wb.RowHeights[3] = 450;
  EXPECT_EQ(ExcelMetrics::RowHeightPixels(wb, 3), 30);
  EXPECT_EQ(ExcelMetrics::RowHeightPixels(wb, 0), 20);  // outside the sheet: the default
  EXPECT_DOUBLE_EQ(ExcelMetrics::RowHeightPoints(wb, 3), 450 / (14.83 * 100 / 72));
  EXPECT_DOUBLE_EQ(ExcelMetrics::ColWidthPoints(wb, 1), 2340 / (33.358 * 7 / 7 * 100 / 72));

  TDzvFont styled = TDzvFont::Default();
  styled.Style = FsBold | FsItalic | FsStrikeOut;
  styled.Underline = TDzvUnderline::DoubleAccounting;
  EXPECT_EQ(ExcelMetrics::FontStyleBits(styled), TUIFontStyle::Bold | TUIFontStyle::Italic);
  const ExcelMetrics::TUnderlineAndStrike u = ExcelMetrics::UnderlineAndStrike(styled);
  EXPECT_EQ(u.Underline, 2);
  EXPECT_TRUE(u.StrikeOut);
  styled.Underline = TDzvUnderline::SingleAccounting;
  EXPECT_EQ(ExcelMetrics::UnderlineAndStrike(styled).Underline, 1);
}
