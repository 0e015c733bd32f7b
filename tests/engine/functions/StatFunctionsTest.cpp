// The descriptive statistics over five datasets against Python's statistics
// module (tests/data/functions/make_stat_cases.py), and the cases the
// functions are known by.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"

namespace dzvtest {
namespace {
namespace stat_functions_test {

using dzv::TCellValue;
using dzv::TFormulaValue;

// Renders a result through ResultText, passing 15; every comparison in this file that is made on
// text uses this rendering.
std::string Shown(const TFormulaValue& v) { return ResultText(v, 15); }

class StatFunctions : public ::testing::Test {
 protected:
  // Loads the shared fixture cells. Only the tests that need the datasets call it; KnownCases and
  // the caching test start from an empty book. Each CSV row gives column letters, a row number, a
  // kind and a value. Kind "n" makes a number, "s" a string and "b" a Boolean. Kind "h" makes a
  // number and also puts the pair (1, row number) into HiddenRows.
  void LoadDatasets() {
    for (const auto& row : ReadFixtureCsv("../functions/stat_cells.csv")) {
      const std::string cell = row[0] + row[1];
      const std::string &kind = row[2], &value = row[3];
      if (kind == "n" || kind == "h") book.SetCell(cell, TCellValue::FromNumber(std::stod(value)));
      if (kind == "s") book.SetCell(cell, TCellValue::FromString(U16(value)));
      // Only the exact text "True" gives TRUE; every other value, "true" included, gives FALSE.
      if (kind == "b") book.SetCell(cell, TCellValue::FromBoolean(value == "True"));
      if (kind == "h") book.HiddenRows.insert({1, std::stoi(row[1])});
    }
  }
  std::string Eval(const std::string& formula) { return Shown(book.Eval(formula)); }
  TCalcTestWorkbook book;
};

// The fixture's formulas carry a leading character, which substr(1) drops before parsing. Each
// result must be a number within a relative tolerance of 1e-13. Below magnitude 1 the bound turns
// absolute: an expected 0.002 allows 1e-13 and an expected 5000 allows 5e-10.
TEST_F(StatFunctions, EqualPythonStatisticsOnFiveDatasets) {
  LoadDatasets();
  const auto cases = ReadFixtureCsv("../functions/stat_cases.csv");
  // Guards against a truncated or missing fixture, which would otherwise pass with nothing
  // compared.
  ASSERT_GE(cases.size(), 170u);
  for (const auto& row : cases) {
    const std::string& formula = row[0];
    const double expected = std::stod(row[1]);
    const TFormulaValue v = book.Eval(formula.substr(1));
    ASSERT_TRUE(v.IsNumber()) << formula << " gave " << Shown(v);
    EXPECT_LE(std::fabs(v.GetAsNumber() - expected), 1e-13 * std::max(1.0, std::fabs(expected)))
        << formula << " gave " << v.GetAsNumber() << ", Python " << row[1];
  }
}

// Puts #N/A into A26 after loading the datasets, so each range below holds the data plus one error
// cell.
TEST_F(StatFunctions, AnErrorInTheDataIsTheResult) {
  LoadDatasets();
  book.SetCell("A26", TCellValue::FromError(dzv::ErrNA));
  for (const char* name : {"STDEV", "STDEVP", "STDEVA", "VAR", "VARP", "VARPA", "AVEDEV", "DEVSQ", "SKEW", "KURT",
                           "MEDIAN", "MODE"})
    EXPECT_EQ(Eval(std::string(name) + "(A1:A26)"), "#N/A") << name;
  // Column A holds negative numbers, which these two refuse first.
  book.SetCell("C16", TCellValue::FromError(dzv::ErrDiv0));
  EXPECT_EQ(Eval("GEOMEAN(C1:C16)"), "#DIV/0!");
  EXPECT_EQ(Eval("HARMEAN(C1:C16)"), "#DIV/0!");
  EXPECT_EQ(Eval("GEOMEAN(A1:A25)"), "#NUM!");
  // The selection and ranking functions also give the error rather than skip the cell.
  for (const char* formula : {"LARGE(A1:A26,2)", "SMALL(A1:A26,2)", "PERCENTILE(A1:A26,0.5)", "QUARTILE(A1:A26,1)",
                              "RANK(A1,A1:A26)"})
    EXPECT_EQ(Eval(formula), "#N/A") << formula;
  // PERCENTRANK passes over error cells.
  EXPECT_NE(Eval("PERCENTRANK(A1:A26,A1)"), "#N/A");
}

TEST_F(StatFunctions, KnownCases) {
  book.SetCell("A1", TCellValue::FromNumber(2));
  book.SetCell("A2", TCellValue::FromBoolean(true));
  book.SetCell("A3", TCellValue::FromString(u"x"));
  // B1:B5 become 1, 3, 3, 5, 7: one duplicate, for the RANK.AVG and MODE cases.
  for (int r = 1; r <= 5; ++r) book.SetCell("B" + std::to_string(r), TCellValue::FromNumber(r == 1 ? 1 : r == 2 || r == 3 ? 3 : r == 4 ? 5 : 7));
  book.SetCell("C1", TCellValue::FromString(u"a"));
  book.SetCell("C2", TCellValue::FromString(u"b"));
  // Worked values: STDEVA(A1:A3) reads 2, TRUE as 1 and text as 0, so the mean is 1, the sample
  // variance is (1+0+1)/2 and the result is 1. STDEV(TRUE,3) has mean 2 and variance 2, giving √2.
  // RANK.AVG(3,B1:B5) finds 3 at descending places 3 and 4, giving 3.5. PERCENTILE({1,2,3,4},0.5)
  // interpolates at place 1.5, giving 2.5. AVEDEV(1,2,3,4) averages |x−2.5| to (1.5+0.5+0.5+1.5)/4
  // = 1.
  const std::pair<const char*, const char*> cases[] = {
      // A population of one number has no deviation; a sample needs two.
      {"STDEV(5)", "#DIV/0!"},        {"STDEVP(5)", "0"},             {"STDEV.P(5)", "0"},
      {"STDEVPA(5)", "0"},            {"VARP(5)", "0"},               {"VAR(5)", "#DIV/0!"},
      {"STDEV(\"1\",2)", "#VALUE!"}, {"VAR(\"1\",3)", "2"},          {"STDEV(TRUE,3)", "1.4142135623731"},
      {"STDEVA(A1:A3)", "1"},         {"VARA(A1:A3)", "1"},           {"STDEV(A1:A3)", "#DIV/0!"},
      {"MEDIAN(1,2,3,4)", "2.5"},    {"MEDIAN(C1:C2)", "#NUM!"},     {"MODE(1,1,2,2)", "1"},
      {"MODE(1,2,3)", "#N/A"},        {"MODE.SNGL(3,3,1)", "3"},      {"LARGE(B1:B5,6)", "#NUM!"},
      {"LARGE(7,1)", "7"},            {"LARGE(7,2)", "#NUM!"},        {"LARGE(B1:B5,0)", "#NUM!"},
      {"SMALL((B1:B2,B4:B5),2)", "3"}, {"LARGE((B1,B2:B5),2)", "5"},  {"QUARTILE(B1:B5,5)", "#NUM!"},
      {"PERCENTILE.EXC(B1:B5,0)", "#NUM!"}, {"PERCENTILE({1,2,3,4},0.5)", "2.5"},
      {"PERCENTILE.EXC({1,2,3,4},0.4)", "2"}, {"QUARTILE.EXC({1,2,3,4,5,6,7},1)", "2"},
      {"PERCENTILE(B1:B5,1.5)", "#NUM!"}, {"RANK(3,B1:B5)", "3"},      {"RANK.AVG(3,B1:B5)", "3.5"},
      {"RANK(3,B1:B5,1)", "2"},       {"RANK.EQ(4,B1:B5)", "#N/A"},   {"RANK(3,{1,3})", "#REF!"},
      {"PERCENTRANK({1,2,3,4},2.5)", "0.5"}, {"PERCENTRANK({1,2,3},4)", "#N/A"},
      {"PERCENTRANK({1,2,3},2,0)", "#NUM!"}, {"PERCENTRANK({5},5)", "1"},
      {"GEOMEAN(2,8)", "4"},          {"GEOMEAN(2,-8)", "#NUM!"},     {"HARMEAN(1,2)", "1.33333333333333"},
      {"HARMEAN(\"a\")", "#N/A"},     {"KURT(1,2,3)", "#DIV/0!"},     {"SKEW(1,1,1)", "#DIV/0!"},
      {"DEVSQ(C1:C2)", "#NUM!"},      {"AVEDEV(1,2,3,4)", "1"},       {"DEVSQ(1,2,3)", "2"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;

  // Evaluated with the array flag. The k array {1,2} yields a 1×2 row holding the largest value
  // (7) and the second largest (5).
  const TFormulaValue two = book.Eval("LARGE(B1:B5,{1,2})", "Z100", true);
  ASSERT_TRUE(two.IsArray());
  EXPECT_EQ(two.GetElement(0, 0).Number, 7);
  EXPECT_EQ(two.GetElement(0, 1).Number, 5);
  // A column array {0;4} yields a 2×1 result: quartile 0 is the minimum (1) and quartile 4 the
  // maximum (7).
  const TFormulaValue quarts = book.Eval("QUARTILE(B1:B5,{0;4})", "Z100", true);
  ASSERT_TRUE(quarts.IsArray());
  EXPECT_EQ(quarts.GetElement(0, 0).Number, 1);
  EXPECT_EQ(quarts.GetElement(1, 0).Number, 7);
}

TEST_F(StatFunctions, SquaredDeviationsOfARangeAreCachedPerMean) {
  // Fills rows 1 to 500 of the first column on sheet 2 with r % 17, so the values 0 to 16 repeat.
  for (int32_t r = 1; r <= 500; ++r) book.SetValue(2, r, 1, TCellValue::FromNumber(r % 17));
  book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
  book.Aggregates.Start();
  const std::string first = Eval("STDEV(Sheet2!A1:A500)");
  // Resets the read counter after the first evaluation. The repeat below must read no cells at
  // all, so its result has to come from the aggregate store started above.
  book.CellReads = 0;
  EXPECT_EQ(Eval("STDEV(Sheet2!A1:A500)"), first);
  EXPECT_EQ(book.CellReads, 0);
  // Another mean is another key: VARP over the same range and one more number.
  EXPECT_NE(Eval("VAR(Sheet2!A1:A500,100)"), Eval("VAR(Sheet2!A1:A500)"));
}

}  // namespace stat_functions_test
}  // namespace
}  // namespace dzvtest
