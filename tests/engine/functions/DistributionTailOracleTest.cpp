// The gamma, chi-square and normal quantiles from p = 1E-300 to 1 - 1E-15
// and the gamma density at shapes up to 1000 against mpmath
// (distribution_tail_oracle.py beside this file): far in a tail a quantile
// solved at 1 - p, or a density built from x^(alpha - 1) and gamma(alpha),
// loses every digit. Beside them the cases whose exact answer is plain.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"
#include "engine/functions/PythonOracle.h"

namespace dzvtest {
namespace {

TEST(DistributionTailOracle, QuantilesAndDensitiesKeepTheirDigits) {
  std::map<std::string, int> checked = ExpectOracleAgreement("distribution_tail_oracle.py");
  for (const char* name : {"CHIINV", "CHISQ.INV.RT", "GAMMAINV", "GAMMA.INV", "NORMSINV", "NORM.INV", "GAMMADIST",
                           "GAMMA.DIST"})
    EXPECT_GT(checked[name], 15) << name;
}

// p = 0.5 +- 10^-k, k = 1 to 16, against mpmath at 50 digits
// (normal_quantile_cases.csv, from make_normal_quantile_cases.py): just off
// the median the quantile is about 2.5 (p - 0.5), and only a computation
// from p - 0.5 itself keeps its relative digits.
TEST(DistributionTailOracle, QuantileJustOffTheMedianKeepsItsDigits) {
  const auto rows = ReadFixtureCsv("normal_quantile_cases.csv");
  ASSERT_EQ(rows.size(), 160u);
  TCalcTestWorkbook book;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    const std::string formula = row[0].substr(1);
    const double exact = std::stod(row[1]);
    const dzv::TFormulaValue v = book.Eval(formula);
    ASSERT_TRUE(v.IsNumber()) << formula << ": " << ResultText(v, 17);
    EXPECT_LE(std::fabs(v.GetAsNumber() - exact), 1e-14 * std::fabs(exact))
        << formula << ": ours " << ResultText(v, 17) << ", exact " << row[1];
  }
}

TEST(DistributionTailOracle, PlainAnswers) {
  struct TCase {
    const char* Formula;
    const char* Expected;  // an error text, or a number the result equals exactly
  };
  const TCase cases[] = {
      // The median of a normal distribution is its mean, however wide.
      {"NORMSINV(0.5)", "0"},
      {"NORMINV(0.5,0,1E+20)", "0"},
      {"NORM.INV(0.5,7,1E+200)", "7"},
      {"LOGINV(0.5,0,1E+300)", "1"},
      {"LOGNORM.INV(0.5,0,1E+300)", "1"},
      {"NORMINV(0.5,10,2)", "10"},
      // The lower quantile of 1 is infinite; of 0 it is 0.
      {"GAMMAINV(1,3,2)", "#NUM!"},
      {"GAMMA.INV(1,5,1)", "#NUM!"},
      {"GAMMAINV(0,3,2)", "0"},
      // The upper quantile of 1 is 0; of 0 outside the arguments' range.
      {"CHIINV(1,3)", "0"},
      {"CHISQ.INV.RT(1,3)", "0"},
      {"CHIINV(0,3)", "#NUM!"},
      // A density at x = 0: infinite below shape 1, 1 / beta at 1, 0 above.
      {"GAMMADIST(0,0.5,1,FALSE)", "#NUM!"},
      {"GAMMADIST(0,1,4,FALSE)", "0.25"},
      {"GAMMADIST(0,2,1,FALSE)", "0"},
  };
  TCalcTestWorkbook book;
  for (const TCase& c : cases) {
    const dzv::TFormulaValue v = book.Eval(c.Formula);
    if (c.Expected[0] == '#')
      EXPECT_EQ(ResultText(v, 17), c.Expected) << c.Formula;
    else
      EXPECT_TRUE(v.IsNumber() && v.GetAsNumber() == std::stod(c.Expected))
          << c.Formula << ": " << ResultText(v, 17);
  }
  // The cases as they were measured, with their exact values.
  const std::pair<const char*, double> measured[] = {
      {"CHIINV(1E-12,2)", 55.262042231857095},   {"CHIINV(1E-300,1)", 1373.8726312223941},
      {"CHISQ.INV.RT(1E-20,1)", 87.16173342690982}, {"GAMMADIST(200,180,1,FALSE)", 0.0095011},
      {"GAMMADIST(180,175,1,FALSE)", 0.0273217}, {"GAMMA.DIST(400,300,1.3,FALSE)", 0.0156740},
  };
  for (const auto& [formula, exact] : measured) {
    const dzv::TFormulaValue v = book.Eval(formula);
    ASSERT_TRUE(v.IsNumber()) << formula << ": " << ResultText(v, 17);
    EXPECT_NEAR(v.GetAsNumber(), exact, exact * (exact < 1 ? 1e-5 : 1e-12)) << formula;
  }
}

}  // namespace
}  // namespace dzvtest
