/*
 * Tests rounding: Round sends halves to the even integer, and Round and Trunc raise EOverflow for
 * values beyond int64, NaN or infinity. RoundTo rounds to a number of decimal places and judges
 * ties on the stored binary value, while RoundHalfAwayFromZero sends exact ties outward.
 */
#include "platform/rtl/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"

using namespace plat;

TEST(Round, HalvesGoToEven) {
  struct Case {
    double in;
    int64_t out;
  } cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {-2.5, -2}, {-0.5, 0}, {3.5, 4},
               {2.4999999, 2}, {2.5000001, 3}, {-3.5, -4}, {1e15 + 0.5, 1000000000000000}};
  // 1e15 + 0.5 is exactly representable, so it is a true tie and goes to the even 10^15.
  for (const Case& c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(Round, OutOfRangeRaisesOverflow) {
  // 1e19 lies above the largest int64, about 9.22e18.
  EXPECT_THROW(Round(1e19), EOverflow);
  EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), EOverflow);
  EXPECT_THROW(Trunc(std::numeric_limits<double>::infinity()), EOverflow);
}

TEST(RoundTo, DecidesOnTheBinaryValue) {
  struct Case {
    double in;
    int digits;
    double out;
  } cases[] = {
      {1.005, 2, 1.0},    // 1.005 is stored as 1.00499999999999989...
      {1.125, 2, 1.12},   // exact tie: to even
      {1.375, 2, 1.38},   // exact tie: to even
      {2.675, 2, 2.67},   // stored below the tie
      {1234.5, 0, 1234},
      {1235, -1, 1240},   // tie in tens: 123.5 -> 124
      {1225, -1, 1220},
      {-1.125, 2, -1.12},
  };
  // Negative digits round to tens and beyond: 1235 at -1 is 123.5 tens, a tie that goes to the
  // even 124.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundTo(c.in, c.digits), c.out) << c.in << " " << c.digits;
}

TEST(RoundHalfAwayFromZero, ExactTiesGoOutward) {
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(1.125, 2), 1.13);
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(-1.125, 2), -1.13);
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(1.005, 2), 1.0);
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(2.5, 0), 3.0);
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(0.95, 1), 0.9);  // stored just below the tie
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(0.45, 1), 0.5);  // stored just above it
}
