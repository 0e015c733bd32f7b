// Hostile texts for the number formats and cell references: each ends in a
// plain result, never a read out of bounds, an overflow or an exception
// (run under the sanitizers too).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/NumberFormat.h"

namespace dzv {
namespace {

plat::UString Shown(const TCellValue& value, const char16_t* format) {
  return TDzvNumberFormat::FormatValueToString(value, format, nullptr);
}

// Zero under formats with more forced decimals than a double carries writes each place as 0 and
// the exponent as +0 or +00, at the width the format gives. The E and its digits don't count as
// date or time codes.
TEST(HostileNumberFormats, ForcedDecimalsPastFifteenDigitsAreZeros) {
  const char16_t* format = u"0.00000000000000000E+0";
  EXPECT_EQ(Shown(TCellValue::FromNumber(0), format), u"0.00000000000000000E+0");
  EXPECT_EQ(Shown(TCellValue::FromNumber(0), u"0.0000000000000000000000000E+00"),
            u"0.0000000000000000000000000E+00");
  EXPECT_FALSE(TDzvNumberFormat::HasDateOrTime(format));
}

TEST(HostileNumberFormats, ValuesPastTheRangeOfElapsedTimeShowNum) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    const char16_t* format;
  } cases[] = {
      {1e300, u"[h]:mm"}, {1e16, u"[m]"}, {1e15, u"[s]"},   {-1e300, u"[h]"},
      {inf, u"[h]:mm:ss"}, {nan, u"[m]:ss"}, {-inf, u"[s].00"},
  };
  for (const Case& c : cases) {
    plat::UString text;
    // ASSERT ends the test at the first exception; the format is printed in UTF-8 so a failure
    // names its case.
    ASSERT_NO_THROW(text = Shown(TCellValue::FromNumber(c.value), c.format)) << plat::ToUtf8(c.format);
    EXPECT_EQ(text, u"#NUM!") << c.value << " " << plat::ToUtf8(c.format);
    // As date-times they lie past the calendar.
    ASSERT_NO_THROW(text = Shown(TCellValue::FromDateTime(c.value), c.format)) << plat::ToUtf8(c.format);
    // As a date-time the value may hit the calendar limit before the elapsed count, so either
    // #NUM! or kNoSectionText is accepted.
    EXPECT_TRUE(text == u"#NUM!" || text == kNoSectionText) << c.value << " " << plat::ToUtf8(c.format);
  }
  // Still in range: the whole count of hours.
  EXPECT_EQ(Shown(TCellValue::FromNumber(1e15 / 24), u"[h]"), u"1000000000000000");
}

TEST(HostileNumberFormats, HugeAndNaNDateTimesNeverRaise) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double value : {1e12, -1e12, 1e300, nan, std::numeric_limits<double>::infinity()}) {
    for (const char16_t* format : {u"", u"General", u"yyyy-mm-dd hh:mm", u"0.00", u"[$-F800]", u"hh:mm:ss.000"}) {
      EXPECT_NO_THROW(Shown(TCellValue::FromDateTime(value), format)) << value << " " << plat::ToUtf8(format);
      EXPECT_NO_THROW(Shown(TCellValue::FromNumber(value), format)) << value << " " << plat::ToUtf8(format);
    }
  }
  // With the empty format a NaN or far-off date-time gives #NUM!, while 2958465.5 still lies on
  // the calendar and shows noon of its day.
  EXPECT_EQ(Shown(TCellValue::FromDateTime(nan), u""), u"#NUM!");
  EXPECT_EQ(Shown(TCellValue::FromDateTime(1e12), u""), u"#NUM!");
  EXPECT_EQ(Shown(TCellValue::FromDateTime(2958465.5), u""), u"12/31/9999 12:00:00 PM");
}

TEST(HostileReferences, R1C1OutsideTheSheetIsRefusedLikeA1) {
  // Row or column 0, row 1048577 and column 16385 lie past the sheet, in R1C1 as in A1 (XFE is
  // column 16385). The two 5s are the base row and column for relative parts.
  for (const char16_t* text : {u"R0C0", u"R0C1", u"R1C0", u"R9999999C99999", u"R1048577C1", u"R1C16385"}) {
    TCellAddress address;
    EXPECT_FALSE(address.TryParse(text, TReferenceStyle::R1C1, 5, 5)) << plat::ToUtf8(text);
  }
  for (const char16_t* text : {u"A0", u"XFE1", u"A1048577"}) EXPECT_FALSE(TCellAddress().TryParseA1(text));

  TCellAddress address;
  ASSERT_TRUE(address.TryParse(u"R1048576C16384", TReferenceStyle::R1C1, 5, 5));
  EXPECT_EQ(address.Row, 1048576);
  EXPECT_EQ(address.Col, 16384);
  // R[-1]C from the base (5, 5) is one row up, in the same column.
  ASSERT_TRUE(address.TryParse(u"R[-1]C", TReferenceStyle::R1C1, 5, 5));
  EXPECT_EQ(address.Row, 4);
  EXPECT_EQ(address.Col, 5);

  // Relative parts need a cell to be relative to.
  TRangeTextResult range;
  EXPECT_FALSE(TryParseRangeTextEx(nullptr, u"C:r", -1, range, TReferenceStyle::R1C1, 0, 0));
  // Row 0 is refused even with a base cell to resolve against.
  EXPECT_FALSE(TryParseRangeTextEx(nullptr, u"R0:R1", -1, range, TReferenceStyle::R1C1, 3, 3));
  // Absolute parts ignore the base (3, 3).
  ASSERT_TRUE(TryParseRangeTextEx(nullptr, u"R2C3:R4C5", -1, range, TReferenceStyle::R1C1, 3, 3));
  EXPECT_EQ(range.Row1, 2);
  EXPECT_EQ(range.Col2, 5);
}

}  // namespace
}  // namespace dzv
