#pragma once
// Checks formulas against a Python oracle beside the function tests that
// prints one case a line: formula <tab> exact value <tab> the relative
// tolerance the result must meet.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "engine/functions/CalcTestWorkbook.h"
#include "support/Shell.h"

namespace dzvtest {

// Evaluates every case of the script's output; returns how many cases each
// function (the formula's text before its first parenthesis) had.
inline std::map<std::string, int> ExpectOracleAgreement(const std::string& script) {
  const std::string out = testsupport::Shell(DVX_TEST_PYTHON " " + std::string(DVX_SOURCE_DIR) +
                                             "/tests/engine/functions/" + script);
  TCalcTestWorkbook book;
  std::map<std::string, int> checked;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (b == std::string::npos) {
      ADD_FAILURE() << script << " printed " << line;
      continue;
    }
    const std::string formula = line.substr(0, a), exactText = line.substr(a + 1, b - a - 1);
    const double exact = std::stod(exactText), tolerance = std::stod(line.substr(b + 1));
    const dzv::TFormulaValue v = book.Eval(formula);
    ++checked[formula.substr(0, formula.find('('))];
    if (!v.IsNumber()) {
      ADD_FAILURE() << formula << ": ours " << ResultText(v, 17) << ", exact " << exactText;
      continue;
    }
    EXPECT_LE(std::fabs(v.GetAsNumber() - exact), tolerance * std::fabs(exact))
        << formula << ": ours " << ResultText(v, 17) << ", exact " << exactText;
  }
  return checked;
}

}  // namespace dzvtest
