// The date and time functions against Python's datetime in both date systems
// (tests/data/formulas/make_dates.py), and the cases they are known by.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"
#include "engine/functions/DateTimeFunctions.h"

namespace dzvtest {
namespace {
namespace date_time_functions_test {

using dzv::TFormulaValue;

// Results are shown as text with 17 significant digits, so the tables can state doubles exactly.
std::string Shown(const TFormulaValue& v) { return ResultText(v, 17); }

class DateTimeFunctions : public ::testing::Test {
 protected:
  // The clock is set through a free function rather than the book, so it is reset after each test
  // to keep an injected clock out of later ones.
  void TearDown() override { dzv::SetDateTimeClock(nullptr); }
  // Formulas are evaluated as if they sat in cell Z100; array selects array-formula evaluation.
  TFormulaValue Eval(const std::string& formula, bool array = false) { return book.Eval(formula, "Z100", array); }
  // When the result is not a number, this records a failure and returns NaN, so the caller's
  // comparison fails too.
  double Number(const std::string& formula) {
    const TFormulaValue v = Eval(formula);
    EXPECT_TRUE(v.IsNumber()) << formula << " gave " << Shown(v);
    return v.IsNumber() ? v.GetAsNumber() : NAN;
  }
  std::string Text(const std::string& formula) { return Shown(Eval(formula)); }
  TCalcTestWorkbook book;
};

// Each row holds a formula and its expected text in the 1900 and 1904 systems. An empty
// expectation skips that system, errors are compared as text, and numbers must agree within 1e-9.
TEST_F(DateTimeFunctions, EqualPythonDatetimeInBothDateSystems) {
  const auto rows = ReadFixtureCsv("dates.csv");
  ASSERT_GT(rows.size(), 1000u);
  int compared = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    for (int system = 0; system < 2; ++system) {
      const std::string& expected = row[static_cast<size_t>(1 + system)];
      if (expected.empty()) continue;
      book.Dates1904 = system == 1;
      const TFormulaValue v = Eval(row[0]);
      if (expected[0] == '#') {
        EXPECT_EQ(Shown(v), expected) << row[0] << (system ? " (1904)" : " (1900)");
      } else {
        ASSERT_TRUE(v.IsNumber()) << row[0] << (system ? " (1904)" : " (1900)") << " gave " << Shown(v);
        EXPECT_NEAR(v.GetAsNumber(), std::stod(expected), 1e-9) << row[0] << (system ? " (1904)" : " (1900)");
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 1900);
}

TEST_F(DateTimeFunctions, DateAndTimeCarriesAndLimits) {
  // Months and days carry over. Month 14 of 2008 is February 2009 (39846), month -3 is September
  // 2007, and day -1 of January 2008 is 30 December 2007 (39446); a year of 108 reads as 2008. 31
  // December 9999 (2958465) is the last serial, and one day more gives #N/A. TIME wraps whole
  // days, so 25 hours leaves 1/24 and 86400 seconds leaves 0.
  const std::map<std::string, std::string> cases = {
      {"DATE(2008,14,2)", "39846"},  {"DATE(2008,-3,2)", "39327"},   {"DATE(2008,1,-1)", "39446"},
      {"DATE(108,1,1)", "39448"},    {"DATE(-1,1,1)", "#NUM!"},      {"DATE(2008,1,\"x\")", "#VALUE!"},
      {"DATE(1E10,1,1)", "#NUM!"},   {"DATE(9999,12,31)", "2958465"}, {"DATE(9999,12,32)", "#N/A"},
      {"TIME(0,59,60)", "0.041666666666666664"}, {"TIME(25,0,0)", "0.041666666666666664"},
      {"TIME(0,0,86400)", "0"},      {"TIME(-1,0,0)", "#NUM!"},      {"TIME(3E9,0,0)", "#NUM!"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Text(formula), expected) << formula;
  // In the 1904 system, 1 January 1904 is serial 0.
  book.Dates1904 = true;
  EXPECT_EQ(Number("DATE(1904,1,1)"), 0);
}

TEST_F(DateTimeFunctions, NowAndTodayReadTheInjectedClockInTheWorkbooksDateSystem) {
  // The injected clock returns this value. NOW reads it as 45366.75 in the 1900 system, and TODAY
  // drops the fraction.
  const double noon = static_cast<double>(plat::DaysFromCivil(2024, 3, 15)) + 0.75;
  dzv::SetDateTimeClock([=] { return noon; });
  const double now1900 = Number("NOW()");
  EXPECT_DOUBLE_EQ(now1900, 45366.75);
  EXPECT_EQ(Number("TODAY()"), 45366);
  book.Dates1904 = true;
  // The same instant is 1462 serials lower in the 1904 system.
  EXPECT_DOUBLE_EQ(Number("NOW()"), now1900 - 1462);
  EXPECT_EQ(Number("TODAY()"), 45366 - 1462);
}

TEST_F(DateTimeFunctions, DateDifUnitsAndErrors) {
  // From 31 January to 1 March 2020 is one whole month with one day left over. From 15 January
  // 2019 to 14 March 2020 is 13 whole months, which is 1 beyond whole years. Units are read in
  // either case ("Y"). An end before the start or an unknown unit gives #NUM!, but an error
  // argument is returned first, and date texts are converted.
  const std::map<std::string, std::string> cases = {
      {"DATEDIF(DATE(2020,1,31),DATE(2020,3,1),\"md\")", "1"},
      {"DATEDIF(DATE(2020,1,31),DATE(2020,3,1),\"m\")", "1"},
      {"DATEDIF(DATE(2019,1,15),DATE(2020,3,14),\"ym\")", "1"},
      {"DATEDIF(DATE(2019,1,15),DATE(2021,1,14),\"Y\")", "1"},
      {"DATEDIF(DATE(2019,1,15),DATE(2021,1,15),\"y\")", "2"},
      {"DATEDIF(DATE(2020,2,29),DATE(2021,2,28),\"yd\")", "365"},
      {"DATEDIF(DATE(2020,3,1),DATE(2020,1,31),\"d\")", "#NUM!"},
      {"DATEDIF(DATE(2020,1,1),DATE(2020,3,1),\"w\")", "#NUM!"},
      {"DATEDIF(1/0,DATE(2020,3,1),\"w\")", "#DIV/0!"},
      {"DATEDIF(\"2020-01-01\",\"2020-02-01\",\"d\")", "31"},
      {"DATEDIF(1,2,NA())", "#N/A"},
      // The day before 30 April counted from 31 January: February has no day 30.
      {"DATEDIF(DATE(2020,1,31),DATE(2020,4,30),\"md\")", "#NUM!"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Text(formula), expected) << formula;
}

TEST_F(DateTimeFunctions, DateDifOverArraysInArrayFormulas) {
  // The 2 x 2 ends pair with the column of units {"d";"m"}. Row 0 counts days: 60 to 1 March in
  // leap 2020, and 366 to 2021. Row 1 counts months: #VALUE! for "x", and 0 for a single day.
  const TFormulaValue v =
      Eval("DATEDIF(DATE(2020,1,1),{\"2020-03-01\",\"2021-01-01\";\"x\",\"2020-01-02\"},{\"d\";\"m\"})", true);
  ASSERT_TRUE(v.IsArray()) << Shown(v);
  ASSERT_EQ(v.ArrayLength(0), 2);
  ASSERT_EQ(v.ArrayLength(1), 2);
  EXPECT_EQ(v.GetElement(0, 0).Number, 60);
  EXPECT_EQ(v.GetElement(0, 1).Number, 366);
  EXPECT_TRUE(v.GetElement(1, 0).IsError());
  EXPECT_EQ(v.GetElement(1, 0).GetAsError(), dzv::ErrValue);
  EXPECT_EQ(v.GetElement(1, 1).Number, 0);
  // Outside an array formula the first elements decide.
  EXPECT_EQ(Text("DATEDIF(DATE(2020,1,1),{\"2020-03-01\",\"2021-01-01\"},\"d\")"), "60");
}

TEST_F(DateTimeFunctions, Days360BothMethods) {
  // In the default method, 28 February 2019 is the month's last day and counts as day 30, giving
  // 30; the TRUE method keeps day 28 and gives 32. In 2020 only 29 February is the last day, so 28
  // February gives 33.
  EXPECT_EQ(Text("DAYS360(DATE(2019,2,28),DATE(2019,3,31))"), "30");
  EXPECT_EQ(Text("DAYS360(DATE(2019,2,28),DATE(2019,3,31),TRUE)"), "32");
  EXPECT_EQ(Text("DAYS360(DATE(2020,2,29),DATE(2020,3,31),FALSE)"), "30");
  EXPECT_EQ(Text("DAYS360(DATE(2020,2,28),DATE(2020,3,31),FALSE)"), "33");
  EXPECT_EQ(Text("DAYS360(DATE(2020,1,1),DATE(2020,3,1),\"x\")"), "#VALUE!");
  // With errors in both the start and the method, the method's #N/A is returned.
  EXPECT_EQ(Text("DAYS360(1/0,DATE(2020,3,1),NA())"), "#N/A");
  EXPECT_EQ(Text("DAYS360(\"x\",DATE(2020,3,1))"), "#VALUE!");
  // Every path leaves the list before the call: the sum sees both values.
  EXPECT_EQ(Text("1+DAYS360(\"x\",DATE(2020,3,1),NA())"), "#N/A");
  // From 1 January to 1 February is 30 days in the 360-day year.
  EXPECT_EQ(Text("100+DAYS360(DATE(2020,1,1),DATE(2020,2,1))"), "130");
}

TEST_F(DateTimeFunctions, WeekdayTypesTextsAndDays) {
  // 14 July 2024 is a Sunday: 1 with type 1, 7 with type 2 and 6 with type 3. DATEVALUE drops the
  // 18:00 that TIMEVALUE returns as 0.75. DAYS takes whole parts (10 - 2 = 8). YEAR past the last
  // serial, 2958465, gives #N/A.
  const std::map<std::string, std::string> cases = {
      {"WEEKDAY(DATE(2024,7,14))", "1"},       {"WEEKDAY(DATE(2024,7,14),2)", "7"},
      {"WEEKDAY(DATE(2024,7,14),3)", "6"},     {"WEEKDAY(DATE(2024,7,14),2.5)", "7"},
      {"WEEKDAY(DATE(2024,7,14),3.5)", "#NUM!"},   {"WEEKDAY(DATE(2024,7,14),11)", "#NUM!"},
      {"WEEKDAY(DATE(2024,7,14),0)", "#NUM!"},
      {"WEEKDAY(DATE(2024,7,14),1.5)", "7"},   {"DATEVALUE(\"abc\")", "#VALUE!"},
      {"DATEVALUE(\"2020-03-15 18:00\")", "43905"},
      {"TIMEVALUE(\"2020-03-15 18:00\")", "0.75"},
      {"DAYS(10,-1)", "#NUM!"},                {"DAYS(10.9,2.1)", "8"},
      {"ISOWEEKNUM(-1)", "#NUM!"},             {"DAY(\"x\")", "#VALUE!"},
      {"HOUR(0.75)", "18"},                    {"MINUTE(TIME(1,2,3))", "2"},
      {"SECOND(TIME(1,2,3))", "3"},            {"YEAR(3E6)", "#N/A"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Text(formula), expected) << formula;
  // In an array formula, MONTH maps each element: 45000 falls in March and 45100 in June.
  const TFormulaValue months = Eval("MONTH({45000,45100})", true);
  ASSERT_TRUE(months.IsArray());
  EXPECT_EQ(months.GetElement(0, 0).Number, 3);
  EXPECT_EQ(months.GetElement(0, 1).Number, 6);
}

}  // namespace date_time_functions_test
}  // namespace
}  // namespace dzvtest
