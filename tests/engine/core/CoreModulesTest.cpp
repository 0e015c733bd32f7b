/*
 * Checks three things: which list of date patterns the engine picks from the order of day, month
 * and year in a locale's short date format; that text dates are read in that order; and that the
 * core engine modules are already running during tests. WithShortDate builds format settings in
 * which only the short date format differs from the defaults. Each expected list is written out in
 * full, so the test fails if any pattern or its position changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/DateSerials.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/EngineModule.h"
#include "engine/core/StringComparers.h"

namespace dzv {
namespace {

using Patterns = std::vector<plat::UString>;

// Only ShortDateFormat is set; every other platform setting keeps its default.
TDudoZovFormatSettings WithShortDate(const char16_t* shortDate) {
  plat::TFormatSettings s;
  s.ShortDateFormat = shortDate;
  return TDudoZovFormatSettings(u"xx", s);
}

// Lists A to D share their first three patterns and differ in how day, month and month name are
// ordered in the rest. E has no month-name patterns and adds forms without the T suffix and with
// dashes.
const Patterns kListA = {u"yyyy/M/dT",   u"M/yyyy/dT",   u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/d/MMMM",
                         u"yyyy/MMM/d",  u"d/MMMM/yyyy", u"MMM/d/yyyy", u"d/yyyy/MMMM", u"MMM/yyyy/d",
                         u"yy/d/M"};
const Patterns kListB = {u"yyyy/M/dT",   u"M/yyyy/dT",   u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/MMMM/d",
                         u"yyyy/d/MMM",  u"MMMM/d/yyyy", u"d/MMM/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM",
                         u"yy/MMMM/d",   u"yy/d/MMM",    u"MMM/yy/d"};
const Patterns kListC = {u"yyyy/M/dT",  u"M/yyyy/dT",   u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/MMMM/d",
                         u"yyyy/d/MMM", u"d/MMMM/yyyy", u"MMM/d/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM",
                         u"d/MMMM/yy",  u"yy/MMM/d",    u"d/yy/MMM",   u"yy/d/MMM",    u"MMM/d/yy",
                         u"MMM/yy/d"};
const Patterns kListD = {u"yyyy/M/dT",   u"M/yyyy/dT",  u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/MMMM/d",
                         u"yyyy/d/MMM",  u"MMMM/d/yyyy", u"d/MMM/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM",
                         u"MMMM/d/yy",   u"MMM/yy/d",   u"d/MMM/yy",   u"yy/MMM/d",    u"d/yy/MMM",
                         u"yy/d/MMM"};
const Patterns kListE = {u"yyyy/M/dT", u"yyyy/M/d", u"M/yyyy/dT", u"M/yyyy/d", u"yyyy'\u5E74'M'\u6708'd'\u65E5'",
                         u"yyyy'-'M'-'dT", u"yyyy'-'M'-'d"};

TEST(DatePatterns, TheOrderOfDayMonthAndYearPicksTheListTriedFirst) {
  struct Case {
    const char16_t* shortDate;
    const Patterns* list;
    const char* name;
  };
  const Case cases[] = {
      {u"dd/MM/yyyy", &kListC, "day-month-year: C"}, {u"d.M.yy", &kListC, "day-month-year: C"},
      {u"yyyy-MM-dd", &kListB, "year-month-day: B"}, {u"yyyy/dd/MM", &kListA, "year-day-month: A"},
      {u"M/d/yyyy", &kListD, "month-day-year: D"},   {u"m/d/yy", &kListD, "lower-case month: D"},
      {u"MM/yyyy", &kListE, "no day: E"},            {u"dd/yyyy/MM", &kListE, "day-year-month: E"},
  };
  // Short formats with no day, or in day-year-month order, fall back to E, while a lower-case m is
  // still taken as the month.
  for (const Case& c : cases) EXPECT_EQ(DateFormatsFor(WithShortDate(c.shortDate)), *c.list) << c.name;
}

TEST(DatePatterns, ADayMonthYearLocaleReadsTheDayFirst) {
  const auto dmy = WithShortDate(u"dd/MM/yyyy");
  const auto ymd = WithShortDate(u"yyyy-MM-dd");
  // A day-month-year locale reads "3/4/2021" as 3 April 2021, and the year-first locale reads
  // "2021/4/3" as the same date.
  EXPECT_EQ(TextToDateTime(u"3/4/2021", dmy, DtsNoCurrentDateDefault), plat::EncodeDate(2021, 4, 3));
  EXPECT_EQ(TextToDateTime(u"3 May 2021", dmy, DtsNoCurrentDateDefault), plat::EncodeDate(2021, 5, 3));
  EXPECT_EQ(TextToDateTime(u"2021/4/3", ymd, DtsNoCurrentDateDefault), plat::EncodeDate(2021, 4, 3));
}

// The core modules must already be started when tests run. The nested Start and Stop pair keeps
// the same ordinal comparer object, which shows it neither rebuilt nor tore down the shared state.
// The first module in the list is the string comparers.
TEST(CoreModules, TheCoreTestsRunWithTheCoreStartedAndNestedStartsBuildNothing) {
  for (const TEngineModule* module : CoreEngineModules()) EXPECT_TRUE(module->Started()) << module->Name();
  const auto* comparer = GetOrdinalComparer().get();
  StartEngineModules(CoreEngineModules());
  StopEngineModules(CoreEngineModules());
  EXPECT_EQ(GetOrdinalComparer().get(), comparer);
  EXPECT_EQ(std::string(CoreEngineModules()[0]->Name()), "string comparers");
}

}  // namespace
}  // namespace dzv
