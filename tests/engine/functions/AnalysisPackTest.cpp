// The analysis functions called from formulas of a workbook: the edge cases
// of each family, the argument conventions, references and ranges as
// arguments, and the random draws of RANDBETWEEN.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "engine/api/UserDefinedFunction.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/functions/AnalysisPackSupport.h"
#include "engine/functions/MathFunctions.h"

namespace dzvtest {
namespace {

// One row of a case table, checked by CheckCases against a single book so that both sides see the
// same settings.
struct TCase {
  // The formula without its "="; TAnalysisBook::Value adds it before evaluating.
  const char* Formula;
  // A result text, or "=" and a formula whose result it must equal.
  const char* Expected;
};

// Checks each row in turn. An expected text that starts with "=" is itself evaluated in the same
// book, and both results go through ResultOf. The comparison is then between 15-digit texts, not
// exact doubles, and a DATE expectation compares serials in whatever date system the book uses.
void CheckCases(TAnalysisBook& book, std::initializer_list<TCase> cases) {
  for (const TCase& c : cases) {
    // c.Expected + 1 skips the "=". Any other expected text is compared literally, so a text
    // result must be written with its quotes, as in "\"0101\"".
    const std::string expected = c.Expected[0] == '=' ? book.Text(c.Expected + 1) : c.Expected;
    // Streaming the formula names the failing row; EXPECT_EQ lets the remaining rows still run.
    EXPECT_EQ(book.Text(c.Formula), expected) << c.Formula;
  }
}

// The day counts agree with each other: from the previous coupon 2010-11-15 to 2011-01-25 is
// 15+31+25 = 71 days, and from there to the next coupon 2011-05-15 is 6+28+31+30+15 = 110, which
// sum to the 181 of COUPDAYS.
TEST(AnalysisPack, CouponSchedule) {
  TAnalysisBook book;
  // The rows show that frequency 2.9 acts as 2 while 3 is #NUM!, and that a basis of 5 or
  // settlement equal to maturity is #NUM!. A missing frequency gives #N/A, while a text or
  // negative date gives #VALUE!. A fifth argument passes its error through, but 7 leaves the
  // result unchanged.
  CheckCases(book, {
      {"COUPNCD(DATE(2011,1,25),DATE(2011,11,15),2,1)", "=DATE(2011,5,15)"},
      {"COUPPCD(DATE(2011,1,25),DATE(2011,11,15),2,1)", "=DATE(2010,11,15)"},
      {"COUPNUM(DATE(2011,1,25),DATE(2011,11,15),2,1)", "2"},
      {"COUPDAYS(DATE(2011,1,25),DATE(2011,11,15),2,1)", "181"},
      {"COUPDAYBS(DATE(2011,1,25),DATE(2011,11,15),2,1)", "71"},
      {"COUPDAYSNC(DATE(2011,1,25),DATE(2011,11,15),2,1)", "110"},
      {"COUPDAYS(DATE(2011,1,25),DATE(2011,11,15),4,3)", "91.25"},
      // A maturity on a month's last day keeps the coupons on month ends.
      {"COUPPCD(DATE(2010,9,15),DATE(2011,2,28),2)", "=DATE(2010,8,31)"},
      {"COUPNCD(DATE(2010,9,15),DATE(2011,2,28),2)", "=DATE(2011,2,28)"},
      {"COUPNCD(DATE(2010,9,15),DATE(2011,2,28),2.9)", "=DATE(2011,2,28)"},
      {"COUPNCD(DATE(2010,9,15),DATE(2011,2,28),3)", "#NUM!"},
      {"COUPNCD(DATE(2010,9,15),DATE(2011,2,28),2,5)", "#NUM!"},
      {"COUPNCD(DATE(2011,2,28),DATE(2011,2,28),2)", "#NUM!"},
      {"COUPNCD(DATE(2010,9,15),DATE(2011,2,28))", "#N/A"},
      {"COUPNCD(-1,DATE(2011,2,28),2)", "#VALUE!"},
      {"COUPNCD(\"x\",DATE(2011,2,28),2)", "#VALUE!"},
      {"COUPNCD(DATE(2010,9,15),DATE(2011,2,28),2,0,1/0)", "#DIV/0!"},
      {"COUPNCD(DATE(2010,9,15),DATE(2011,2,28),2,0,7)", "=DATE(2011,2,28)"},
  });
}

// Number yields -1e308 for any non-number, so an error result here fails EXPECT_NEAR by a wide
// margin instead of being compared as text.
TEST(AnalysisPack, DurationEdgesAndErrors) {
  TAnalysisBook book;
  // Known results: an 8% bond over ten years at a 9% yield.
  EXPECT_NEAR(book.Number("DURATION(DATE(2018,7,1),DATE(2048,1,1),0.08,0.09,2,1)"), 10.9191452, 1e-6);
  EXPECT_NEAR(book.Number("MDURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)"), 5.73566981, 1e-7);
  // Negative coupon or yield, a frequency of 3, settlement after maturity and basis 9 are all
  // #NUM!, while a missing frequency is #N/A.
  CheckCases(book, {
      {"DURATION(DATE(2008,1,1),DATE(2016,1,1),-0.08,0.09,2)", "#NUM!"},
      {"DURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,-0.09,2)", "#NUM!"},
      {"DURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,3)", "#NUM!"},
      {"DURATION(DATE(2016,1,1),DATE(2008,1,1),0.08,0.09,2)", "#NUM!"},
      {"DURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09)", "#N/A"},
      {"MDURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,9)", "#NUM!"},
  });
}

// Month arithmetic clamps to the month's end, so 2011-01-31 plus one month is 2011-02-28, and
// fractional months truncate. Past year 9999, EDATE gives #VALUE! but EOMONTH gives #NUM!. For
// basis 1 over several years, the divisor is the mean year length: 2011-06-01 to 2013-06-01 is 731
// days over (365+366+365)/3. Equal dates give 0 even with basis 9, while basis 5 on distinct dates
// is #NUM!.
TEST(AnalysisPack, EdateEomonthYearfracWeeknum) {
  TAnalysisBook book;
  // Under 30/360, 2012-01-01 to 2012-07-30 is 6*30 + 29 = 209 days, and swapping the dates gives
  // the same fraction. WEEKNUM type 21 puts 2012-01-01 in week 52.
  CheckCases(book, {
      {"EDATE(DATE(2011,1,31),1)", "=DATE(2011,2,28)"},
      {"EDATE(DATE(2011,1,31),1.9)", "=DATE(2011,2,28)"},
      {"EDATE(DATE(2011,1,31),-13)", "=DATE(2009,12,31)"},
      {"EDATE(DATE(9999,12,1),1)", "#VALUE!"},
      {"EDATE(DATE(2011,1,31))", "#VALUE!"},
      {"EOMONTH(DATE(2011,1,15),-1)", "=DATE(2010,12,31)"},
      {"EOMONTH(DATE(2012,1,15),1)", "=DATE(2012,2,29)"},
      {"EOMONTH(DATE(9999,12,1),1)", "#NUM!"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),1)", "=211/366"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30))", "=209/360"},
      {"YEARFRAC(DATE(2012,7,30),DATE(2012,1,1))", "=209/360"},
      {"YEARFRAC(DATE(2012,2,10),DATE(2013,1,5),1)", "=330/366"},
      {"YEARFRAC(DATE(2013,3,1),DATE(2014,2,15),1)", "=351/365"},
      {"YEARFRAC(DATE(2011,6,1),DATE(2013,6,1),1)", "=731/(1096/3)"},
      {"YEARFRAC(DATE(2011,6,1),DATE(2011,6,1),9)", "0"},
      {"YEARFRAC(DATE(2011,6,1),DATE(2012,6,1),5)", "#NUM!"},
      {"YEARFRAC(DATE(2011,6,1))", "#N/A"},
      {"YEARFRAC(DATE(2011,1,31),DATE(2011,3,31),4)", "=60/360"},
      {"YEARFRAC(DATE(2011,1,30),DATE(2011,3,31),0)", "=60/360"},
      {"YEARFRAC(DATE(2011,2,28),DATE(2011,3,31),0)", "=31/360"},
      {"WEEKNUM(DATE(2012,1,1))", "1"},
      {"WEEKNUM(DATE(2012,1,1),2)", "1"},
      {"WEEKNUM(DATE(2012,1,2),2)", "2"},
      {"WEEKNUM(DATE(2012,1,2),1)", "1"},
      {"WEEKNUM(DATE(2012,1,1),3)", "#NUM!"},
      {"WEEKNUM(DATE(2012,1,1),0)", "#NUM!"},
      {"WEEKNUM(DATE(2012,1,1),22)", "#NUM!"},
      {"WEEKNUM(DATE(2012,1,1),21)", "52"},
      {"WEEKNUM(DATE(2015,12,31),21)", "53"},
      {"WEEKNUM(DATE(2012,1,1),1,1)", "#VALUE!"},
  });
}

// 2024-06-03 (Monday) to 2024-06-14 (Friday) holds 10 weekdays. A holiday on a Saturday removes
// nothing, and a holiday listed twice counts once, giving 9.
TEST(AnalysisPack, WorkingDays) {
  // With weekend code 11, only the Sunday 06-09 is lost from the 12 days, leaving 11. An
  // all-weekend mask gives 0 for NETWORKDAYS.INTL but #VALUE! for WORKDAY.INTL. WORKDAY with 0
  // days returns a Saturday start unchanged. Weekend code 7 lets Friday 06-07 plus one reach
  // Sunday 06-09.
  TAnalysisBook book;
  // 2024-06-01 is a Saturday.
  CheckCases(book, {
      {"NETWORKDAYS(DATE(2024,6,1),DATE(2024,6,2))", "0"},
      {"NETWORKDAYS(DATE(2024,6,3),DATE(2024,6,14))", "10"},
      {"NETWORKDAYS(DATE(2024,6,14),DATE(2024,6,3))", "-10"},
      {"NETWORKDAYS(DATE(2024,6,3),DATE(2024,6,14),DATE(2024,6,8))", "10"},
      {"NETWORKDAYS(DATE(2024,6,3),DATE(2024,6,14),{45453,45453})", "9"},
      {"NETWORKDAYS(DATE(2024,6,3),DATE(2024,6,14),-1)", "#NUM!"},
      {"NETWORKDAYS(DATE(2024,6,3))", "#N/A"},
      {"NETWORKDAYS.INTL(DATE(2024,6,3),DATE(2024,6,14),\"1111111\")", "0"},
      {"NETWORKDAYS.INTL(DATE(2024,6,3),DATE(2024,6,14),\"111110\")", "#VALUE!"},
      {"NETWORKDAYS.INTL(DATE(2024,6,3),DATE(2024,6,14),\"0000002\")", "#VALUE!"},
      {"NETWORKDAYS.INTL(DATE(2024,6,3),DATE(2024,6,14),11)", "11"},
      {"NETWORKDAYS.INTL(DATE(2024,6,3),DATE(2024,6,14),8)", "#NUM!"},
      {"NETWORKDAYS.INTL(DATE(2024,6,3),DATE(2024,6,14),TRUE)", "#VALUE!"},
      {"NETWORKDAYS.INTL(DATE(2024,6,3),DATE(2024,6,14),,DATE(2024,6,4))", "9"},
      {"NETWORKDAYS.INTL(DATE(2024,6,3),DATE(2024,6,14),\"0000011\")", "10"},
      {"WORKDAY(DATE(2024,6,7),1)", "=DATE(2024,6,10)"},
      {"WORKDAY(DATE(2024,6,10),-1)", "=DATE(2024,6,7)"},
      {"WORKDAY(DATE(2024,6,8),0)", "=DATE(2024,6,8)"},
      {"WORKDAY(DATE(2024,6,7),1,DATE(2024,6,10))", "=DATE(2024,6,11)"},
      {"WORKDAY(DATE(2024,6,3),5)", "=DATE(2024,6,10)"},
      {"WORKDAY.INTL(DATE(2024,6,3),5,\"1111111\")", "#VALUE!"},
      {"WORKDAY.INTL(DATE(2024,6,7),1,7)", "=DATE(2024,6,9)"},
      {"WORKDAY(DATE(2024,6,7))", "#N/A"},
      {"WORKDAY(DATE(1900,1,3),-5)", "#NUM!"},
      {"WORKDAY(DATE(9999,12,30),5)", "#NUM!"},
      {"WORKDAY(DATE(2024,6,7),1E300)", "#NUM!"},
  });
}

// Binary, octal and hex texts are 10-digit two's complement, so "1111111111" is -1 and DEC2BIN
// covers -512..511. Places are truncated (10.5 acts as 10) and must lie in 1..10 and fit the
// digits. A negative number ignores places and always prints 10 digits. "FFFFFFFDFF" is -513,
// below the binary range, hence #NUM!.
TEST(AnalysisPack, BaseConversions) {
  TAnalysisBook book;
  CheckCases(book, {
      {"BIN2DEC(\"1111111111\")", "-1"},
      {"BIN2DEC(\"10000000000\")", "#NUM!"},
      {"BIN2DEC(\"102\")", "#NUM!"},
      {"BIN2DEC(\"1\",2)", "#VALUE!"},
      {"BIN2DEC(101)", "5"},
      {"BIN2DEC(\"\")", "0"},
      {"BIN2OCT(\"\")", "\"0\""},
      {"DEC2BIN(-1)", "\"1111111111\""},
      {"DEC2BIN(512)", "#NUM!"},
      {"DEC2BIN(-512)", "\"1000000000\""},
      {"DEC2BIN(511.9)", "\"111111111\""},
      {"DEC2BIN(5,4)", "\"0101\""},
      {"DEC2BIN(5,2)", "#NUM!"},
      {"DEC2BIN(5,0)", "#NUM!"},
      {"DEC2BIN(5,11)", "#NUM!"},
      {"DEC2BIN(5,10.5)", "\"0000000101\""},
      {"DEC2HEX(-1,3)", "\"FFFFFFFFFF\""},
      {"DEC2HEX(549755813887)", "\"7FFFFFFFFF\""},
      {"DEC2HEX(549755813888)", "#NUM!"},
      {"DEC2OCT(-536870912)", "\"4000000000\""},
      {"HEX2BIN(\"FFFFFFFFFF\")", "\"1111111111\""},
      {"HEX2BIN(\"200\")", "#NUM!"},
      {"HEX2BIN(\"FFFFFFFDFF\")", "#NUM!"},
      {"HEX2DEC(\"ff\")", "255"},
      {"HEX2OCT(\"FFE0000000\")", "\"4000000000\""},
      {"HEX2OCT(\"FFDFFFFFFF\")", "#NUM!"},
      {"OCT2HEX(\"7777777777\",2)", "\"FFFFFFFFFF\""},
      {"OCT2BIN(\"17\",8)", "\"00001111\""},
      {"DEC2BIN()", "#VALUE!"},
      {"DEC2BIN(1,2,3)", "#VALUE!"},
      {"DEC2BIN(1/0)", "#DIV/0!"},
      {"DELTA(5,5)", "1"},
      {"DELTA(0)", "1"},
      {"DELTA(1,2)", "0"},
      {"DELTA()", "#VALUE!"},
      {"GESTEP(-1)", "0"},
      {"GESTEP(5,5)", "1"},
      {"GESTEP(1,2,3)", "#VALUE!"},
  });
}

// GCD and QUOTIENT truncate toward zero (24.9 acts as 24, and -10/3 gives -3). MROUND needs
// matching signs and rounds 7.5 away from zero to 10. SERIESSUM(2,1,2,{1,2,3}) is 1*2^1 + 2*2^3 +
// 3*2^5 = 114. MULTINOMIAL fails once the argument total reaches 171, whose factorial exceeds a
// double.
TEST(AnalysisPack, IntegerAndSeriesFunctions) {
  TAnalysisBook book;
  CheckCases(book, {
      {"GCD(24,36)", "12"},
      {"GCD(0,5)", "5"},
      {"GCD(0,0)", "0"},
      {"GCD(-1,4)", "#NUM!"},
      {"GCD(24.9,36)", "12"},
      {"GCD({12,18},9)", "3"},
      {"GCD()", "#N/A"},
      {"LCM(4,6)", "12"},
      {"LCM(0,5)", "0"},
      {"LCM(4,6,10)", "60"},
      {"MROUND(10,3)", "9"},
      {"MROUND(-10,3)", "#NUM!"},
      {"MROUND(-10,-3)", "-9"},
      {"MROUND(7.5,5)", "10"},
      {"MROUND(7,0)", "0"},
      {"MULTINOMIAL(2,3,4)", "1260"},
      {"MULTINOMIAL(171)", "#NUM!"},
      {"MULTINOMIAL(100,71)", "#NUM!"},
      {"MULTINOMIAL(-1)", "#NUM!"},
      {"FACTDOUBLE(6)", "48"},
      {"FACTDOUBLE(7)", "105"},
      {"FACTDOUBLE(-1)", "1"},
      {"FACTDOUBLE(0)", "1"},
      {"FACTDOUBLE(-2)", "#NUM!"},
      {"FACTDOUBLE(301)", "#NUM!"},
      {"QUOTIENT(-10,3)", "-3"},
      {"QUOTIENT(1,0)", "#DIV/0!"},
      {"ISODD(-3.7)", "TRUE"},
      {"ISEVEN(2.9)", "TRUE"},
      {"ISEVEN(-3)", "FALSE"},
      {"ISODD()", "#VALUE!"},
      {"SQRTPI(1)", "=SQRT(PI())"},
      {"SQRTPI(-1)", "#NUM!"},
      {"SERIESSUM(2,1,2,{1,2,3})", "=2+2*8+3*32"},
      {"SERIESSUM(-8,1/3,1,{1})", "0"},
      {"SERIESSUM(2,1,2)", "#VALUE!"},
  });
}

// The fraction digits are read as a numerator over the denominator. In DOLLARDE(1.02,16), .02 is
// 2/16, and in DOLLARDE(1.1,8), .1 is 1/8, so both give 1.125. A fraction of 0.5 truncates to 0,
// giving #DIV/0!, and EFFECT's 0.9 periods truncates to 0, giving #NUM!.
TEST(AnalysisPack, RatesAndPrices) {
  TAnalysisBook book;
  EXPECT_NEAR(book.Number("DOLLARDE(1.02,16)"), 1.125, 1e-12);
  EXPECT_NEAR(book.Number("DOLLARFR(1.125,16)"), 1.02, 1e-12);
  EXPECT_NEAR(book.Number("DOLLARDE(1.1,8)"), 1.125, 1e-12);
  EXPECT_NEAR(book.Number("EFFECT(0.0525,4)"), 0.0535426673707584, 1e-14);
  EXPECT_NEAR(book.Number("NOMINAL(0.053543,4)"), 0.0525003198683560, 1e-14);
  CheckCases(book, {
      {"DOLLARDE(1.02,-1)", "#NUM!"},
      {"DOLLARDE(1.02,0.5)", "#DIV/0!"},
      {"DOLLARFR(1.02,0)", "#DIV/0!"},
      {"EFFECT(0,4)", "#NUM!"},
      {"EFFECT(0.05,0.9)", "#NUM!"},
      {"NOMINAL(-0.05,4)", "#NUM!"},
      {"EFFECT(0.05)", "#VALUE!"},
  });
}

// A length mismatch in XNPV is #NUM!, but XIRR with fewer dates is #N/A and ignores extra dates.
// All-zero flows are #DIV/0!.
TEST(AnalysisPack, IrregularCashFlows) {
  TAnalysisBook book;
  CheckCases(book, {
      {"XNPV(0,{-100,110},{40000,40365})", "#NUM!"},
      {"XNPV(0.1,{-100,110,5},{40000,40365})", "#NUM!"},
      {"XNPV(0.1,{-100,110},{40000,39000})", "#NUM!"},
      // Fewer dates than values is an error, not a read past the dates.
      {"XIRR({-100,50,60},{40000,40365})", "#N/A"},
      {"XIRR({-100,110},{40000,40365,40500})", "=XIRR({-100,110},{40000,40365})"},
      {"XIRR({0,0},{40000,40365})", "#DIV/0!"},
      {"XIRR({-100,110})", "#VALUE!"},
  });
  // The two flows are exactly 365 days apart, so the rate solves 110/(1+r)^1 = 100, giving 0.1.
  EXPECT_NEAR(book.Number("XIRR({-100,110},{40000,40365})"), 0.1, 1e-9);
  // The reference date is that of the first value that is not 0.
  EXPECT_NEAR(book.Number("XNPV(0.1,{-100,110},{40000,40365})"), 0, 1e-12);
  // The leading 0 at date 1 must not move the reference date, or discounting over that distance
  // would leave a result far from 0.
  EXPECT_NEAR(book.Number("XNPV(0.1,{0,-100,110},{1,40000,40365})"), 0, 1e-12);
}

// Unit names are case-sensitive ("M" and "KM" fail). A prefix needs a full unit name ("ms" fails
// where "msec" works). Units of different kinds are #N/A, and a prefix can apply to "mmHg".
TEST(AnalysisPack, Convert) {
  TAnalysisBook book;
  CheckCases(book, {
      {"CONVERT(1,\"lbm\",\"kg\")", "0.45359237"},
      {"CONVERT(68,\"F\",\"C\")", "20"},
      {"CONVERT(20,\"C\",\"K\")", "293.15"},
      {"CONVERT(1,\"km\",\"m\")", "1000"},
      {"CONVERT(1,\"m\",\"sec\")", "#N/A"},
      {"CONVERT(1,\"ms\",\"sec\")", "#N/A"},
      {"CONVERT(1,\"msec\",\"sec\")", "0.001"},
      {"CONVERT(2.5,\"ft\",\"sec\")", "#N/A"},
      {"CONVERT(1,\"M\",\"m\")", "#N/A"},
      {"CONVERT(1,\"KM\",\"m\")", "#N/A"},
      {"CONVERT(1,\"gal\",\"qt\")", "4"},
      {"CONVERT(2,\"pt\",\"us_pt\")", "2"},
      {"CONVERT(1,\"cup\",\"tsp\")", "48"},
      {"CONVERT(1,\"oz\",\"tbs\")", "2"},
      {"CONVERT(1,\"l\",\"ml\")", "1000"},
      {"CONVERT(1,\"lt\",\"l\")", "1"},
      {"CONVERT(1,\"uk_pt\",\"tsp\")", "115.291192848466"},
      {"CONVERT(1,\"l\",\"g\")", "#N/A"},
      {"CONVERT(1,\"hh\",\"J\")", "2684519.53769617"},
      {"CONVERT(1,\"HP\",\"W\")", "=1/0.00134102208959503"},
      {"CONVERT(1,\"mmHg\",\"Pa\")", "133.322368421053"},
      {"CONVERT(1,\"kmmHg\",\"Pa\")", "133322.368421053"},
      {"CONVERT(1,\"T\",\"ga\")", "10000"},
  });
}

// Set takes a 1-based row and then a column, so Set(1, 2, ...) fills B1.
TEST(AnalysisPack, ReferencesAndRangesAsArguments) {
  TAnalysisBook book;
  using dzv::TCellValue;
  // A1:A3 hold 12, 18, 30; B1 a date; C1 a text; A5 after an empty A4.
  book.Set(1, 1, TCellValue::FromNumber(12));
  book.Set(2, 1, TCellValue::FromNumber(18));
  book.Set(3, 1, TCellValue::FromNumber(30));
  // With A4 left empty, LCM(A1:A5) sees a 0 and gives 0. SERIESSUM at x=1 just adds the
  // coefficients, 12+18+30+0+6 = 66. The empty D1 as a weekend argument is #NUM!.
  book.Set(5, 1, TCellValue::FromNumber(6));
  book.Set(1, 2, TCellValue::FromNumber(45453));  // 2024-06-10
  book.Set(1, 3, TCellValue::FromString(u"x"));
  CheckCases(book, {
      {"GCD(A1:A3)", "6"},
      {"LCM(A1:A3)", "180"},
      // An empty cell inside the used rows is a 0.
      {"LCM(A1:A5)", "0"},
      {"GCD(A1:C1)", "#VALUE!"},
      {"EDATE(B1,1)", "=DATE(2024,7,10)"},
      {"EDATE(B1:B2,1)", "#VALUE!"},
      {"EDATE(C1,1)", "#VALUE!"},
      {"WORKDAY(DATE(2024,6,7),1,B1)", "=DATE(2024,6,11)"},
      {"NETWORKDAYS.INTL(DATE(2024,6,3),DATE(2024,6,14),D1)", "#NUM!"},
      {"SERIESSUM(1,0,1,A1:A5)", "66"},
  });
}

TEST(AnalysisPack, DatesOfThe1904System) {
  TAnalysisBook book;
  // Set before any evaluation, so the DATE expectations and the literal day counts are all
  // computed under 1904 serials.
  book.Book.SetDates1904(true);
  CheckCases(book, {
      {"EDATE(DATE(2011,1,31),1)", "=DATE(2011,2,28)"},
      {"EOMONTH(DATE(2011,1,15),-1)", "=DATE(2010,12,31)"},
      {"COUPNCD(DATE(2011,1,25),DATE(2011,11,15),2,1)", "=DATE(2011,5,15)"},
      {"WORKDAY(DATE(2024,6,7),1,DATE(2024,6,10))", "=DATE(2024,6,11)"},
      {"NETWORKDAYS(DATE(2024,6,3),DATE(2024,6,14),DATE(2024,6,4))", "9"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),1)", "=211/366"},
  });
}

TEST(AnalysisPack, RandBetweenDrawsWholeNumbersUpToTheUpperBound) {
  TAnalysisBook book;
  std::set<double> seen;
  // Missing one of the six faces in 1000 uniform draws has a probability near 6*(5/6)^1000, so the
  // size check is not flaky. ASSERT stops at the first bad draw.
  for (int i = 0; i < 1000; ++i) {
    const double v = book.Number("RANDBETWEEN(1,6)");
    ASSERT_EQ(v, std::floor(v));
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(book.Text("RANDBETWEEN(2,1)"), "#NUM!");
  // The lower bound rounds up to 2 and the upper bound down to 1, so the range is empty.
  EXPECT_EQ(book.Text("RANDBETWEEN(1.5,1.7)"), "#NUM!");

  // An installed source decides the draw: the largest r gives the upper bound.
  struct TFixed final : dzv::IRandomSource {
    uint32_t Value;
    explicit TFixed(uint32_t v) : Value(v) {}
    // Returns the same 32-bit value on every call, which pins the draw.
    uint32_t Next32() override { return Value; }
  };
  dzv::SetRandomSource(std::make_shared<TFixed>(0xFFFFFFFFu));
  // -2.5 and 3.5 become -2 and 3, so the largest source value maps to 3 and 0 maps to -2.
  EXPECT_EQ(book.Text("RANDBETWEEN(-2.5,3.5)"), "3");
  dzv::SetRandomSource(std::make_shared<TFixed>(0));
  EXPECT_EQ(book.Text("RANDBETWEEN(-2.5,3.5)"), "-2");
  // The source is installed through a free function rather than on the book, so it is cleared here
  // and does not outlive this test.
  dzv::SetRandomSource(nullptr);
}

TEST(AnalysisPack, RegisteredNamesOrderAndLookup) {
  TAnalysisBook book;
  // Lower case finds the pack's function.
  EXPECT_EQ(book.Text("networkdays(DATE(2024,6,3),DATE(2024,6,14))"), "10");
  // A global function of a pack name does not replace the pack's.
  class TSeven final : public dzv::TUserDefinedFunction {
   public:
    using TUserDefinedFunction::TUserDefinedFunction;
    dzv::TFormulaValue Evaluate(const dzv::TUdfEventArgs&, const std::vector<dzv::TFormulaValue>&) override {
      return dzv::TFormulaValue::FromDouble(7);
    }
  };
  book.Book.AddUserDefinedFunction(0, 0, std::make_unique<TSeven>(u"EDATE"));
  // The result matches the pack's EDATE, not the 7 from TSeven.
  EXPECT_EQ(book.Text("EDATE(DATE(2011,1,31),1)"), book.Text("DATE(2011,2,28)"));
  book.Book.RemoveUserDefinedFunction(0, u"EDATE");
}

// The cached results checked below follow from the cells: 2024-06-03 plus 3 workdays is 06-06,
// serial 45446 + 3 = 45449, and weekend code 11 over 06-03..06-14 gives 11.
TEST(AnalysisPack, IntlFormsAreStoredWithTheirPrefix) {
  TAnalysisBook book;
  using dzv::TCellValue;
  book.Set(1, 1, TCellValue::FromNumber(45446));  // 2024-06-03
  book.Set(1, 2, TCellValue::FromNumber(45457));  // 2024-06-14
  book.Set(1, 3, TCellValue::FromFormula(dzv::TFormula::Create(u"=NETWORKDAYS.INTL(A1,B1,11)")));
  book.Set(1, 4, TCellValue::FromFormula(dzv::TFormula::Create(u"=workday(A1,3)")));
  dzv::testing::TempDir dir;
  const auto path = dir / "intl.xlsx";
  book.Book.SaveToFile(plat::FromUtf8(path.string()), dzv::TFileFormats::Xlsx, u'\t', nullptr);
  // The script gets the saved path as sys.argv[1]. It prints both formula texts, then both cached
  // values from a data_only load.
  const auto result = dzv::testing::RunPython(dir, R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws['C1'].value)
print(ws['D1'].value)
values = openpyxl.load_workbook(sys.argv[1], data_only=True).active
print(values['C1'].value, values['D1'].value)
)", dzv::testing::Quote(path));
  // The output is checked only when the script succeeded, and the script's output is shown on
  // failure.
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // The .INTL form is stored with the _xlfn. prefix, while the lower-case workday is stored
  // upper-case and without a prefix.
  EXPECT_EQ(result.Output, "=_xlfn.NETWORKDAYS.INTL(A1,B1,11)\n=WORKDAY(A1,3)\n11 45449\n");
}

}  // namespace
}  // namespace dzvtest
