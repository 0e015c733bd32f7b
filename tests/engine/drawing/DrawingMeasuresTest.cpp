// Lengths in EMU and relative rectangles.

#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/drawing/DrawingMeasures.h"

using namespace dzv;

// At 914400 EMU per inch, 2.54 cm, 25.4 mm and 96 pixels each give one inch, a point is 12700 and
// a pica 152400; Create with unit 0 rounds halves to the even integer, so 2.5 gives 2, 3.5 gives 4
// and -2.5 gives -2.
TEST(DrawingCoordinate, UnitsConvertToEmu) {
  struct TCase {
    TDrawingCoordinate Got;
    int64_t Emu;
  } cases[] = {
      {TDrawingCoordinate::FromCm(2.54), 914400},    {TDrawingCoordinate::FromInches(1), 914400},
      {TDrawingCoordinate::FromMm(25.4), 914400},    {TDrawingCoordinate::FromPoints(0.5), 6350},
      {TDrawingCoordinate::FromPixels(96), 914400},  {TDrawingCoordinate::FromPicas(1), 152400},
      {TDrawingCoordinate::FromPi(2), 304800},       {TDrawingCoordinate::FromEmu(-342900), -342900},
      {TDrawingCoordinate::Create(0, 2.5), 2},       {TDrawingCoordinate::Create(0, 3.5), 4},
      {TDrawingCoordinate::Create(0, -2.5), -2},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].Got.GetEmu(), cases[i].Emu) << "case " << i;
  // 12700 EMU at 9525 EMU per pixel is 4/3 of a pixel.
  EXPECT_NEAR(TDrawingCoordinate::FromEmu(12700).ToPixels(), 4.0 / 3.0, 1e-15);
}

// Units -1 and 7 both throw EDudoZovCoreException with error code 0; FAIL catches a call that
// returns.
TEST(DrawingCoordinate, UnknownUnitIsAnInternalError) {
  for (int32_t unit : {-1, 7}) {
    try {
      TDrawingCoordinate::Create(unit, 1);
      FAIL() << unit;
    } catch (const EDudoZovCoreException& e) {
      EXPECT_EQ(e.ErrorCode, 0);
    }
  }
}

// Coordinates compare by their EMU value: 100 against 101 gives -1, and the reverse gives 1.
TEST(DrawingCoordinate, EqualityOrderAndHash) {
  const auto a = TDrawingCoordinate::FromEmu(100), b = TDrawingCoordinate::FromEmu(100);
  const auto c = TDrawingCoordinate::FromEmu(101);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_EQ(a.CompareTo(c), -1);
  EXPECT_EQ(c.CompareTo(a), 1);
  // Beyond 32 bits the high half still takes part.
  EXPECT_NE(TDrawingCoordinate::FromEmu(int64_t(1) << 32).GetHashCode(), TDrawingCoordinate::FromEmu(0).GetHashCode());
}

TEST(DrawingRelativeRect, ComparesFieldByFieldAndOptionalsAbsentFirst) {
  const auto r = TDrawingRelativeRect::Create(0.1, 0.2, 0.9, 0.7);
  EXPECT_DOUBLE_EQ(r.Width(), 0.8);
  EXPECT_DOUBLE_EQ(r.Height(), 0.5);
  EXPECT_EQ(r.CompareTo(TDrawingRelativeRect::Create(0.1, 0.3, 0, 0)), -1);
  EXPECT_EQ(r.CompareTo(TDrawingRelativeRect::Create(0.1, 0.2, 0.9, 0.6)), 1);
  // Equality is exact: a difference of 1e-13 in the last field breaks it.
  EXPECT_FALSE(r == TDrawingRelativeRect::Create(0.1, 0.2, 0.9, 0.7000000000001));

  // An absent optional is not equal to a present Empty rectangle, yet the two hash alike.
  const TOptionalRelativeRect none, some = r, zero = TDrawingRelativeRect::Empty();
  EXPECT_TRUE(none == TOptionalRelativeRect());
  EXPECT_FALSE(none == zero);
  EXPECT_EQ(CompareOptionalRect(none, some), -1);
  EXPECT_EQ(CompareOptionalRect(some, none), 1);
  EXPECT_EQ(CompareOptionalRect(none, none), 0);
  EXPECT_EQ(HashOptionalRect(none), HashOptionalRect(zero));

  // TryGetValue on an absent optional returns false and resets out to Empty; GetValue on an absent
  // one throws EInvalidOperation.
  TDrawingRelativeRect out = r;
  EXPECT_FALSE(TryGetValue(none, out));
  EXPECT_TRUE(out == TDrawingRelativeRect::Empty());
  EXPECT_TRUE(TryGetValue(some, out));
  EXPECT_TRUE(out == r);
  EXPECT_THROW(none.GetValue(), plat::EInvalidOperation);
}
