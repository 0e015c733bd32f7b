// SUM, PRODUCT, SUMSQ, MIN, MAX, COUNT, AVERAGE, AND, OR, XOR and their A
// forms over arguments, arrays and ranges, against LibreOffice's results
// (tests/data/functions/make_range_cases.py) and Python's math.fsum and
// statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"

namespace dzvtest {
namespace {
namespace range_aggregation_test {

using dzv::TCellValue;
using dzv::TFormulaValue;

// Every case and cell table of these tests lives in the functions data folder.
std::vector<std::vector<std::string>> ReadCsv(const std::string& name) {
  return ReadFixtureCsv("../functions/" + name);
}

int32_t ErrorCodeOf(const std::string& text) {
  // The listed codes are tried in turn, and the first whose error text matches is returned. A text
  // that matches none fails the test but still yields ErrNA, so the cell gets some error.
  for (int32_t code : {0, 7, 15, 23, 29, 36, 42})
    if (U16(text) == dzv::FormulaErrorText(code)) return code;
  ADD_FAILURE() << "unknown error text " << text;
  return dzv::ErrNA;
}

// What a result reads as in the tables: numbers (Booleans as 1 and 0, as
// LibreOffice keeps them), error texts, texts.
std::string Shown(const TFormulaValue& v) {
  if (v.IsError()) {
    const plat::UString t = dzv::FormulaErrorText(v.GetAsError());
    return std::string(t.begin(), t.end());
  }
  if (v.IsBoolean()) return v.GetAsBoolean() ? "1" : "0";
  if (v.IsNumber()) {
    std::ostringstream s;
    // Seventeen significant digits print every double distinctly, so a text comparison catches a
    // last-bit difference. 0.5 still prints as 0.5 and 4 as 4.
    s.precision(17);
    s << v.GetAsNumber();
    return s.str();
  }
  if (v.IsString()) {
    const plat::UString t = v.GetAsString();
    return std::string(t.begin(), t.end());
  }
  return "<kind " + std::to_string(static_cast<int>(v.GetValueKind())) + ">";
}

// Equal values, two zeros included, match at once. Otherwise the gap may be 1e-12 of the larger
// magnitude, so 1 and 1+1e-13 agree but 1 and 1+1e-11 do not.
bool SameNumber(double a, double b) { return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

// SetUp fills the workbook from range_cells.csv before every test. It sets numbers, texts,
// Booleans (only the exact text TRUE is true), errors by their text, and formulas with their
// leading = cut off.
class RangeAggregation : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& row : ReadCsv("range_cells.csv")) {
      const std::string &cell = row[0], &kind = row[1], &value = row[2];
      if (kind == "n") book.SetCell(cell, TCellValue::FromNumber(std::stod(value)));
      if (kind == "s") book.SetCell(cell, TCellValue::FromString(U16(value)));
      if (kind == "b") book.SetCell(cell, TCellValue::FromBoolean(value == "TRUE"));
      if (kind == "e") book.SetCell(cell, TCellValue::FromError(ErrorCodeOf(value)));
      if (kind == "f") book.SetFormulaText(cell, value.substr(1));
    }
  }
  // A leading = is dropped, so both the table's =SUM(...) and a bare SUM(...) can be passed.
  TFormulaValue Eval(const std::string& formula) { return book.Eval(formula.substr(formula[0] == '=' ? 1 : 0)); }
  TCalcTestWorkbook book;
};

// Where we differ from LibreOffice, what we give and why.
const std::map<std::string, std::pair<std::string, const char*>> kDifferences = {
    {"=SUM(\"3\",TRUE)", {"4", "LibreOffice's default refuses texts as numbers in direct arguments; "
                                "the file format's reference converts them"}},
    {"=PRODUCT(2,3,\"4\")", {"24", "the same text conversion"}},
    {"=MIN(A1:A3)", {"5", "LibreOffice keeps a Boolean cell as the number 1"}},
    {"=AVERAGE(A1:A3)", {"5", "the same: LibreOffice counts the TRUE cell as 1"}},
    {"=COUNT(A1:A3)", {"1", "the same: LibreOffice counts the TRUE cell"}},
    {"=COUNT({1,\"x\",TRUE})", {"1", "LibreOffice counts a Boolean array element; only numbers of an array count"}},
};

// A formula in kDifferences whose table value is not ours is checked against our value and
// counted; one whose table value already equals ours is compared as usual. Requiring exactly six
// counted keeps the list honest: an entry the table has stopped disagreeing with lowers the count
// and fails.
TEST_F(RangeAggregation, EqualsLibreOfficeCaseTable) {
  const auto cases = ReadCsv("range_cases.csv");
  ASSERT_GE(cases.size(), 40u);
  int differences = 0;
  for (const auto& row : cases) {
    const std::string &formula = row[0], &kind = row[1], &expected = row[2];
    const TFormulaValue v = Eval(formula);
    const auto diff = kDifferences.find(formula);
    if (diff != kDifferences.end() && diff->second.first != expected) {
      ++differences;
      EXPECT_EQ(Shown(v), diff->second.first) << formula << " (" << diff->second.second << ")";
      continue;
    }
    // A numeric expectation allows the relative 1e-12 gap and takes a Boolean result as 1 or 0.
    // Texts and errors must match Shown exactly.
    if (kind == "n") {
      const double lo = std::stod(expected);
      const bool ok = (v.IsNumber() && SameNumber(v.GetAsNumber(), lo)) ||
                      (v.IsBoolean() && (v.GetAsBoolean() ? 1.0 : 0.0) == lo);
      EXPECT_TRUE(ok) << formula << ": " << Shown(v) << ", LibreOffice " << expected;
    } else {
      EXPECT_EQ(Shown(v), expected) << formula;
    }
  }
  EXPECT_EQ(differences, 6);
}

// By COUNT 1 and MIN 5, A1:A3 holds one number, 5. The A forms read the other two as 0 and 1 (MINA
// 0, AVERAGEA 6/3 = 2), so adding TRUE gives (6+1)/4 = 1.75. An empty argument counts as the
// number 0: SUM(1,) is 1, AVERAGE(1,) is 0.5 and COUNT(1,) is 2.
TEST_F(RangeAggregation, AcceptanceCases) {
  const std::pair<const char*, const char*> cases[] = {
      {"SUM(\"3\",TRUE)", "4"},       {"SUM(1,)", "1"},           {"AVERAGE(1,)", "0.5"},
      {"COUNT(1,)", "2"},             {"MINA(A1:A3)", "0"},       {"MAXA(A1:A3)", "5"},
      {"AVERAGEA(A1:A3)", "2"},       {"COUNTBLANK(B1:B10)", "9"}, {"COUNTA(#N/A,\"\")", "2"},
      {"COUNT(#N/A)", "0"},           {"SUMSQ(D1:D2)", "25"},     {"SUM(\"abc\")", "#VALUE!"},
      {"SUM(C1:C5)", "10"},           {"MIN(F1:F3)", "0"},        {"PRODUCT(F1:F3)", "0"},
      {"AVERAGE(F1:F3)", "#DIV/0!"},  {"AND(F1:F3)", "#VALUE!"},  {"AND(TRUE,E1:E3)", "0"},
      {"XOR(G1:G2)", "0"},            {"XOR({TRUE,TRUE})", "0"},  {"SUM(1E308,1E308)", "#NUM!"},
      {"SUM(D1:D3)", "#N/A"},         {"COUNT(D1:D3)", "2"},      {"COUNTA(D1:D3)", "3"},
      {"AVERAGEA(A1:A3,TRUE)", "1.75"}, {"COUNT(TRUE,\"1\")", "2"}, {"AVERAGE(TRUE,3)", "2"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Shown(Eval(formula)), expected) << formula;
}

TEST_F(RangeAggregation, SumOfSquaresOfARangeIsExact) {
  // 1 and 1: a root handed over and squared again would give 2.0000000000000004.
  const TFormulaValue v = Eval("SUMSQ(H1:H2)");
  ASSERT_TRUE(v.IsNumber());
  EXPECT_EQ(v.GetAsNumber(), 2.0);
  EXPECT_EQ(Eval("SUMSQ(H1:H2,H1:H2)").GetAsNumber(), 4.0);
  // The union names H1 twice, and it is counted twice: two squares of 1 plus one more gives 3.
  EXPECT_EQ(Eval("SUMSQ((H1:H2,H1))").GetAsNumber(), 3.0);
}

// A result beyond the double range becomes #NUM!, whether the numbers come as arguments or from a
// range. AVERAGE of two 1e308 cells fails too, though their mean would fit.
TEST_F(RangeAggregation, NonFiniteResultsAreNumErrors) {
  EXPECT_EQ(Shown(Eval("SUM(1E308,1E308)")), "#NUM!");
  EXPECT_EQ(Shown(Eval("PRODUCT(1E200,1E200)")), "#NUM!");
  EXPECT_EQ(Shown(Eval("SUMSQ(1E200)")), "#NUM!");
  book.SetCell("Q1", TCellValue::FromNumber(1e308));
  book.SetCell("Q2", TCellValue::FromNumber(1e308));
  EXPECT_EQ(Shown(Eval("SUM(Q1:Q2)")), "#NUM!");
  EXPECT_EQ(Shown(Eval("AVERAGE(Q1:Q2)")), "#NUM!");
}

TEST_F(RangeAggregation, ErrorsAndUnions) {
  // The last argument's error wins: arguments are taken last first.
  EXPECT_EQ(Shown(Eval("SUM(1/0,#N/A)")), "#N/A");
  // An error in a union's range spreads to SUM, while COUNT skips it. The 6 is D1:D3's two numbers
  // plus four from C1:C5.
  EXPECT_EQ(Shown(Eval("SUM((C1:C2,D1:D3))")), "#N/A");
  EXPECT_EQ(Shown(Eval("COUNT((C1:C5,D1:D3))")), "6");
  EXPECT_EQ(Shown(Eval("MAX((C1:C2,C3:C4))")), "4");
  EXPECT_EQ(Shown(Eval("PRODUCT((C1:C2,C3:C4))")), "24");
  EXPECT_EQ(Shown(Eval("AND((E1,E2))")), "0");
}

// One parsed list is evaluated under different TCalcState settings, so hidden rows and ignored
// errors are decided at each evaluation, not when parsing. The sum falls from 10 to 8 only once
// SkipHiddenRows is set. SUM(D1:D3) gives 7 with IgnoreErrors instead of its usual #N/A.
TEST_F(RangeAggregation, HiddenRowsAndIgnoredErrorsFollowTheState) {
  book.HiddenRows.insert({1, 2});
  const auto list = book.Parse(u"SUM(C1:C4)");
  dzv::TWorkbookInfo info(&book, 1, 99, 25, 0, 0, 0, 0, false);
  dzv::TCalcState state;
  EXPECT_EQ(list->Evaluate(info, dzv::EmptyCalcFlags(), state).GetAsNumber(), 10);
  state.SkipHiddenRows = true;
  EXPECT_EQ(list->Evaluate(info, dzv::EmptyCalcFlags(), state).GetAsNumber(), 8);
  const auto errors = book.Parse(u"SUM(D1:D3)");
  state.SkipHiddenRows = false;
  state.IgnoreErrors = true;
  EXPECT_EQ(errors->Evaluate(info, dzv::EmptyCalcFlags(), state).GetAsNumber(), 7);
}

// Rows tagged value are the data, written in order to sheet 2, columns A and B. Every other row
// gives one function's expected results for column A and column B. ExternSheets[0] lets Sheet2!
// resolve.
TEST_F(RangeAggregation, EqualsFsumAndStatisticsOverTenThousandCells) {
  const auto rows = ReadCsv("range_random.csv");
  std::map<std::string, std::pair<double, double>> expected;
  int32_t row = 0;
  for (const auto& r : rows) {
    if (r[0] != "value") {
      expected[r[0]] = {std::stod(r[1]), std::stod(r[2])};
      continue;
    }
    ++row;
    book.SetValue(2, row, 1, TCellValue::FromNumber(std::stod(r[1])));
    book.SetValue(2, row, 2, TCellValue::FromNumber(std::stod(r[2])));
  }
  ASSERT_EQ(row, 10000);
  book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
  for (const char* name : {"SUM", "AVERAGE", "SUMSQ", "MIN", "MAX", "COUNT"}) {
    const auto [numbers, integers] = expected.at(name);
    const TFormulaValue a = Eval(std::string(name) + "(Sheet2!A1:A10000)");
    const TFormulaValue b = Eval(std::string(name) + "(Sheet2!B1:B10000)");
    ASSERT_TRUE(a.IsNumber() && b.IsNumber()) << name;
    EXPECT_LE(std::fabs(a.GetAsNumber() - numbers), 1e-12 * std::fabs(numbers)) << name;
    // Column B's AVERAGE and SUMSQ get the relative 1e-12 gap; its SUM, MIN, MAX and COUNT must be
    // exactly equal.
    if (std::string(name) == "AVERAGE" || std::string(name) == "SUMSQ")
      EXPECT_LE(std::fabs(b.GetAsNumber() - integers), 1e-12 * std::fabs(integers)) << name;
    else
      EXPECT_EQ(b.GetAsNumber(), integers) << name;
  }
}

// After Start, the second identical SUM comes from the cache, so the two evaluations read the 1000
// cells only once. Each later walk that misses the cache adds exactly 1000 more reads, giving 2000
// and then 3000.
TEST_F(RangeAggregation, ARangeIsWalkedOncePerRecalculation) {
  for (int32_t r = 1; r <= 1000; ++r) book.SetValue(2, r, 1, TCellValue::FromNumber(r));
  book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
  book.Aggregates.Start();
  book.CellReads = 0;
  EXPECT_EQ(Eval("SUM(Sheet2!A1:A1000)").GetAsNumber(), 500500);
  EXPECT_EQ(Eval("SUM(Sheet2!A1:A1000)").GetAsNumber(), 500500);
  EXPECT_EQ(book.CellReads, 1000);
  // Ignoring errors is another setting, cached apart.
  const auto list = book.Parse(u"SUM(Sheet2!A1:A1000)");
  dzv::TWorkbookInfo info(&book, 1, 99, 25, 0, 0, 0, 0, false);
  dzv::TCalcState state;
  state.IgnoreErrors = true;
  EXPECT_EQ(list->Evaluate(info, dzv::EmptyCalcFlags(), state).GetAsNumber(), 500500);
  EXPECT_EQ(book.CellReads, 2000);
  // Outside a recalculation nothing is cached.
  book.Aggregates.Clear();
  Eval("SUM(Sheet2!A1:A1000)");
  EXPECT_EQ(book.CellReads, 3000);
}

}  // namespace range_aggregation_test
}  // namespace
}  // namespace dzvtest
