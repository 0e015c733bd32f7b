// The distribution functions against mpmath at 50 digits and exact sums in
// Fractions (tests/data/functions/make_distribution_cases.py), the argument
// checks in their order, and ZTEST and CHITEST over cells.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"
#include "engine/functions/Distributions.h"

namespace dzvtest {
namespace {

using dzv::TCellValue;
using dzv::TFormulaValue;

// Results are compared as text at 10 significant digits.
class DistributionFunctions : public ::testing::Test {
 protected:
  std::string Eval(const std::string& formula) { return ResultText(book.Eval(formula), 10); }
  TCalcTestWorkbook book;
};

// Each row holds a formula, its reference value and a relative tolerance. At most 40 failures are
// itemized; the rest are only counted.
TEST_F(DistributionFunctions, EqualHighPrecisionReferences) {
  const auto cases = ReadFixtureCsv("../functions/distribution_cases.csv");
  ASSERT_GT(cases.size(), 900u);
  int failures = 0;
  for (const auto& row : cases) {
    const double expected = std::stod(row[1]), tolerance = std::stod(row[2]);
    const TFormulaValue v = book.Eval(row[0]);
    // A non-number becomes NaN, which fails the comparison below.
    const double got = v.IsNumber() ? v.GetAsNumber() : std::nan("");
    // A reference of zero leaves no tolerance, so the result must be exactly 0.
    const bool ok = std::fabs(got - expected) <= tolerance * std::fabs(expected);
    if (!ok && ++failures <= 40)
      ADD_FAILURE() << row[0] << " gave " << ResultText(v, 17) << ", reference " << row[1] << " (relative "
                    << std::fabs(got - expected) / std::fabs(expected) << ")";
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(DistributionFunctions, KnownCasesAndArgumentChecks) {
  // NORMDIST("a",0,0,TRUE) gives #NUM!, so the zero deviation is rejected before the text x is
  // seen; with a valid deviation, the bad x and flag give #VALUE!. CONFIDENCE truncates the size,
  // so 100.9 acts as 100. The IF case requires NORMSINV(0.5) to lie within 1E-15 of zero.
  // GAMMAINV, given the value of GAMMADIST(2,3,2,TRUE), returns 2.
  const std::pair<const char*, const char*> cases[] = {
      {"NORMSDIST(0)", "0.5"},
      {"NORMSDIST(1.96)", "0.9750021049"},
      {"NORMSDIST(-40)", "0"},
      {"NORMSDIST(6)", "0.999999999"},
      {"NORMSINV(0.975)", "1.959963985"},
      {"IF(ABS(NORMSINV(0.5))*1E20<1E5,1,0)", "1"},
      {"NORMSINV(0)", "#NUM!"},
      {"NORMSINV(1)", "#NUM!"},
      {"NORMSINV(1E-50)", "-14.93333753"},
      {"NORMSINV(1E-300)", "-37.0470963"},
      {"NORMDIST(1,0,1,FALSE)", "0.2419707245"},
      {"NORMDIST(1,0,0,TRUE)", "#NUM!"},
      {"NORMDIST(\"a\",0,0,TRUE)", "#NUM!"},
      {"NORMDIST(\"a\",0,1,\"b\")", "#VALUE!"},
      {"NORMINV(0.5,10,2)", "10"},
      {"NORMINV(1,10,2)", "#NUM!"},
      {"STANDARDIZE(5,3,2)", "1"},
      {"STANDARDIZE(5,3,0)", "#NUM!"},
      {"LOGINV(0.5,0,1)", "1"},
      {"LOGNORMDIST(1,0,1)", "0.5"},
      {"LOGNORMDIST(0,0,1)", "#NUM!"},
      {"CONFIDENCE(0.05,1,100)", "0.1959963985"},
      {"CONFIDENCE(0.05,1,100.9)", "0.1959963985"},
      {"CONFIDENCE(1,1,10)", "#NUM!"},
      {"GAMMALN(1)", "0"},
      {"GAMMALN(2)", "0"},
      {"GAMMALN(0.5)", "0.5723649429"},
      {"GAMMALN(0)", "#NUM!"},
      {"GAMMADIST(2,3,2,TRUE)", "0.08030139707"},
      {"GAMMADIST(2,3,2,FALSE)", "0.09196986029"},
      {"GAMMADIST(-1,3,2,TRUE)", "#NUM!"},
      {"GAMMAINV(0.0803013970713942,3,2)", "2"},
      {"GAMMAINV(1.5,3,2)", "#NUM!"},
      {"GAMMAINV(0,3,2)", "0"},
      {"CHIINV(1,4)", "0"},
      {"CHIDIST(3.84,1)", "0.05004352125"},
      {"CHIINV(0.05,1)", "3.841458821"},
      {"CHIINV(0,1)", "#NUM!"},
      {"CHIDIST(1,0)", "#NUM!"},
      {"EXPONDIST(1,2,TRUE)", "0.8646647168"},
      {"EXPONDIST(1,2,FALSE)", "0.2706705665"},
      {"WEIBULL(1,1,1,TRUE)", "0.6321205588"},
      {"WEIBULL(2,3,4,FALSE)", "0.1654681692"},
      {"BINOMDIST(3,10,0.5,FALSE)", "0.1171875"},
      {"BINOMDIST(3,10,0.5,TRUE)", "0.171875"},
      {"BINOMDIST(11,10,0.5,FALSE)", "#NUM!"},
      {"BINOMDIST(3,10,1.5,FALSE)", "#NUM!"},
      {"NEGBINOMDIST(10,5,0.25)", "0.05504866038"},
      {"NEGBINOMDIST(1,0,0.5)", "#NUM!"},
      {"HYPGEOMDIST(1,4,8,20)", "0.3632610939"},
      {"HYPGEOMDIST(5,4,8,20)", "#NUM!"},
      {"POISSON(2,5,FALSE)", "0.08422433749"},
      {"POISSON(2,5,TRUE)", "0.1246520195"},
      {"POISSON(0,0,FALSE)", "1"},
      {"POISSON(3,0,TRUE)", "1"},
      {"POISSON(-1,2,TRUE)", "#NUM!"},
      // The newer names share the classes.
      {"NORM.S.INV(0.975)", "1.959963985"},
      {"BINOM.DIST(3,10,0.5,TRUE)", "0.171875"},
      {"CHISQ.DIST.RT(3.84,1)", "0.05004352125"},
      {"POISSON.DIST(2,5,FALSE)", "0.08422433749"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
}

TEST_F(DistributionFunctions, HardArgumentsEndWithANumberOrNum) {
  // Each used to loop without end or can divide by zero.
  for (const char* formula : {"GAMMAINV(1,3,2)", "GAMMAINV(0,3,2)", "CHIDIST(1E308,10)", "CHIDIST(1E308,2E9)",
                              "GAMMADIST(1E308,1E308,1,TRUE)", "POISSON(5,1E300,TRUE)", "CHIINV(1E-300,1)"}) {
    // Only the kind of outcome is checked: any number passes, and an error must be exactly #NUM!.
    const TFormulaValue v = book.Eval(formula);
    EXPECT_TRUE(v.IsNumber() || (v.IsError() && v.GetAsError() == dzv::ErrNum)) << formula << " gave "
                                                                                 << ResultText(v, 15);
  }
  // The incomplete gamma functions return NaN for a NaN argument, for an infinite x and for a
  // shape of 1e308.
  EXPECT_TRUE(std::isnan(dzv::IncompleteGammaP(std::nan(""), 2)));
  EXPECT_TRUE(std::isnan(dzv::IncompleteGammaQ(2, INFINITY)));
  EXPECT_TRUE(std::isnan(dzv::IncompleteGammaQ(1e308, 5)));
}

TEST_F(DistributionFunctions, ZTestAndChiTestOverCells) {
  // A1:A5 hold 1 to 5 and the text in A6 is left out, so n is 5, the mean is 3 and the sample
  // variance is 2.5.
  for (int r = 1; r <= 5; ++r) book.SetCell("A" + std::to_string(r), TCellValue::FromNumber(r));
  book.SetCell("A6", TCellValue::FromString(u"x"));
  book.SetCell("B1", TCellValue::FromNumber(7));
  // Observed and expected counts of a 2 x 3 table.
  const double actual[2][3] = {{58, 35, 10}, {11, 25, 23}}, expected[2][3] = {{45.35, 47.17, 10.48}, {23.65, 12.83, 10.52}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      // Observed counts go in D1:F2 and expected counts in D4:F5.
      book.SetCell(std::string(1, char('D' + c)) + std::to_string(r + 1), TCellValue::FromNumber(actual[r][c]));
      book.SetCell(std::string(1, char('D' + c)) + std::to_string(r + 4), TCellValue::FromNumber(expected[r][c]));
    }
  // s is the chi-square statistic, the sum of (observed - expected)^2 / expected.
  double s = 0;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) s += (actual[r][c] - expected[r][c]) * (actual[r][c] - expected[r][c]) / expected[r][c];
  // z = sqrt(n)(mean - 4) / s = -sqrt(2), so ZTEST's one-tailed 1 - Phi(z) is about 0.92.
  const double z = std::sqrt(5.0) * (3 - 4) / std::sqrt(2.5);
  const TFormulaValue ztest = book.Eval("ZTEST(A1:A6,4)");
  ASSERT_TRUE(ztest.IsNumber()) << ResultText(ztest, 15);
  EXPECT_NEAR(ztest.GetAsNumber(), 1 - dzv::NormalCdf(z), 1e-15);
  const TFormulaValue chi = book.Eval("CHITEST(D1:F2,D4:F5)");
  ASSERT_TRUE(chi.IsNumber()) << ResultText(chi, 15);
  // Two degrees of freedom: Q(1, s / 2) = e^(-s / 2).
  EXPECT_NEAR(chi.GetAsNumber(), std::exp(-s / 2), 1e-15);
  // A single value has no sample deviation (#DIV/0!) unless sigma is given: (7 - 4) / 2 = 1.5
  // gives 1 - Phi(1.5) = 0.0668. The empty C1:C5, a 1 x 1 table and tables of different shapes
  // give #N/A. Expected counts of zero, and two equal tables, give #DIV/0!. A sigma of 0 gives
  // #NUM!.
  const std::pair<const char*, const char*> cases[] = {
      {"ZTEST(C1:C5,4)", "#N/A"},
      {"ZTEST(B1,4)", "#DIV/0!"},
      {"ZTEST(B1,4,2)", "0.06680720127"},
      {"ZTEST(A1:A5,4,0)", "#NUM!"},
      {"CHITEST(B1,A1)", "#N/A"},
      {"CHITEST(D1:F2,{0,0,0;0,0,0})", "#DIV/0!"},
      {"CHITEST(D1:F2,D1:F2)", "#DIV/0!"},
      {"CHITEST(D1:F2,D4:E5)", "#N/A"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
}

}  // namespace
}  // namespace dzvtest
