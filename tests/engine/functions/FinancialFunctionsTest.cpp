// The financial functions: the cases they are known by, their errors, and
// the rates RATE and IRR find put back into the functions they are roots of,
// in exact arithmetic (tests/data/formulas/annuity_residual.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "engine/core/DzvMessages.h"
#include "engine/functions/CalcTestWorkbook.h"

namespace dzvtest {
namespace {
namespace financial_functions_test {

using dzv::TFormulaValue;

// Formats a result through ResultText with a precision argument of 12; the expected strings in the
// case tables are written to match this formatting.
std::string Shown(const TFormulaValue& v) { return ResultText(v, 12); }

class FinancialFunctions : public ::testing::Test {
 protected:
  // Returns the shown text rather than the value, so error results compare as their text, such as
  // "#NUM!".
  std::string Text(const std::string& formula) { return Shown(book.Eval(formula)); }
  // A non-number result is recorded as a failure without stopping the test. NAN is then returned
  // so that any EXPECT_NEAR or EXPECT_EQ on it fails as well, because NAN compares unequal to
  // everything.
  double Number(const std::string& formula) {
    const TFormulaValue v = book.Eval(formula);
    EXPECT_TRUE(v.IsNumber()) << formula << " gave " << Shown(v);
    return v.IsNumber() ? v.GetAsNumber() : NAN;
  }
  // Google Test builds a new fixture for each test, so every test starts from a fresh workbook.
  TCalcTestWorkbook book;
};

TEST_F(FinancialFunctions, KnownCases) {
  // The cases are keyed by formula, so a repeated formula would keep only one expected text. The
  // loop runs in the map's sorted order, not the written one.
  const std::map<std::string, std::string> cases = {
      {"SYD(30000,7500,10,1)", "4090.90909091"},
      {"DB(1000000,100000,6,1,7)", "186083.333333"},
      {"DDB(1000,0,2,1,1)", "1000"},
      {"DDB(2400,300,10,1)", "480"},
      {"PV(0.1,10,-100)", "614.45671057"},
      {"PMT(0,10,1000)", "-100"},
      {"FV(0,10,-100,-50)", "1050"},
      {"IRR({-100,110})", "0.1"},
      {"SLN(0,-1000,10)", "0"},
      {"RRI(0,0,5)", "#NUM!"},
      {"RRI(4,0,0)", "0"},
      {"RRI(4,0,5)", "#NUM!"},
      {"PDURATION(0.1,100,0)", "#NUM!"},
      {"IPMT(0.1,1,10,1000,0,1)", "0"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Text(formula), expected) << formula;
  // Compared with a tolerance instead of as text. This is the rate r that solves 500 = 100 * (1 -
  // (1 + r)^-10) / r, the present value of ten payments of 100.
  EXPECT_NEAR(Number("RATE(10,-100,500)"), 0.150984, 1e-6);
  // The partial seventh year of a six-year life bought in July.
  EXPECT_NEAR(Number("DB(1000000,100000,6,7,7)"), 15845.10, 0.01);
}

TEST_F(FinancialFunctions, ErrorsOfTheArguments) {
  const std::map<std::string, std::string> cases = {
      {"SLN(10000,1000,0)", "#DIV/0!"},
      {"SYD(30000,7500,10,11)", "#NUM!"},
      {"SYD(30000,-1,10,1)", "#NUM!"},
      {"DB(1000000,100000,6,7)", "#NUM!"},
      {"DB(1000000,100000,6,1,13)", "#NUM!"},
      {"DB(-1,0,6,1)", "#NUM!"},
      {"DDB(2400,300,10,1,0)", "#NUM!"},
      {"DDB(2400,300,10,11)", "#NUM!"},
      {"PMT(0.1,0,1000)", "#DIV/0!"},
      {"NPER(-1,10,100)", "#NUM!"},
      {"NPER(0,0,100)", "#DIV/0!"},
      {"NPER(0.1,-100,2000)", "#NUM!"},
      {"RATE(0,-100,500)", "#NUM!"},
      {"IPMT(0.1,0,10,1000)", "#NUM!"},
      {"IPMT(0.1,11,10,1000)", "#NUM!"},
      {"CUMIPMT(0.01,12,1000,1,12,2)", "#NUM!"},
      {"CUMIPMT(0.01,12,1000,1,12,\"1\")", "#VALUE!"},
      {"CUMIPMT(0.01,12,1000,13,12,0)", "#NUM!"},
      {"CUMPRINC(0.01,12,-1000,1,12,0)", "#NUM!"},
      {"NPV(-1,1)", "#DIV/0!"},
      {"NPV(0.1,\"abc\")", "#VALUE!"},
      {"NPV(0.1,1,1/0)", "#DIV/0!"},
      {"NPV(\"x\",1)", "#VALUE!"},
      {"IRR({100})", "#NUM!"},
      {"IRR({-100,110},-1)", "#VALUE!"},
      {"IRR({-100,\"a\",#DIV/0!})", "#DIV/0!"},
      {"MIRR({100,200,300},0.1,0.1)", "#DIV/0!"},
      {"PV(\"x\",10,100)", "#VALUE!"},
      {"PV(0.1,10,NA())", "#N/A"},
      // A negative base under a fractional power is an invalid operation.
      {"FV(-2,2.5,100)", "#NUM!"},
      // Walks of more than ten million periods are refused.
      {"CUMIPMT(0.01,1E15,1000,1,1E15,0)", "#NUM!"},
      {"DB(1000,1,1E15,1E15)", "#NUM!"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Text(formula), expected) << formula;
  // Each failing call leaves the list before its first argument.
  EXPECT_EQ(Text("1+SYD(30000,7500,10,11)"), "#NUM!");
  // The expected text comes from Shown over the sum computed in C++, so both sides share one
  // formatting. PV gives 614.45671057046 and PMT(0,10,1000) gives -100, so the sum is
  // 515.45671057046. This checks that successful calls leave their results for the enclosing
  // additions.
  EXPECT_EQ(Text("1+PV(0.1,10,-100)+PMT(0,10,1000)"), Shown(TFormulaValue::FromDouble(1 + 614.45671057046 - 100)));
}

TEST_F(FinancialFunctions, CumulativeSumsTakeTheWholePeriodsBetween) {
  // Interest of whole periods 3 and 4, the periods that the fractional bounds 2.5 and 4.5 enclose.
  const double sum = Number("IPMT(0.01,3,12,1000)+IPMT(0.01,4,12,1000)");
  EXPECT_NEAR(Number("CUMIPMT(0.01,12,1000,2.5,4.5,0)"), sum, 1e-9);
  // The bounds 4.2 to 4.5 enclose no whole period: the first whole one is 5 and the last is 4. The
  // result is 0, not an error.
  EXPECT_EQ(Number("CUMIPMT(0.01,12,1000,4.2,4.5,0)"), 0);
  // Over all 12 periods of a loan of 1000 with no future value, the principal repaid sums to the
  // whole loan.
  EXPECT_NEAR(Number("CUMPRINC(0.01,12,1000,1,12,0)"), -1000, 1e-9);
}

TEST_F(FinancialFunctions, NpvWalksRangesInWrittenOrder) {
  book.SetCell("A1", dzv::TCellValue::FromNumber(100));
  book.SetCell("A2", dzv::TCellValue::FromNumber(200));
  book.SetCell("B1", dzv::TCellValue::FromNumber(300));
  book.SetCell("B2", dzv::TCellValue::FromString(u"x"));
  book.SetCell("C1", dzv::TCellValue::FromString(u"a"));
  book.SetCell("C2", dzv::TCellValue::FromString(u"b"));
  book.SetCell("D1", dzv::TCellValue::FromNumber(50));
  book.SetCell("E1", dzv::TCellValue::FromNumber(60));
  // The flows are 100, 200 and 300, discounted by 1.1, 1.21 and 1.331. The text "x" in B2 adds
  // nothing, whether the ranges are given as a union or as separate arguments.
  const double expected = 100 / 1.1 + 200 / (1.1 * 1.1) + 300 / std::pow(1.1, 3);
  EXPECT_NEAR(Number("NPV(0.1,(A1:A2,B1:B2))"), expected, 1e-9);
  EXPECT_NEAR(Number("NPV(0.1,A1:A2,B1:B2)"), expected, 1e-9);
  EXPECT_NEAR(Number("NPV(0.1,D1:E1)"), 50 / 1.1 + 60 / 1.21, 1e-9);
  // Text cells in a range are passed over, so a range of only text gives 0.
  EXPECT_EQ(Number("NPV(0.1,C1:C2)"), 0);
  // A text value read through a single-cell reference is skipped too. This differs from the
  // literal "abc" in the error table, which gives #VALUE!.
  EXPECT_EQ(Text("NPV(0.1,B2)"), "0");
  book.SetCell("F1", dzv::TCellValue::FromNumber(0));
  book.SetCell("F2", dzv::TCellValue::FromNumber(-100));
  book.SetCell("F3", dzv::TCellValue::FromNumber(110));
  // A leading zero flow multiplies every discounted term by 1 / (1 + r). This leaves the root
  // unchanged, so the rate is still 0.1.
  EXPECT_NEAR(Number("IRR(F1:F3)"), 0.1, 1e-9);
  EXPECT_NEAR(Number("IRR({0,0,-100,110})"), Number("IRR({-100,110})"), 1e-12);
}

// Our rates for a grid of cases, as the lines annuity_residual.py reads.
std::string RateLines(TCalcTestWorkbook& book, int& solved) {
  std::ostringstream lines;
  // Seventeen significant digits write each double so that it reads back as the same value.
  lines.precision(17);
  solved = 0;
  // The grid has 4 * 3 * 3 * 2 * 2 = 144 RATE calls. Only calls that give a number are written and
  // counted.
  for (int nper : {3, 10, 36, 120})
    for (double pmt : {-100.0, -20.0, 50.0})
      for (double pv : {500.0, 2000.0, -800.0})
        for (double fv : {0.0, 1000.0})
          for (int type : {0, 1}) {
            std::ostringstream f;
            f.precision(17);
            f << "RATE(" << nper << "," << pmt << "," << pv << "," << fv << "," << type << ")";
            const TFormulaValue v = book.Eval(f.str());
            if (!v.IsNumber()) continue;
            ++solved;
            // Each line reads "RATE nper pmt pv fv type rate", with the found rate last.
            lines << "RATE " << nper << " " << pmt << " " << pv << " " << fv << " " << type << " " << v.GetAsNumber()
                  << "\n";
          }
  // Seven cash-flow lists, each written as an array constant, such as "{-100,110}".
  const std::vector<std::vector<int>> flows = {{-100, 110},          {-1000, 300, 400, 500},  {-500, 0, 0, 800},
                                               {0, -200, 50, 60, 70}, {-100, 250, -160},      {-70, 12, 15, 18, 21, 26},
                                               {-10000, 2000, 3000, 4000, 5000, -1000}};
  for (const auto& values : flows) {
    std::string array = "{";
    for (size_t i = 0; i < values.size(); ++i) array += (i ? "," : "") + std::to_string(values[i]);
    const TFormulaValue v = book.Eval("IRR(" + array + "})");
    if (!v.IsNumber()) continue;
    ++solved;
    // Each line reads "IRR rate" followed by the flows in order.
    lines << "IRR " << v.GetAsNumber();
    for (int x : values) lines << " " << x;
    lines << "\n";
  }
  return lines.str();
}

TEST_F(FinancialFunctions, RatesFoundAreRootsInExactArithmetic) {
  int solved = 0;
  const std::string lines = RateLines(book, solved);
  // Of at most 151 cases (144 RATE and 7 IRR), more than 100 must give a number. This keeps the
  // check from passing on too few solved cases.
  EXPECT_GT(solved, 100);
  // The process id in the name keeps runs in parallel from sharing one file.
  const std::filesystem::path input =
      std::filesystem::temp_directory_path() / ("dvx_rate_residuals_" + std::to_string(getpid()) + ".txt");
  // The temporary stream is flushed and closed at the end of this statement, before the script is
  // started, so the script reads the whole file.
  std::ofstream(input) << lines;
  // DVX_TEST_PYTHON is joined to " " as adjacent string literals, so it must expand to a string
  // literal.
  const std::string command = DVX_TEST_PYTHON " " + std::string(DVX_TEST_DATA_DIR) +
                              "/formulas/annuity_residual.py < " + input.string();
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // pclose returns the script's exit status, and a nonzero status fails the test.
  EXPECT_EQ(pclose(pipe), 0);
  // The input is removed only after pclose, once the script has finished reading it.
  std::filesystem::remove(input);
  // Any output fails the test, and the printed lines are shown in the failure message.
  EXPECT_EQ(output, "");
}

}  // namespace financial_functions_test
}  // namespace
}  // namespace dzvtest
