// SUBTOTAL and AGGREGATE with hidden rows, nested subtotals and an error in
// the range, against LibreOffice's results
// (tests/data/functions/make_subtotal_cases.py).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"

namespace dzvtest {
namespace {
namespace subtotal_functions_test {

using dzv::TCellValue;
using dzv::TFormulaValue;

std::string Shown(const TFormulaValue& v) { return ResultText(v, 17); }

class SubtotalFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& row : ReadFixtureCsv("../functions/subtotal_cells.csv")) {
      const std::string &cell = row[0], &kind = row[1], &value = row[2];
      if (kind == "n") book.SetCell(cell, TCellValue::FromNumber(std::stod(value)));
      if (kind == "e") book.SetCell(cell, TCellValue::FromError(FormulaErrorCodeOf(value)));
      if (kind == "f") book.SetFormulaText(cell, value.substr(1));
      if (kind == "h") book.HiddenRows.insert({1, CellOf(cell).first});
    }
  }
  // A result as a cell shows it: an array by its first element.
  TFormulaValue Eval(const std::string& formula) {
    TFormulaValue v = book.Eval(formula);
    if (v.IsArray()) v = TFormulaValue::FromSingleValue(v.GetElement(0, 0));
    return v;
  }
  TCalcTestWorkbook book;
};

TEST_F(SubtotalFunctions, EqualLibreOfficeCaseTable) {
  const auto cases = ReadFixtureCsv("../functions/subtotal_cases.csv");
  ASSERT_GE(cases.size(), 180u);
  int differences = 0;
  for (const auto& row : cases) {
    const std::string &formula = row[0], &kind = row[1], &expected = row[2];
    const TFormulaValue v = Eval(formula.substr(1));
    if (kind == "e" && expected.rfind("Err:", 0) == 0) {
      // LibreOffice's own errors for an invalid function number or option
      // (502) and a missing k (511); the file format's reference and we
      // give #VALUE!.
      ++differences;
      EXPECT_EQ(Shown(v), "#VALUE!") << formula << ", LibreOffice " << expected;
    } else if (kind == "e") {
      EXPECT_EQ(Shown(v), expected) << formula;
    } else {
      ASSERT_TRUE(v.IsNumber()) << formula << " gave " << Shown(v) << ", LibreOffice " << expected;
      const double lo = std::stod(expected);
      EXPECT_LE(std::fabs(v.GetAsNumber() - lo), 1e-12 * std::max(1.0, std::fabs(lo)))
          << formula << " gave " << Shown(v) << ", LibreOffice " << expected;
    }
  }
  EXPECT_EQ(differences, 5);
}

TEST_F(SubtotalFunctions, KnownCases) {
  const std::pair<const char*, const char*> cases[] = {
      {"SUBTOTAL(109,A1:A3)", "12"},       {"SUBTOTAL(9,A1:A3)", "27"},       {"SUBTOTAL(12,A1)", "#VALUE!"},
      {"AGGREGATE(9,6,B1:B3)", "21"},      {"AGGREGATE(9,6,B1:B5)", "26"},    {"AGGREGATE(14,0,A1:A5)", "#VALUE!"},
      {"AGGREGATE(9,8,A1:A5)", "#VALUE!"}, {"AGGREGATE(20,0,A1:A5)", "#VALUE!"}, {"AGGREGATE(9,-1,A1:A5)", "#VALUE!"},
      {"AGGREGATE(0,0,A1:A5)", "#VALUE!"}, {"SUBTOTAL(#N/A,A1:A5)", "#N/A"},  {"SUBTOTAL(\"x\",A1:A5)", "#VALUE!"},
      // The list stands before the whole call afterwards: the sum goes on.
      {"SUBTOTAL(9,A1:A2)+1", "13"},       {"1+AGGREGATE(4,6,B1:B5,A1)", "12"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Shown(Eval(formula)), expected) << formula;
}

TEST_F(SubtotalFunctions, NestedSubtotalsReadAsEmptyOnlyInside) {
  // A SUM over cells holding subtotals counts them; SUBTOTAL does not.
  book.SetFormulaText("C1", "SUM(A1:A4)");
  book.SetFormulaText("C2", "SUBTOTAL(9,A1:A4)");
  book.SetFormulaText("C3", "SUBTOTAL(9,C1:C2)");
  book.Recalc();
  EXPECT_EQ(book.Result("A4").GetAsNumber(), 27);
  EXPECT_EQ(book.Result("C1").GetAsNumber(), 54);
  EXPECT_EQ(book.Result("C2").GetAsNumber(), 27);
  // C1 holds a SUM, which counts: only C2 is left out.
  EXPECT_EQ(book.Result("C3").GetAsNumber(), 54);
  // Unknown function numbers are reported to the workbook.
  const int32_t before = book.CountOfKind(2);
  EXPECT_EQ(Shown(Eval("AGGREGATE(0,0,A1:A5)")), "#VALUE!");
  EXPECT_EQ(book.CountOfKind(2), before + 1);
}

}  // namespace subtotal_functions_test
}  // namespace
}  // namespace dzvtest
