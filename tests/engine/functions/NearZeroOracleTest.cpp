// PV, FV and PMT at rates from 1E-20 to 1E-6 against exact rational
// arithmetic, and COTH and CSCH from 1E-300 to 20 against mpmath
// (near_zero_oracle.py beside this file), where differences of nearly equal
// quantities would cost every digit.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "engine/functions/CalcTestWorkbook.h"
#include "support/Shell.h"

namespace dzvtest {
namespace {

TEST(NearZeroOracle, AnnuitiesAndReciprocalHyperbolicsKeepTheirDigits) {
  const std::string out = testsupport::Shell(DVX_TEST_PYTHON " " + std::string(DVX_SOURCE_DIR) +
                                             "/tests/engine/functions/near_zero_oracle.py");
  TCalcTestWorkbook book;
  std::map<std::string, int> checked;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    ASSERT_NE(b, std::string::npos) << line;
    const std::string formula = line.substr(0, a);
    const double exact = std::stod(line.substr(a + 1, b - a - 1)), tolerance = std::stod(line.substr(b + 1));
    const dzv::TFormulaValue v = book.Eval(formula);
    ++checked[formula.substr(0, formula.find('('))];
    if (!v.IsNumber()) {
      ADD_FAILURE() << formula << ": ours " << ResultText(v, 17) << ", exact " << line.substr(a + 1, b - a - 1);
      continue;
    }
    EXPECT_LE(std::fabs(v.GetAsNumber() - exact), tolerance * std::fabs(exact))
        << formula << ": ours " << ResultText(v, 17) << ", exact " << line.substr(a + 1, b - a - 1);
  }
  // Every function came through the oracle.
  for (const char* name : {"PV", "FV", "PMT", "COTH", "CSCH"}) EXPECT_GT(checked[name], 100) << name;
}

}  // namespace
}  // namespace dzvtest
