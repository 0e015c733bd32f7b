/*
 * Tests the date helpers, which count days as doubles from 1899-12-30 and hold the time of day in
 * the fraction. It covers encoding and decoding against fixed serials cross-checked with Python,
 * rejection of impossible dates, millisecond rounding and weekday numbers. It also covers
 * FormatDateTime patterns and TryStrToDate under several short date settings.
 */
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "platform/rtl/Exception.h"

using namespace plat;

namespace {
// Days since 1899-12-30 as Python's datetime computes them.
int64_t PythonSerial(int y, int m, int d) {
  // Runs the interpreter named by DVX_TEST_PYTHON through popen and reads one integer; INT64_MIN
  // means it could not start or printed no number, which then fails the comparison in the test.
  char cmd[200];
  std::snprintf(cmd, sizeof cmd,
                DVX_TEST_PYTHON " -c 'import datetime as d; print((d.date(%d,%d,%d)-d.date(1899,12,30)).days)'", y, m, d);
  // Using pclose as the deleter closes the pipe and waits for the process on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd, "r"), pclose);
  if (!p) return INT64_MIN;
  long long v = INT64_MIN;
  if (std::fscanf(p.get(), "%lld", &v) != 1) return INT64_MIN;
  return v;
}
}  // namespace

// Each case checks that EncodeDate gives the serial, that Python agrees, and that DecodeDate
// returns the date. 1900-03-01 is 2 days into 1900 plus 31 and 28 more, which gives 61, so 1900
// has no February 29.
TEST(DateTime, SerialsAgreeWithPython) {
  struct Case {
    int y, m, d;
    double serial;
  } cases[] = {{1899, 12, 30, 0}, {1900, 3, 1, 61}, {2024, 2, 29, 45351}, {1899, 12, 29, -1},
               {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1970, 1, 1, 25569}, {2000, 2, 29, 36585}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    EXPECT_EQ(PythonSerial(c.y, c.m, c.d), static_cast<int64_t>(c.serial));
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

// Serial -1.25 is day -1 (1899-12-29) with a quarter day, 06:00: below zero the fraction adds to
// the magnitude, so 06:00 turns -1 into -1.25, not -0.75.
TEST(DateTime, NegativeSerialsCountBackWithTheTimeAdded) {
  TDecodedDateTime d = DecodeDateTime(-1.25);
  EXPECT_EQ(d.Year, 1899);
  EXPECT_EQ(d.Month, 12);
  EXPECT_EQ(d.Day, 29);
  EXPECT_EQ(d.Hour, 6);
  EXPECT_EQ(d.Minute, 0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 29, 18, 0, 0, 0), 45351.75);
}

TEST(DateTime, InvalidDatesAreRejected) {
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  // 1900 is divisible by 100 but not 400, so it is no leap year, while 2000 is divisible by 400
  // and is one.
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
}

TEST(DateTime, DecodeRoundsToTheMillisecond) {
  // 23:59:59.999 is just short of the next day; decoding rounds to the millisecond, so it must
  // neither come back as 1000 ms nor roll over into the next second.
  TDateTime t = EncodeDateTime(2019, 4, 3, 23, 59, 59, 999);
  TDecodedDateTime d = DecodeDateTime(t);
  EXPECT_EQ(d.Hour, 23);
  EXPECT_EQ(d.Second, 59);
  EXPECT_EQ(d.MilliSecond, 999);
  // DayOfWeek numbers Sunday as 1 and Saturday as 7.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5);  // Thursday
  EXPECT_EQ(DayOfWeek(0), 7);                        // 1899-12-30 was a Saturday
}

// dddd and mmmm give full names; am/pm and a/p switch to a 12-hour clock and keep their letter
// case; quoted text is copied as it stands; c joins the short date with the time.
TEST(FormatDateTime, Patterns) {
  TDateTime t = EncodeDateTime(2024, 2, 9, 14, 5, 7, 42);
  struct Case {
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {u"yyyy-mm-dd", u"2024-02-09"},
      {u"d/m/yy", u"9/2/24"},
      {u"hh:nn:ss", u"14:05:07"},
      {u"hh:mm", u"14:05"},                // m after an hour is minutes
      {u"h:nn am/pm", u"2:05 pm"},
      {u"h:nn AM/PM", u"2:05 PM"},
      {u"h a/p", u"2 p"},
      {u"hh:nn ampm", u"02:05 PM"},
      {u"ddd dddd", u"Fri Friday"},
      {u"mmm mmmm", u"Feb February"},
      {u"zzz", u"042"},
      {u"'yyyy' \"dd\" yyyy", u"yyyy dd 2024"},
      {u"c", u"2/9/2024 2:05:07 PM"},
      {u"ddddd", u"2/9/2024"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, t), c.expected) << ToUtf8(c.format);

  // Only the separator changes: each / in the pattern stands for DateSeparator, so it prints as a
  // dot.
  TFormatSettings german = TFormatSettings::Invariant();
  german.DateSeparator = u'.';
  EXPECT_EQ(FormatDateTime(u"dd/mm/yyyy", t, german), u"09.02.2024");
  // 00:30 on a 12-hour clock shows hour 12.
  EXPECT_EQ(FormatDateTime(u"h:nn am/pm", EncodeTime(0, 30, 0, 0)), u"12:30 am");
}

// Fields are read in the order ShortDateFormat gives and split only on DateSeparator. A missing
// year takes the current one, and spaces and one trailing separator are allowed. A time, a month
// name, a foreign separator or an extra character fails, leaving v at 0.
TEST(DateTime, DateOnlyReadingFollowsTheShortDatePattern) {
  TFormatSettings us;  // M/d/yyyy with "/"
  TFormatSettings dotted;
  dotted.DateSeparator = u'.';
  dotted.ShortDateFormat = u"d.M.yyyy";
  TFormatSettings iso;
  iso.DateSeparator = u'-';
  iso.ShortDateFormat = u"yyyy-MM-dd";
  int currentYear = 0, m = 0, d = 0;
  // The current year comes from Date(), so the cases without a year stay correct in any year.
  DecodeDate(Date(), currentYear, m, d);
  const double march15 = EncodeDate(2024, 3, 15);
  struct Case {
    const char16_t* text;
    const TFormatSettings* settings;
    double expected;  // -1: not a date
  } cases[] = {
      {u"3/15/2024", &us, march15},
      {u" 3 / 15 / 2024 ", &us, march15},
      {u"3/15/2024/", &us, march15},  // a trailing separator
      {u"03/15/24", &us, march15},    // two-digit years near the current one
      {u"3/15", &us, EncodeDate(currentYear, 3, 15)},
      {u"15.3.2024", &dotted, march15},
      {u"15.3", &dotted, EncodeDate(currentYear, 3, 15)},
      {u"2024-3-15", &iso, march15},
      {u"3/15", &iso, -1},          // the settings' separator only
      {u"2/30/2024", &us, -1},      // no such day
      {u"3/15/2024 10:00", &us, -1},  // dates only
      {u"Mar 15, 2024", &us, -1},
      {u"3-15-2024", &us, -1},
      {u"12345/1/1", &us, -1},
      {u"3/15/2024x", &us, -1},
      {u"3/", &us, -1},
      {u"/3/15", &us, -1},
      {u"", &us, -1},
  };
  for (const Case& c : cases) {
    TDateTime v = 99;
    const bool ok = TryStrToDate(c.text, v, *c.settings);
    EXPECT_EQ(ok, c.expected >= 0) << ToUtf8(c.text);
    EXPECT_EQ(v, c.expected >= 0 ? c.expected : 0) << ToUtf8(c.text);
  }
}
