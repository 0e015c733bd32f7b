/*
 * Tests conversions between text and date-time values, and between date-time values and
 * spreadsheet serial numbers. Two helpers build format settings from a short date pattern and
 * parse text through TryTextToDateTime, so each case names one pattern and one style mask. The
 * text tests cover day and month order, lenient forms, a time alone, the raising variants and
 * strict ISO 8601. The serial tests check both serial systems against fixed tables, against
 * openpyxl run as a Python script, and for 100 ns file-time ticks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "engine/core/DateSerials.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/TestHelpers.h"

namespace dzv {
namespace {

using plat::EncodeDate;
using plat::EncodeDateTime;
using plat::EncodeTime;

// Only the short date pattern is set; the other fields stay as constructed, so the pattern alone
// decides whether the day or the month comes first.
TDudoZovFormatSettings Settings(const char16_t* shortDate) {
  plat::TFormatSettings s;
  s.ShortDateFormat = shortDate;
  return TDudoZovFormatSettings(u"xx", s);
}

// When parsing fails this records a test failure showing the text in UTF-8, but it still returns
// v. The default style DtsNoCurrentDateDefault puts a time alone on day zero rather than today.
double Parse(const char16_t* text, const TDudoZovFormatSettings& s, int32_t styles = DtsNoCurrentDateDefault) {
  plat::TDateTime v = 0;
  EXPECT_TRUE(TryTextToDateTime(text, s, styles, v)) << plat::ToUtf8(text);
  return v;
}

TEST(DateTimeText, DayAndMonthOrderFollowTheSettings) {
  const auto dmy = Settings(u"d/M/yyyy");
  const auto mdy = Settings(u"M/d/yyyy");
  // The same text changes meaning with the pattern: d/M reads 3 as the day and 4 as the month, M/d
  // the other way round. The dashed year-first form below ignores the pattern.
  EXPECT_EQ(Parse(u"3/4/2019", dmy), EncodeDate(2019, 4, 3));
  EXPECT_EQ(Parse(u"3/4/2019", mdy), EncodeDate(2019, 3, 4));
  EXPECT_EQ(Parse(u"2019-04-03", dmy), EncodeDate(2019, 4, 3));
  EXPECT_EQ(Parse(u"29/2/2020", dmy), EncodeDate(2020, 2, 29));
  plat::TDateTime v = 0;
  // 2019 is not a leap year, so 29 February fails, and the failed parse leaves kInvalidDateTime in
  // v instead of the 0 it held.
  EXPECT_FALSE(TryTextToDateTime(u"29/2/2019", dmy, DtsNoCurrentDateDefault, v));
  EXPECT_EQ(v, kInvalidDateTime);
  // 13 is no valid month, so this fails whichever of the two numbers is taken as the month.
  EXPECT_FALSE(TryTextToDateTime(u"13/13/2019", mdy, DtsNoCurrentDateDefault, v));
}

TEST(DateTimeText, LenientForms) {
  const auto mdy = Settings(u"M/d/yyyy");
  const auto dmy = Settings(u"d/M/yyyy");
  const struct {
    const char16_t* text;
    const TDudoZovFormatSettings* s;
    double expected;
  } cases[] = {
      {u"3 April 2019", &dmy, EncodeDate(2019, 4, 3)},
      {u"April 3, 2019", &mdy, EncodeDate(2019, 4, 3)},
      {u"Wednesday, April 3, 2019", &mdy, EncodeDate(2019, 4, 3)},
      {u"3-Apr-19", &dmy, EncodeDate(2019, 4, 3)},
      {u"3/4/29", &dmy, EncodeDate(2029, 4, 3)},
      {u"3/4/30", &dmy, EncodeDate(1930, 4, 3)},
      {u"4/3/2019 10:20:30", &mdy, EncodeDateTime(2019, 4, 3, 10, 20, 30, 0)},
      {u"4/3/2019 10:20 PM", &mdy, EncodeDateTime(2019, 4, 3, 22, 20, 0, 0)},
      {u"10:20:30.25", &mdy, EncodeTime(10, 20, 30, 250)},
      {u"12:05 AM", &mdy, EncodeTime(0, 5, 0, 0)},
      {u"2019\u5E744\u67083\u65E5", &mdy, EncodeDate(2019, 4, 3)},
      {u"2019-04-03 10:20:30", &mdy, EncodeDateTime(2019, 4, 3, 10, 20, 30, 0)},
      {u"2019-04-03T10:20:30", &mdy, EncodeDateTime(2019, 4, 3, 10, 20, 30, 0)},
      {u"2019/4/3T10:20", &dmy, EncodeDateTime(2019, 4, 3, 10, 20, 0, 0)},
      {u"2019-04-03T", &mdy, EncodeDate(2019, 4, 3)},
  };
  // Times are fractions of a day, so results are compared with a tolerance. Two-digit years split
  // at 30 here: 29 reads as 2029 and 30 as 1930.
  for (const auto& c : cases) EXPECT_NEAR(Parse(c.text, *c.s), c.expected, 1e-9) << plat::ToUtf8(c.text);
  plat::TDateTime v = 0;
  EXPECT_FALSE(TryTextToDateTime(u"Tuesday, April 3, 2019", mdy, DtsNoCurrentDateDefault, v));  // wrong weekday
  EXPECT_FALSE(TryTextToDateTime(u"hello", mdy, DtsNoCurrentDateDefault, v));
  // 25 is past the last hour, so a time on its own can fail too.
  EXPECT_FALSE(TryTextToDateTime(u"25:10", mdy, DtsNoCurrentDateDefault, v));
}

TEST(DateTimeText, TimeAloneTakesDayZeroOrToday) {
  const auto mdy = Settings(u"M/d/yyyy");
  // With the default style, 10:20 is 620 of 1440 minutes, about 0.4306, on day zero. Styles 0 adds
  // the truncated current date instead.
  EXPECT_NEAR(Parse(u"10:20", mdy), (10 * 60 + 20) / 1440.0, 1e-12);
  const double today = std::trunc(plat::Date());
  EXPECT_NEAR(Parse(u"10:20", mdy, 0), today + (10 * 60 + 20) / 1440.0, 1e-9);
}

TEST(DateTimeText, RaisingForms) {
  try {
    TextToDateTime(u"not a date", Settings(u"M/d/yyyy"), DtsNoCurrentDateDefault);
    FAIL();
  } catch (const plat::EConvertError& e) {
    // The generic message when the text can't be read as a date.
    EXPECT_STREQ(e.what(), "String was not recognized as a valid DateTime.");
  }
  try {
    // A pattern without d and M leaves their order undefined, and that case raises its own message
    // naming the pattern.
    TextToDateTime(u"not a date", Settings(u"yyyy"), DtsNoCurrentDateDefault);
    FAIL();
  } catch (const plat::EConvertError& e) {
    EXPECT_STREQ(e.what(), "Order of month and date is not defined by yyyy");
  }
  EXPECT_EQ(StrToDateTimeCulture(u"04/03/2019", 0), EncodeDate(2019, 4, 3));  // invariant: month first
}

TEST(DateTimeText, Iso8601) {
  // The trailing Z adds no offset, and a date alone gives midnight.
  EXPECT_EQ(ParseIso8601(u"2019-04-03T10:20:30Z"), EncodeDateTime(2019, 4, 3, 10, 20, 30, 0));
  EXPECT_EQ(ParseIso8601(u"2019-04-03"), EncodeDate(2019, 4, 3));
  EXPECT_NEAR(ParseIso8601(u"2019-04-03T10:20:30.125Z"), EncodeDateTime(2019, 4, 3, 10, 20, 30, 125), 1e-10);
  // Only whole milliseconds are kept: seven fraction digits still give 123 ms within the 1e-10 day
  // tolerance.
  EXPECT_NEAR(ParseIso8601(u"2019-04-03T10:20:30.1234567Z"), EncodeDateTime(2019, 4, 3, 10, 20, 30, 123), 1e-10);
  EXPECT_EQ(ParseIso8601(u"2019-04-03T10:20"), EncodeDateTime(2019, 4, 3, 10, 20, 0, 0));
  // Offsets are applied: the result is universal time.
  EXPECT_NEAR(ParseIso8601(u"2019-04-03T10:20:30+02:00"), EncodeDateTime(2019, 4, 3, 8, 20, 30, 0), 1e-10);
  // 23:30 at minus 1:30 is 25:00 in universal time, which rolls over to 01:00 the next day.
  EXPECT_NEAR(ParseIso8601(u"2019-04-03T23:30:00-01:30"), EncodeDateTime(2019, 4, 4, 1, 0, 0, 0), 1e-10);
  try {
    ParseIso8601(u"03/04/2019");
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), u"Can't parse the ISO8601 Date \"03/04/2019\"");
  }
  EXPECT_THROW(ParseIso8601(u"2019-4-3"), plat::Exception);  // strict: two-digit fields
  // Writing goes the other way, with zero-padded fields and a Z suffix.
  EXPECT_EQ(DateTimeToIsoText(EncodeDateTime(2019, 4, 3, 10, 20, 30, 0)), u"2019-04-03T10:20:30Z");
}

TEST(DateTimeText, ShortTexts) {
  const auto dmy = Settings(u"dd/MM/yyyy");
  // dd and MM pad single digits, so day 3 and month 4 become 03/04.
  EXPECT_EQ(DateToShortText(dmy, EncodeDate(2019, 4, 3)), u"03/04/2019");
  EXPECT_EQ(TimeToShortText(GetInvariantFormatSettings(), EncodeTime(9, 5, 0, 0)), u"09:05");
}

TEST(DateSerials, TheTwoSystems) {
  // Pairs of date value and 1900 serial. Below 60 the serial is one less than the date value, from
  // 60 on the two match, and values under 1 (times alone) pass through unchanged.
  const std::pair<double, double> toSerial1900[] = {{2, 1}, {59, 58}, {60, 60}, {61, 61}, {0.5, 0.5}, {45000.25, 45000.25}};
  for (auto [dt, serial] : toSerial1900) EXPECT_EQ(DateTimeToSerial(false, dt), serial) << dt;
  // Going back, serials 59 and 60 both map to date value 60, so the mapping is not one-to-one at
  // that point.
  const std::pair<double, double> fromSerial1900[] = {{1, 2}, {59, 60}, {60, 60}, {61, 61}};
  for (auto [serial, dt] : fromSerial1900) EXPECT_EQ(SerialToDateTime(false, serial), dt) << serial;
  // In the 1904 system serial 0 is date value 1462, which is 1 January 1904, so a serial is the
  // date value minus 1462.
  EXPECT_EQ(SerialToDateTime(true, 0), 1462);
  EXPECT_EQ(SerialToDateTime(true, 0), EncodeDate(1904, 1, 1));
  EXPECT_EQ(DateTimeToSerial(true, EncodeDate(1904, 1, 2)), 1);
  try {
    // A date value this large is refused with error code 5 and a message naming the Date
    // parameter. The Try variants below report failure by returning false instead.
    DateTimeToSerial(false, 2958467.0);
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_EQ(plat::ToUtf8(e.Message()).find("Invalid value for parameter \"Date\""), 0u);
  }
  double serial = 0;
  EXPECT_FALSE(TryDateTimeToSerial(false, serial, std::nan("")));
  plat::TDateTime v = 1;
  // With 1462 added, this serial lands beyond the refused range; the failed conversion resets v
  // from 1 to 0.
  EXPECT_FALSE(TrySerialToDateTime(true, v, 2958466.0));
  EXPECT_EQ(v, 0);
}

TEST(DateSerials, AgreeWithOpenpyxlFrom1900March) {
  // The fixed seed draws the same 200 date-times on every run. Days start at 61, where the table
  // above shows that serial and date value agree.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> day(61, 2958465);
  std::uniform_int_distribution<int> ms(0, 86399999);
  std::ostringstream script;
  std::vector<double> ours;
  // The script adds each day and millisecond count to 1899-12-30, so date value d names the same
  // moment on both sides. For each case it prints openpyxl's serial and the whole days it reads
  // back.
  script << "from datetime import datetime, timedelta\nfrom openpyxl.utils.datetime import to_excel, from_excel\n"
            "base = datetime(1899, 12, 30)\n";
  for (int i = 0; i < 200; ++i) {
    const int d = day(rng), t = ms(rng);
    const double dt = d + t / 86400000.0;
    ours.push_back(DateTimeToSerial(false, dt));
    script << "v = to_excel(base + timedelta(days=" << d << ", milliseconds=" << t << "))\n"
           << "back = from_excel(v)\n"
           << "print(repr(v), (back - base).days)\n";
  }
  const std::string path = dzvtest::WriteTempFile(script.str(), "py");
  // DVX_TEST_PYTHON is a string literal joined to the script path to form the command. The output
  // is read back in the order the cases were written.
  std::istringstream out(dzvtest::RunTool(DVX_TEST_PYTHON " " + path));
  std::remove(path.c_str());
  for (double mine : ours) {
    double theirs = 0;
    int backDays = 0;
    out >> theirs >> backDays;
    EXPECT_NEAR(mine, theirs, 1e-8);
    // Our conversion of openpyxl's serial, floored to whole days, must equal openpyxl's own day
    // count.
    EXPECT_EQ(static_cast<int>(std::floor(SerialToDateTime(false, theirs))), backDays);
  }
}

TEST(DateSerials, FileTimes) {
  // File times count 100 ns ticks from 1601-01-01, so tick 0 is that date.
  EXPECT_EQ(FileTimeToDateTime(0), EncodeDate(1601, 1, 1));
  // 2019-04-03 10:20:30 as 100 ns ticks since 1601 (computed with Python's datetime).
  const int64_t ticks = 131987604300000000;
  EXPECT_NEAR(FileTimeToDateTime(ticks), EncodeDateTime(2019, 4, 3, 10, 20, 30, 0), 1e-10);
  EXPECT_EQ(DateTimeToFileTime(EncodeDateTime(2019, 4, 3, 10, 20, 30, 0)), ticks);
  // Before 1899-12-30 the time still counts forward.
  const plat::TDateTime old = EncodeDateTime(1700, 6, 1, 18, 0, 0, 0);
  // A date long before 1899-12-30 must survive the round trip through ticks to within 1e-9 of a
  // day.
  EXPECT_NEAR(FileTimeToDateTime(DateTimeToFileTime(old)), old, 1e-9);
}

}  // namespace
}  // namespace dzv
