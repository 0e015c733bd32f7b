// The information functions: the IS tests over values, errors and arrays,
// ERROR.TYPE and TYPE, ISREF, ISFORMULA over ranges, SHEET and SHEETS, and
// CELL's info types over stored cells, formats and column widths.
#include <gtest/gtest.h>

#include "engine/core/CellAlignment.h"
#include "engine/functions/TextInfoTestWorkbook.h"

namespace dzvtest {
namespace {

class InfoFunctions : public ::testing::Test {
 protected:
  // Registers the text and information functions before each test.
  void SetUp() override { RegisterTextAndInfoFunctions(); }
  // Four sheets in this order. SHEET numbers them 1 to 4, so "My Sheet" is 2 and "Third" is 3.
  TTextInfoWorkbook book{{u"Sheet1", u"My Sheet", u"Third", u"Fourth"}};
  void Check(const std::vector<TFormulaCase>& cases, bool arrayFormula = false, const char* at = "Z100",
             int32_t sheet = 1) {
    // Evaluates each case at cell "at" on the given sheet, as an array formula when asked.
    CheckCases(book, cases, arrayFormula, at, sheet);
  }
};

TEST_F(InfoFunctions, IsTestsTakeErrorsAsValues) {
  // A2 holds a formula giving empty text. It is text, not blank, while the untouched A1 is blank
  // and non-text.
  book.SetFormulaText("A2", "\"\"");
  book.SetNumber("A3", 5);
  Check({
      {"ISBLANK(A1)", "TRUE"},
      {"ISBLANK(A2)", "FALSE"},
      {"ISBLANK(\"\")", "FALSE"},
      {"ISERR(#N/A)", "FALSE"},
      {"ISERR(#REF!)", "TRUE"},
      {"ISNA(#N/A)", "TRUE"},
      {"ISNA(1)", "FALSE"},
      {"ISERROR(#REF!)", "TRUE"},
      {"ISERROR(1/0)", "TRUE"},
      {"ISNONTEXT(#N/A)", "TRUE"},
      {"ISNONTEXT(\"a\")", "FALSE"},
      {"ISNONTEXT(A1)", "TRUE"},
      {"ISTEXT(A2)", "TRUE"},
      {"ISTEXT(1)", "FALSE"},
      {"ISNUMBER(A3)", "TRUE"},
      {"ISNUMBER(\"5\")", "FALSE"},
      {"ISLOGICAL(TRUE)", "TRUE"},
      {"ISLOGICAL(1)", "FALSE"},
      {"ERROR.TYPE(#NULL!)", "1"},
      {"ERROR.TYPE(#DIV/0!)", "2"},
      {"ERROR.TYPE(#VALUE!)", "3"},
      {"ERROR.TYPE(#REF!)", "4"},
      {"ERROR.TYPE(#NAME?)", "5"},
      {"ERROR.TYPE(#NUM!)", "6"},
      {"ERROR.TYPE(#N/A)", "7"},
      {"ERROR.TYPE(#GETTING_DATA)", "8"},
      {"ERROR.TYPE(5)", "#N/A"},
      {"NA()", "#N/A"},
  });
}

TEST_F(InfoFunctions, IsTestsGoElementByElementOverArrays) {
  // A 1 x 1 array such as {5} gives a scalar TRUE, not an array.
  Check({
      {"ISNUMBER({1,\"a\";TRUE,2})", "{TRUE,FALSE;FALSE,TRUE}"},
      {"ISNUMBER({5})", "TRUE"},
      {"ISERROR({1,#N/A})", "{FALSE,TRUE}"},
      {"ERROR.TYPE({#N/A,1})", "{7,#N/A}"},
  });
}

TEST_F(InfoFunctions, Type) {
  book.SetText("A2", "x");
  // The empty A1 gives 1, the same type as a number.
  Check({
      {"TYPE(A1)", "1"},
      {"TYPE(5)", "1"},
      {"TYPE(A2)", "2"},
      {"TYPE(TRUE)", "4"},
      {"TYPE(#DIV/0!)", "16"},
      {"TYPE({1,2})", "64"},
  });
}

TEST_F(InfoFunctions, IsRefAndIsFormula) {
  book.SetFormulaText("A1", "1+1");
  book.SetNumber("B1", 2);
  book.SetFormulaText("C2", "B1*2");
  // Evaluated as array formulas, so ISFORMULA over A1:C2 returns a 2 x 3 array. Only A1 and C2
  // hold formulas.
  Check({
      {"ISREF(A1)", "TRUE"},
      {"ISREF(A1:B2)", "TRUE"},
      {"ISREF('My Sheet'!A1)", "TRUE"},
      {"ISREF(1)", "FALSE"},
      {"ISREF(\"A1\")", "FALSE"},
      {"ISREF(#REF!)", "FALSE"},
      {"ISFORMULA(A1)", "TRUE"},
      {"ISFORMULA(B1)", "FALSE"},
      {"ISFORMULA(A1:C2)", "{TRUE,FALSE,FALSE;FALSE,FALSE,TRUE}"},
      {"ISFORMULA(5)", "#NAME?"},
      {"ISFORMULA(Sheet1:Third!A1)", "#NAME?"},
      {"ISFORMULA(A1:XFD1048576)", "#NUM!"},
  }, true);
  // A whole column still gives a full array of 1048576 rows, while A1:XFD1048576 above gives
  // #NUM!.
  const dzv::TFormulaValue column = book.Eval("ISFORMULA(A:A)", "Z100", true);
  ASSERT_TRUE(column.IsArray());
  EXPECT_EQ(column.Array->size(), 1048576u);
  // The first element is A1, which holds a formula.
  EXPECT_EQ(Show(dzv::TFormulaValue::FromSingleValue((*column.Array)[0][0])), "TRUE");
}

TEST_F(InfoFunctions, SheetAndSheets) {
  // Evaluated on sheet 2, so SHEET() and SHEET(A1) give 2. 'My Sheet:Fourth' spans sheets 2 to 4,
  // so SHEETS gives 3.
  Check({
      {"SHEET()", "2"},
      {"SHEET(A1)", "2"},
      {"SHEET(Sheet1!A1)", "1"},
      {"SHEET(\"Third\")", "3"},
      {"SHEET(\"x\")", "#N/A"},
      {"SHEET(1/0)", "#DIV/0!"},
      {"SHEETS()", "4"},
      {"SHEETS(A1)", "1"},
      {"SHEETS('My Sheet:Fourth'!B3)", "3"},
      {"SHEETS(\"x\")", "#VALUE!"},
      {"SHEETS(5)", "#N/A"},
  }, false, "Z100", 2);
}

TEST_F(InfoFunctions, CellInfoTypes) {
  book.SetText("A1", "x");
  book.SetNumber("B1", 5);
  book.SetText("C1", "right");
  // From the expectations below: C1's format gives right alignment, so its prefix is '"'. B1's
  // format is unlocked, so protect gives 0. Column D is hidden, so its width reads 0.
  book.CellFormats[{1, 3}] = 7;
  book.Alignments[7] = static_cast<int32_t>(dzv::THDzvAlignment::Right);
  book.CellFormats[{1, 2}] = 8;
  book.Locked[8] = false;
  book.ColWidths[{1, 1}] = 2340;
  book.ColWidths[{1, 4}] = 2340;
  book.HiddenCols.insert({1, 4});
  // The third argument places the 3 on "My Sheet", as CELL("contents",'My Sheet'!B2) confirms.
  book.SetNumber("B2", 3, 2);
  Check({
      {"CELL(\"ROW\",B7:C9)", "7"},
      {"CELL(\"col\",B7:C9)", "2"},
      {"CELL(\"address\",A1)", "'$A$1'"},
      {"CELL(\"address\",'My Sheet'!B2)", "''My Sheet'!$B$2'"},
      {"CELL(\"type\",A1)", "'l'"},
      {"CELL(\"type\",B1)", "'v'"},
      {"CELL(\"type\",E1)", "'b'"},
      {"CELL(\"contents\",B1)", "5"},
      {"CELL(\"contents\",'My Sheet'!B2)", "3"},
      {"CELL(\"prefix\",A1)", "'''"},
      {"CELL(\"prefix\",C1)", "'\"'"},
      {"CELL(\"prefix\",B1)", "''"},
      {"CELL(\"protect\",A1)", "1"},
      {"CELL(\"protect\",B1)", "0"},
      {"CELL(\"width\",A1)", "8"},
      {"CELL(\"width\",D1)", "0"},
      {"CELL(\"format\",A1)", "#VALUE!"},
      {"CELL(\"\",A1)", "#VALUE!"},
      {"CELL(\"row\")", "#N/A"},
      {"CELL(#DIV/0!,A1)", "#DIV/0!"},
      {"CELL(\"row\",Sheet1:Third!A1)", "#VALUE!"},
      {"CELL(\"row\",1)", "#N/A"},
      {"CELL(\"filename\",A1)", "''"},
  });
  book.FileName = u"/home/user/books/Book1.xlsx";
  // With a file name set, only the last path part appears in brackets, followed by the sheet name.
  // With no file name the result was empty text.
  EXPECT_EQ(Show(book.Eval("CELL(\"filename\",'My Sheet'!A1)")), "'[Book1.xlsx]My Sheet'");
  book.ReferenceStyle = 1;
  // With ReferenceStyle set to 1, the address comes back in the same row-column form as the
  // written reference.
  EXPECT_EQ(Show(book.Eval("CELL(\"address\",R4C3)")), "'R4C3'");
}

}  // namespace
}  // namespace dzvtest
