// SUMIF to MAXIFS: the sum range that takes the criteria range's shape,
// empty positions counted arithmetically, arrays of criteria, shapes that
// differ, dates written as criteria texts, and how many cells a walk reads.
#include <gtest/gtest.h>

#include "engine/core/DzvConsts.h"
#include "engine/functions/SelectionTestSupport.h"

namespace dzvtest {
namespace {

using dzv::TCellValue;

// Each test gets a new workbook that SetUp fills with small columns. They mix numbers, numeric
// texts, plain texts, errors, gaps and dates, so that the criteria cases can tell these kinds
// apart.
class ConditionalAggregates : public ::testing::Test {
 protected:
  void SetUp() override {
    // A1:A3 1, 2, 3 beside B1:B3 10, 20, 30.
    for (int r = 1; r <= 3; ++r) {
      // A1:A3 holds 1, 2, 3 and B1:B3 holds 10, 20, 30. For example, SUMIF(A1:A3,">1",B1:B3) picks
      // rows 2 and 3 and gives 20+30 = 50.
      book.SetValue(1, r, 1, TCellValue::FromNumber(r));
      book.SetValue(1, r, 2, TCellValue::FromNumber(10 * r));
    }
    // C1:C4 "5", 5, "x", #DIV/0! beside D1:D4 1, 2, 4, 8.
    book.SetCell("C1", TCellValue::FromString(u"5"));
    // C1 is the text "5" and C2 is the number 5. SUMIF(C1:C4,5,D1:D4) = 1+2 = 3 therefore shows
    // that a number criteria matches both, while SUMIF(C1:C4,5) = 5 adds only the number.
    book.SetCell("C2", TCellValue::FromNumber(5));
    book.SetCell("C3", TCellValue::FromString(u"x"));
    book.SetCell("C4", TCellValue::FromError(dzv::ErrDiv0));
    // D1:D4 holds 1, 2, 4, 8 through 1 << (r-1). Because these are powers of two, each sum shows
    // exactly which rows matched.
    for (int r = 1; r <= 4; ++r) book.SetValue(1, r, 4, TCellValue::FromNumber(1 << (r - 1)));
    // F1, F3 stored (x, y); G1:G4 sums 1, 2, 4, 8.
    book.SetCell("F1", TCellValue::FromString(u"x"));
    book.SetCell("F3", TCellValue::FromString(u"y"));
    // F2 and F4 are never stored. SUMIF(F1:F4,"",G1:G4) = 2+8 = 10 shows that the empty criteria
    // selects the unstored positions.
    for (int r = 1; r <= 4; ++r) book.SetValue(1, r, 7, TCellValue::FromNumber(1 << (r - 1)));
    // H1:H3 1, #DIV/0!, 3 summed beside A1:A3.
    book.SetCell("H1", TCellValue::FromNumber(1));
    // SUMIF(A1:A3,">0",H1:H3) is expected to be 1+3 = 4, so the error in H2 of the summed range
    // does not reach the result.
    book.SetCell("H2", TCellValue::FromError(dzv::ErrDiv0));
    book.SetCell("H3", TCellValue::FromNumber(3));
    // K1:K3 dates of 2023-12-31, 2024-01-01 and 2024-03-01.
    book.SetCell("K1", TCellValue::FromDateTime(45291));
    book.SetCell("K2", TCellValue::FromDateTime(45292));
    book.SetCell("K3", TCellValue::FromDateTime(45352));
    // M3 is the only stored cell beside K3. So COUNTIFS(K3:M3,">0") counts 2, while K1:M1 holds
    // only K1 and counts 1.
    book.SetCell("M3", TCellValue::FromNumber(5));
  }
  // Formulas are evaluated as if entered at Z100, which no test fills. arrayFormula switches to
  // array evaluation.
  std::string Eval(const std::string& formula, bool arrayFormula = false) {
    return ResultText(book.Eval(formula, "Z100", arrayFormula));
  }
  TSelectionTestWorkbook book;
};

TEST_F(ConditionalAggregates, Cases) {
  // Each pair holds a formula and the text its result must render as. SUMIF(A1:A3,">0",B1)
  // stretches B1 to A1:A3's shape: 10+20+30 = 60. COUNTIF(A1:A10,"") = 7 counts the unstored
  // A4:A10.
  const std::pair<const char*, const char*> cases[] = {
      {"SUMIF(A1:A3,\">1\")", "5"},
      {"SUMIF(A1:A3,\">0\",B1)", "60"},
      {"SUMIF(A1:A3,\">1\",B1:B3)", "50"},
      {"SUMIF(C1:C4,5,D1:D4)", "3"},
      {"SUMIF(C1:C4,5)", "5"},
      {"SUMIF(A1:A3,\">0\",H1:H3)", "4"},
      {"SUMIF(F1:F4,\"\",G1:G4)", "10"},
      {"SUMIF(F1:F4,\"x\",G1:G4)", "1"},
      {"SUMIF(A1:A3,{\">1\",\">2\"})", "{5,3}"},
      {"SUMIF((A1:A2,A3),\">0\")", "#VALUE!"},
      {"COUNTIF(A1:A10,\"\")", "7"},
      {"COUNTIF(A1:A10,\"*\")", "10"},
      {"COUNTIF(C1:C4,#DIV/0!)", "1"},
      {"COUNTIF(C1:C4,1/0)", "1"},
      {"COUNTIF(A1:B3,\">=10\")", "3"},
      {"AVERAGEIF(A1:A3,\">1\")", "2.5"},
      {"AVERAGEIF(C1:C4,\"x\")", "#DIV/0!"},
      {"AVERAGEIF(A1:A3,\">1\",B1:B3)", "25"},
      {"COUNTIFS(A1:A3,\">0\",B1:B4,\">0\")", "#VALUE!"},
      {"COUNTIFS(A1:A3,\">0\",B1:B3)", "#N/A"},
      {"COUNTIFS(A1:A3,\">1\",B1:B3,\"<30\")", "1"},
      {"COUNTIFS(K1:M1,\">0\")", "1"},
      {"COUNTIFS(K3:M3,\">0\")", "2"},
      {"COUNTIFS(A1:A5,\"\")", "2"},
      {"SUMIFS(B1:B3,A1:A3,\">1\")", "50"},
      {"SUMIFS(B1:B3,A1:A3,\">1\",A1:A3,\"<3\")", "20"},
      {"SUMIFS(B1:B3,A1:A3,{1,3})", "{10,30}"},
      {"AVERAGEIFS(B1:B3,A1:A3,\">1\")", "25"},
      {"AVERAGEIFS(B1:B3,A1:A3,\">5\")", "#DIV/0!"},
      {"MINIFS(B1:B3,A1:A3,\">1\")", "20"},
      {"MAXIFS(B1:B3,A1:A3,\"<3\")", "20"},
      {"MINIFS(B1:B3,A1:A3,\">5\")", "0"},
      {"MAXIFS(C1:C4,D1:D4,\">0\")", "5"},
      {"COUNTIFS(K1:K3,\">=1/1/2024\")", "2"},
      {"COUNTIFS(K1:K3,\">=2024-01-01\")", "2"},
      {"COUNTIF(K1:K3,\"2024-03-01\")", "1"},
      {"SUMIF(K1:K3,\"<1/1/2024\",A1:A3)", "1"},
  };
  // Each failure is reported with its formula, so a single broken case does not hide the others.
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
}

TEST_F(ConditionalAggregates, DatesInTheNineteenOFourSystem) {
  // The flag is set before K1:K3 are stored again with SetUp's serials.
  book.Dates1904 = true;
  book.SetCell("K1", TCellValue::FromDateTime(45291));
  book.SetCell("K2", TCellValue::FromDateTime(45292));
  book.SetCell("K3", TCellValue::FromDateTime(45352));
  // The same calendar dates: a criteria text is read in the workbook's date system.
  EXPECT_EQ(Eval("COUNTIFS(K1:K3,\">=1/1/2024\")"), "2");
}

TEST_F(ConditionalAggregates, WholeColumnReadsOnlyStoredCells) {
  // C1:C100 of Sheet2 holds 1 to 100, and the rest of column C stays unstored.
  for (int32_t r = 1; r <= 100; ++r) book.SetValue(2, r, 3, TCellValue::FromNumber(r));
  book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
  // CellReads is reset so that only the reads of the next formula are counted.
  book.CellReads = 0;
  EXPECT_EQ(Eval("COUNTIF(Sheet2!C:C,\">50\")"), "50");
  // A whole-column COUNTIF reads exactly the 100 stored cells, not MaxRowCount() positions.
  EXPECT_EQ(book.CellReads, 100);
  // The empty positions of the column are counted, not read.
  book.CellReads = 0;
  // The empty criteria counts every unstored row, MaxRowCount() - 100, yet still reads only 100
  // cells.
  EXPECT_EQ(Eval("COUNTIF(Sheet2!C:C,\"\")"), std::to_string(dzv::DzvConsts::MaxRowCount() - 100));
  EXPECT_EQ(book.CellReads, 100);
  // The values above 90 are 91 to 100, whose sum is 10 × 95.5 = 955.
  EXPECT_EQ(Eval("SUMIFS(Sheet2!C:C,Sheet2!C:C,\">90\")"), "955");
  // Two criteria on the same column intersect: 6 to 10 gives 5 cells.
  EXPECT_EQ(Eval("COUNTIFS(Sheet2!C:C,\"<=10\",Sheet2!C:C,\">5\")"), "5");
}

}  // namespace
}  // namespace dzvtest
