// DCOUNT to DVARP: fields by name and number, criteria rows that must all
// hold and of which one must, computed criteria, and the variance forms
// against Python's statistics over 500 generated records
// (tests/data/functions/make_criteria_cases.py).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/formulas/CsvFixture.h"
#include "engine/functions/SelectionTestSupport.h"

namespace dzvtest {
namespace {

using dzv::TCellValue;

// Each test starts from a fresh book whose first sheet holds an eight-record table in A1:C9 and,
// to its right, the criteria ranges the cases select with.
class DatabaseFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    // A1:C9: Name, Score, Team; scores 2, 4, 4, 4, 5, 5, 7, 9.
    const char* names[] = {"ann", "bob", "cid", "dan", "eve", "fay", "gus", "hal"};
    // The mean is 5 and the squared deviations 9, 1, 1, 1, 0, 0, 4 and 16 sum to 32, so DVARP is
    // 32 / 8 = 4, DSTDEVP is 2 and DSTDEV is sqrt(32 / 7). Red records score 2, 4, 5 and 7 (sum
    // 18, mean 4.5, min 2, max 7); blue records with a score of at least 5 score 5 and 9 (sum 14,
    // product 45).
    const double scores[] = {2, 4, 4, 4, 5, 5, 7, 9};
    const char* teams[] = {"red", "blue", "red", "blue", "red", "blue", "red", "blue"};
    book.SetCell("A1", TCellValue::FromString(u"Name"));
    book.SetCell("B1", TCellValue::FromString(u"Score"));
    book.SetCell("C1", TCellValue::FromString(u"Team"));
    for (int i = 0; i < 8; ++i) {
      // SetValue takes sheet, row and column, so record i lands in row i + 2 below the header row.
      book.SetValue(1, i + 2, 1, TCellValue::FromString(U16(names[i])));
      book.SetValue(1, i + 2, 2, TCellValue::FromNumber(scores[i]));
      book.SetValue(1, i + 2, 3, TCellValue::FromString(U16(teams[i])));
    }
    // E1:E2 selects everything: a header over an empty row.
    book.SetCell("E1", TCellValue::FromString(u"Score"));
    // F1:F2 Team = red; G1:G3 score > 4 or score < 3 (lower-case header).
    book.SetCell("F1", TCellValue::FromString(u"Team"));
    book.SetCell("F2", TCellValue::FromString(u"red"));
    // Headers match fields in either case, so "score" selects column B; G2 and G3 are alternatives
    // that keep 5, 5, 7, 9 and 2, which sum to 28.
    book.SetCell("G1", TCellValue::FromString(u"score"));
    book.SetCell("G2", TCellValue::FromString(u">4"));
    book.SetCell("G3", TCellValue::FromString(u"<3"));
    // H1:I2 Team = blue and Score >= 5 in one row.
    book.SetCell("H1", TCellValue::FromString(u"Team"));
    book.SetCell("I1", TCellValue::FromString(u"Score"));
    book.SetCell("H2", TCellValue::FromString(u"blue"));
    book.SetCell("I2", TCellValue::FromString(u">=5"));
    // J1:J2 a name: exactly one record; K1:K2 a name of two records (wildcard).
    book.SetCell("J1", TCellValue::FromString(u"Name"));
    book.SetCell("J2", TCellValue::FromString(u"eve"));
    book.SetCell("K1", TCellValue::FromString(u"Name"));
    // ?a? fits dan, fay and hal, so DGET through K1:K2 meets more than one record and gives #NUM!.
    book.SetCell("K2", TCellValue::FromString(u"?a?"));
    // L1:L2 a header that is no field above TRUE; M1:M2 above FALSE; N1:N2 above a formula.
    book.SetCell("L1", TCellValue::FromString(u"Check"));
    book.SetCell("L2", TCellValue::FromBoolean(true));
    book.SetCell("M1", TCellValue::FromString(u"Check"));
    book.SetCell("M2", TCellValue::FromBoolean(false));
    book.SetCell("N1", TCellValue::FromString(u"Computed"));
    // N2 is written against the first record's B2 and judged for each record; it keeps the scores
    // 5, 5, 7 and 9, giving a count of 4 and a sum of 26.
    book.SetFormula("N2", "B2>=5");
  }
  std::string Eval(const std::string& formula) { return ResultText(book.Eval(formula)); }
  TSelectionTestWorkbook book;
};

TEST_F(DatabaseFunctions, Cases) {
  // Field 2 and field 2.9 both pick Score, because the number is truncated. Field 0, field 4 (past
  // the three columns), an omitted field and an unknown name give #VALUE!, and so do a criteria
  // range with no condition row (E1) and E1:F1. A text field holds no numbers, so DCOUNT, DMAX and
  // DPRODUCT give 0 while DAVERAGE and DSTDEV give #DIV/0!. J1:K2 asks for a Name that is both eve
  // and ?a?, which fits no record, so DGET gives #VALUE!.
  const std::pair<const char*, const char*> cases[] = {
      {"DCOUNT(A1:C9,\"Score\",E1:E2)", "8"},
      {"DCOUNTA(A1:C9,\"Name\",E1:E2)", "8"},
      {"DCOUNT(A1:C9,\"Name\",E1:E2)", "0"},
      {"DSUM(A1:C9,\"Score\",F1:F2)", "18"},
      {"DSUM(A1:C9,2,F1:F2)", "18"},
      {"DSUM(A1:C9,2.9,F1:F2)", "18"},
      {"DSUM(A1:C9,\"score\",G1:G3)", "28"},
      {"DSUM(A1:C9,\"Score\",H1:I2)", "14"},
      {"DAVERAGE(A1:C9,\"Score\",F1:F2)", "4.5"},
      {"DAVERAGE(A1:C9,\"Name\",F1:F2)", "#DIV/0!"},
      {"DMIN(A1:C9,\"Score\",F1:F2)", "2"},
      {"DMAX(A1:C9,\"Score\",F1:F2)", "7"},
      {"DMAX(A1:C9,\"Name\",F1:F2)", "0"},
      {"DPRODUCT(A1:C9,\"Score\",H1:I2)", "45"},
      {"DPRODUCT(A1:C9,\"Name\",H1:I2)", "0"},
      {"DGET(A1:C9,\"Score\",J1:J2)", "5"},
      {"DGET(A1:C9,\"Score\",K1:K2)", "#NUM!"},
      {"DGET(A1:C9,\"Score\",H1:H2)", "#NUM!"},
      {"DGET(A1:C9,\"Score\",J1:K2)", "#VALUE!"},
      {"DCOUNT(A1:C9,0,E1:E2)", "#VALUE!"},
      {"DCOUNT(A1:C9,,E1:E2)", "#VALUE!"},
      {"DCOUNT(A1:C9,4,E1:E2)", "#VALUE!"},
      {"DCOUNT(A1:C9,\"Nope\",E1:E2)", "#VALUE!"},
      {"DCOUNT(A1:C9,\"Score\",E1)", "#VALUE!"},
      {"DCOUNT(A1:C9,\"Score\",E1:F1)", "#VALUE!"},
      {"DCOUNT(A1:C9,1/0,E1:E2)", "#DIV/0!"},
      {"DCOUNT(5,\"Score\",E1:E2)", "#VALUE!"},
      {"DCOUNT(A1:C9,\"Score\",L1:L2)", "8"},
      {"DCOUNT(A1:C9,\"Score\",M1:M2)", "0"},
      {"DCOUNT(A1:C9,\"Score\",N1:N2)", "4"},
      {"DSUM(A1:C9,\"Score\",N1:N2)", "26"},
      {"DSTDEVP(A1:C9,\"Score\",E1:E2)", "2"},
      {"DVARP(A1:C9,\"Score\",E1:E2)", "4"},
      {"DVAR(A1:C9,\"Score\",J1:J2)", "#DIV/0!"},
      {"DVARP(A1:C9,\"Score\",J1:J2)", "0"},
      {"DSTDEV(A1:C9,\"Name\",E1:E2)", "#DIV/0!"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
  // This case is checked apart, with a tolerance, because sqrt(32 / 7) has no short exact text.
  const dzv::TFormulaValue sample = book.Eval("DSTDEV(A1:C9,\"Score\",E1:E2)");
  ASSERT_TRUE(sample.IsNumber());
  EXPECT_NEAR(sample.GetAsNumber(), std::sqrt(32.0 / 7.0), 1e-15);
}

TEST_F(DatabaseFunctions, ErrorsInSelectedFields) {
  // Bob's score becomes #N/A. Sums and variances pass the error on, DCOUNT counts only the seven
  // numbers, and DCOUNTA counts all eight filled cells.
  book.SetCell("B3", TCellValue::FromError(dzv::ErrNA));
  EXPECT_EQ(Eval("DSUM(A1:C9,\"Score\",E1:E2)"), "#N/A");
  EXPECT_EQ(Eval("DCOUNT(A1:C9,\"Score\",E1:E2)"), "7");
  EXPECT_EQ(Eval("DCOUNTA(A1:C9,\"Score\",E1:E2)"), "8");
  EXPECT_EQ(Eval("DVAR(A1:C9,\"Score\",E1:E2)"), "#N/A");
}

TEST_F(DatabaseFunctions, VarianceFormsEqualPythonStatistics) {
  // Here row serves as the column counter, so the three headers fill row 1 of sheet 2.
  int32_t row = 1;
  for (const char* h : {"Region", "Qty", "Price"})
    book.SetValue(2, 1, row++, TCellValue::FromString(U16(h)));
  row = 1;
  // Each CSV record fills the next row from row 2 on: the region as text, then two numbers.
  for (const auto& r : ReadFixtureCsv("../functions/db_records.csv")) {
    ++row;
    book.SetValue(2, row, 1, TCellValue::FromString(U16(r[0])));
    book.SetValue(2, row, 2, TCellValue::FromNumber(std::stod(r[1])));
    book.SetValue(2, row, 3, TCellValue::FromNumber(std::stod(r[2])));
  }
  // One header row plus 500 records.
  ASSERT_EQ(row, 501);
  // North with Qty > 50; South; Price < 100.
  const char* criteria[4][3] = {{"Region", "Qty", "Price"}, {"North", ">50", ""}, {"South", "", ""}, {"", "", "<100"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      if (*criteria[r][c]) book.SetValue(2, r + 1, 5 + c, TCellValue::FromString(U16(criteria[r][c])));
  book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
  std::map<std::string, double> expected;
  for (const auto& r : ReadFixtureCsv("../functions/db_expected.csv")) expected[r[0]] = std::stod(r[1]);
  // Six function names, each compared against its expected value.
  ASSERT_EQ(expected.size(), 6u);
  for (const auto& [name, value] : expected) {
    const dzv::TFormulaValue v = book.Eval(name + "(Sheet2!A1:C501,\"Price\",Sheet2!E1:G4)");
    ASSERT_TRUE(v.IsNumber()) << name << ": " << ResultText(v);
    // The tolerance is relative, so an expected value of 0 would demand an exact match.
    EXPECT_LE(std::fabs(v.GetAsNumber() - value), 1e-12 * std::fabs(value)) << name;
  }
}

}  // namespace
}  // namespace dzvtest
