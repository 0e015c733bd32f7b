// The SUMPRODUCT family, the regression and correlation statistics, the
// Fisher transformation and FREQUENCY: generated ranges against Python's
// statistics module (tests/data/functions/make_paired_cases.py) and the
// cases the functions are known by.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"

namespace dzvtest {
namespace {

using dzv::TCellValue;
using dzv::TFormulaValue;

// Each test gets its own workbook, since gtest builds a fresh fixture for every test. Only the
// first test fills it from paired_cells.csv; the others set their few cells by hand.
class PairedStatFunctions : public ::testing::Test {
 protected:
  // The first two CSV fields are joined into the cell address, and the third picks the kind: n, s
  // or b. A row of any other kind sets nothing, and a Boolean is TRUE only for the exact text
  // True.
  void LoadCells() {
    for (const auto& row : ReadFixtureCsv("../functions/paired_cells.csv")) {
      const std::string cell = row[0] + row[1];
      const std::string &kind = row[2], &value = row[3];
      if (kind == "n") book.SetCell(cell, TCellValue::FromNumber(std::stod(value)));
      if (kind == "s") book.SetCell(cell, TCellValue::FromString(U16(value)));
      if (kind == "b") book.SetCell(cell, TCellValue::FromBoolean(value == "True"));
    }
  }
  // Fifteen significant digits, so COVAR's 2/3 reads 0.666666666666667 and an exact 11 has no
  // decimals.
  std::string Eval(const std::string& formula) { return ResultText(book.Eval(formula), 15); }
  // The elements of an array result, row by row, as texts.
  std::string Elements(const std::string& formula) {
    const TFormulaValue v = book.Eval(formula);
    // A single value or error comes back as its own text, so the #N/A and #DIV/0! cases of
    // FREQUENCY compare against one word.
    if (!v.IsArray()) return ResultText(v, 15);
    std::string out;
    // Rows are joined by semicolons and elements by commas, so a column of three counts reads
    // 2;1;1.
    for (const auto& row : *v.Array) {
      if (!out.empty()) out += ";";
      std::string line;
      for (const auto& e : row) line += (line.empty() ? "" : ",") + ResultText(TFormulaValue::FromSingleValue(e), 15);
      out += line;
    }
    return out;
  }
  TCalcTestWorkbook book;
};

TEST_F(PairedStatFunctions, EqualPythonStatisticsOverRangesWithTextsAndBooleans) {
  LoadCells();
  const auto cases = ReadFixtureCsv("../functions/paired_cases.csv");
  ASSERT_EQ(cases.size(), 12u);
  for (const auto& row : cases) {
    const double expected = std::stod(row[1]);
    // The case's formula starts with =, which is cut off before evaluating.
    const TFormulaValue v = book.Eval(row[0].substr(1));
    ASSERT_TRUE(v.IsNumber()) << row[0] << " gave " << ResultText(v, 15);
    // The bound is relative, so an expected 0 would demand an exact 0.
    EXPECT_LE(std::fabs(v.GetAsNumber() - expected), 1e-12 * std::fabs(expected))
        << row[0] << " gave " << v.GetAsNumber() << ", Python " << row[1];
  }
}

// Row 2 holds a text in B, a Boolean in C and #DIV/0! in D. With A1:A3 = 1, 2, 3, each pairing
// leaves row 2 out: 1*10 + 3*30 = 100. SUMPRODUCT wants equal shapes, while SUMXMY2 pairs {1,2}
// with {3;4} by count: (1-3)² + (2-4)² = 8.
TEST_F(PairedStatFunctions, KnownCases) {
  book.SetCell("A1", TCellValue::FromNumber(1));
  book.SetCell("A2", TCellValue::FromNumber(2));
  book.SetCell("A3", TCellValue::FromNumber(3));
  book.SetCell("B1", TCellValue::FromNumber(10));
  book.SetCell("B2", TCellValue::FromString(u"x"));
  book.SetCell("B3", TCellValue::FromNumber(30));
  book.SetCell("C1", TCellValue::FromNumber(10));
  book.SetCell("C2", TCellValue::FromBoolean(true));
  book.SetCell("C3", TCellValue::FromNumber(30));
  book.SetCell("D2", TCellValue::FromError(dzv::ErrDiv0));
  const std::pair<const char*, const char*> cases[] = {
      {"SUMPRODUCT({1,2},{3,4})", "11"},
      {"SUMPRODUCT({1,2},{3;4})", "#VALUE!"},
      {"SUMXMY2({1,2},{3;4})", "8"},
      {"SUMXMY2({1,2},{3,4,5})", "#N/A"},
      {"SUMX2MY2({1,2},{3,4})", "-20"},
      {"SUMX2PY2({1,2},{3,4})", "30"},
      // The difference is taken before it is squared.
      {"SUMXMY2({100000001},{100000000})", "1"},
      // A text or a Boolean leaves its row out.
      {"SUMPRODUCT(A1:A3,B1:B3)", "100"},
      {"SUMPRODUCT(A1:A3,C1:C3)", "100"},
      {"SUMPRODUCT((A1:A3>1)*A1:A3)", "5"},
      {"SUMPRODUCT(A1:A3,B1:C3)", "#VALUE!"},
      {"SUMPRODUCT(A1:A3,D1:D3)", "#DIV/0!"},
      {"SUMPRODUCT((A1:A2,B1:B2))", "#VALUE!"},
      {"SUMPRODUCT(A1:A3)", "6"},
      {"SUMPRODUCT(A1:A3,{1;2;3})", "14"},
      // Whole columns are read up to the used rows; an area below them is empty.
      {"SUMPRODUCT(A:A,C:C)", "100"},
      {"SUMPRODUCT(A50:A52,{1;2;3})", "0"},
      {"SUMPRODUCT({1;2;3},A2:A4)", "8"},
      {"SUMXMY2(A2:A4,{1,2,3})", "2"},
      {"SUMPRODUCT(5)", "#REF!"},
      {"SLOPE({1,2,3},{1,1,1})", "#DIV/0!"},
      {"SLOPE({2,4,6},{1,2,3})", "2"},
      {"INTERCEPT({2,4,6},{1,2,3})", "0"},
      {"STEYX({1,2},{3,4})", "#DIV/0!"},
      {"SLOPE({\"a\"},{1})", "#VALUE!"},
      {"SLOPE({1,2},{1,2,3})", "#N/A"},
      {"CORREL({1,2,3},{2,4,6})", "1"},
      {"CORREL({1,2,3},{5,5,5})", "#DIV/0!"},
      {"CORREL({1,2},{1,2,3})", "#N/A"},
      {"CORREL({1,2,3},{2;4;6})", "1"},
      {"CORREL(5,5)", "#DIV/0!"},
      {"COVAR(5,5)", "0"},
      {"COVAR({1,2,3},{1,2,3})", "0.666666666666667"},
      {"COVARIANCE.P(A1:A3,B1:B3)", "10"},
      {"FISHER(1)", "#NUM!"},
      {"FISHER(-1)", "#NUM!"},
      {"FISHERINV(FISHER(0.5))", "0.5"},
      {"FISHERINV(1000)", "1"},
      {"FISHERINV(-1000)", "-1"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
}

// A1:A3 hold -1, 0 and 1, and B1:B4 the bins 2, "x", 1, 1, where the text is no bin. Each value
// goes to the smallest bin at or above it, and a repeated bin gets 0. The counts come out in the
// bins' written order, plus one for values above the highest bin. So bin 2 gets 0, the first 1
// gets all three, the second 1 gets 0 and nothing lies above 2: 0;3;0;0.
TEST_F(PairedStatFunctions, FrequencyCountsInTheBinsWrittenOrder) {
  for (int r = 1; r <= 3; ++r) book.SetCell("A" + std::to_string(r), TCellValue::FromNumber(r - 2));
  book.SetCell("B1", TCellValue::FromNumber(2));
  book.SetCell("B2", TCellValue::FromString(u"x"));
  book.SetCell("B3", TCellValue::FromNumber(1));
  book.SetCell("B4", TCellValue::FromNumber(1));
  const std::pair<const char*, const char*> cases[] = {
      {"FREQUENCY({1,2,3,4},{2,3})", "2;1;1"},
      {"FREQUENCY({1,2},{3,1})", "1;1;0"},
      // A -1, 0 and 1: "x" is no bin, so one bin at 0.
      {"FREQUENCY(A1:A3,\"x\")", "2;1"},
      {"FREQUENCY(A1:A3,B1:B4)", "0;3;0;0"},
      {"FREQUENCY(A1:A3*10,{0})", "2;1"},
      {"FREQUENCY(A1:A3,-1)", "1;2"},
      {"FREQUENCY({1,2},{1,#N/A})", "#N/A"},
      {"FREQUENCY(5,{1})", "#N/A"},
      {"FREQUENCY({1,#DIV/0!},{1})", "#DIV/0!"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Elements(formula), expected) << formula;
}

}  // namespace
}  // namespace dzvtest
