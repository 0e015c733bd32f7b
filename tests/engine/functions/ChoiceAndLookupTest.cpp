// TRUE to IFNA and VLOOKUP to ADDRESS over a small sheet: the cases the
// functions are known by, the lazy branches, the references that INDEX,
// OFFSET, IF, IFS and SWITCH hand to their callers, and the lookup cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <regex>

#include "engine/formulas/LookupCache.h"
#include "engine/functions/SelectionTestSupport.h"

namespace dzvtest {
namespace {

using dzv::TCellValue;

class ChoiceAndLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // A: 1, (empty), 3, 5 beside their names in B.
    book.SetCell("A1", TCellValue::FromNumber(1));
    book.SetCell("A3", TCellValue::FromNumber(3));
    book.SetCell("A4", TCellValue::FromNumber(5));
    const char* names[] = {"one", "two", "three", "five"};
    for (int i = 0; i < 4; ++i) book.SetValue(1, i + 1, 2, TCellValue::FromString(U16(names[i])));
    // D: texts for exact and wildcard lookups, E their positions.
    const char* texts[] = {"apple", "Banana", "b*", "*star", "cherry", "date", "elder", "fig"};
    for (int i = 0; i < 8; ++i) {
      book.SetValue(1, i + 1, 4, TCellValue::FromString(U16(texts[i])));
      book.SetValue(1, i + 1, 5, TCellValue::FromNumber(i + 1));
    }
    // G1:I3: 1 .. 9 row by row.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) book.SetValue(1, r + 1, 7 + c, TCellValue::FromNumber(r * 3 + c + 1));
  }
  std::string Eval(const std::string& formula, bool arrayFormula = false) {
    return ResultText(book.Eval(formula, "Z100", arrayFormula));
  }
  TCalcTestWorkbook book;
};

TEST_F(ChoiceAndLookup, ConditionalAndChoiceFunctions) {
  const std::pair<const char*, const char*> cases[] = {
      {"TRUE()", "TRUE"},
      {"FALSE()", "FALSE"},
      {"IF(TRUE,1)", "1"},
      {"IF(FALSE,1)", "FALSE"},
      {"IF(Z1,1,2)", "2"},
      {"IF(\"yes\",1,2)", "#VALUE!"},
      {"IF(\"TRUE\",1,2)", "1"},
      {"IF(FALSE,1/0,3)", "3"},
      {"IF(TRUE,3,1/0)", "3"},
      {"IF(#REF!,1,2)", "#REF!"},
      {"IF({TRUE,FALSE},{1,2},9)", "{1,9}"},
      {"IF({TRUE;FALSE;TRUE},{1;2},0)", "{1;0;#N/A}"},
      {"IF({TRUE,FALSE},5)", "{5,FALSE}"},
      {"SUM(IF(TRUE,G1:G3,H1:H3))", "12"},
      {"SUM(IF(A2,G1:G3,H1:H3))", "15"},
      {"1+IFS(FALSE,5,TRUE,7)", "8"},
      {"IFS(FALSE,1)", "#N/A"},
      {"IFS(\"x\",1)", "#VALUE!"},
      {"IFS(1/0,1,TRUE,2)", "#DIV/0!"},
      {"IFS(TRUE,5,1/0,6)", "5"},
      {"IFS({TRUE,\"x\",FALSE},1)", "{1,#N/A,#N/A}"},
      {"IFS({FALSE,TRUE},1,TRUE,{7,8})", "{7,1}"},
      {"SUM(2,SWITCH(1,1,10))", "12"},
      {"SWITCH(3,1,\"a\",2,\"b\")", "#N/A"},
      {"SWITCH(3,1,\"a\",\"z\")", "z"},
      {"SWITCH(\"A\",\"a\",1)", "1"},
      {"SWITCH(2,1/0,1,2,2)", "#DIV/0!"},
      {"SWITCH({1,2,3},1,\"a\",2,\"b\",\"z\")", "{a,b,z}"},
      {"SUM(SWITCH(2,1,G1:G3,2,H1:H3))", "15"},
      {"CHOOSE(0,1,2)", "#VALUE!"},
      {"CHOOSE(3,1,2)", "#VALUE!"},
      {"CHOOSE(2,1,#N/A)", "#N/A"},
      {"CHOOSE(1.9,\"a\",\"b\")", "a"},
      {"CHOOSE({1,2},\"a\",\"b\")", "{a,b}"},
      {"IFERROR(1/0,5)", "5"},
      {"IFERROR(7,1/0)", "7"},
      {"IFERROR({1,#N/A,3},0)", "{1,0,3}"},
      {"IFERROR({1,#N/A;#REF!,4},{10,20;30,40})", "{1,20;30,4}"},
      {"IFNA(1/0,5)", "#DIV/0!"},
      {"IFNA(#N/A,5)", "5"},
      {"IFNA({#N/A,#DIV/0!},0)", "{0,#DIV/0!}"},
      {"NOT({TRUE,0,\"x\"})", "{FALSE,TRUE,#VALUE!}"},
      {"NOT(Z1)", "TRUE"},
      {"NOT(\"abc\")", "#VALUE!"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
}

TEST_F(ChoiceAndLookup, BranchesAsReferences) {
  // The chosen branch stands where a reference is expected.
  EXPECT_EQ(Eval("ROWS(IF(TRUE,G1:G3,H1))"), "3");
  EXPECT_EQ(Eval("COLUMNS(IFS(FALSE,G1,TRUE,G1:I1))"), "3");
  EXPECT_EQ(Eval("ROW(SWITCH(2,1,G1,2,G2:G3))"), "2");
  EXPECT_EQ(Eval("SUM(INDEX(G1:I3,2,0):I3)"), "39");
  EXPECT_EQ(Eval("AREAS(OFFSET(G1,0,0,2,2))"), "1");
  EXPECT_EQ(Eval("SUM(OFFSET(G1,1,0,2,1))"), "11");
}

TEST_F(ChoiceAndLookup, LookupAndReferenceFunctions) {
  const std::pair<const char*, const char*> cases[] = {
      {"VLOOKUP(2.5,{1,\"a\";2,\"b\";3,\"c\"},2)", "b"},
      {"VLOOKUP(0.5,{1,\"a\";2,\"b\";3,\"c\"},2)", "#N/A"},
      {"VLOOKUP(3,{1,\"a\";2,\"b\";3,\"c\"},2,FALSE)", "c"},
      {"VLOOKUP(4,A1:B4,2)", "three"},
      {"VLOOKUP(5,A1:B4,2)", "five"},
      {"VLOOKUP(0,A1:B4,2)", "#N/A"},
      {"VLOOKUP(\"m\",A1:B4,2)", "#N/A"},
      {"VLOOKUP(5,A1:B4,3,FALSE)", "#REF!"},
      {"VLOOKUP(5,A1:B4,0)", "#VALUE!"},
      {"VLOOKUP(5,7,2)", "#N/A"},
      {"VLOOKUP(Z1,A1:B4,2,FALSE)", "#N/A"},
      {"VLOOKUP(\"b*\",D1:E8,2,FALSE)", "2"},
      {"VLOOKUP(\"B?N*\",D1:E8,2,FALSE)", "2"},
      {"VLOOKUP(\"b~*\",D1:E8,2,FALSE)", "3"},
      {"VLOOKUP(\"~*star\",D1:E8,2,FALSE)", "4"},
      {"VLOOKUP(\"CHERRY\",D1:E8,2,FALSE)", "5"},
      {"HLOOKUP(\"b\",{\"a\",\"b\";1,2},2,FALSE)", "2"},
      {"HLOOKUP(5,G1:I3,2)", "6"},
      {"HLOOKUP(0,G1:I3,2)", "#N/A"},
      {"HLOOKUP(2,G1:I3,3)", "8"},
      {"HLOOKUP(3,G1:I3,3,FALSE)", "9"},
      {"HLOOKUP(3,G1:I3,4,FALSE)", "#REF!"},
      {"HLOOKUP(3,G1:I20,10,FALSE)", "<empty>"},
      {"MATCH(3,{1,3,5},0)", "2"},
      {"MATCH(4,{1,3,5},1)", "2"},
      {"MATCH(9,{1,3,5},1)", "3"},
      {"MATCH(0,{1,3,5},1)", "#N/A"},
      {"MATCH(4,{5,3,1},-1)", "1"},
      {"MATCH(4,G1:H2,1)", "#N/A"},
      {"MATCH(1,G1:G3,\"x\")", "#REF!"},
      {"MATCH(7,G1:G3,1)", "3"},
      {"MATCH(5,H1:H3,0)", "2"},
      {"MATCH(\"c*\",D1:D8,0)", "5"},
      {"MATCH(4,A1:A4)", "3"},
      {"LOOKUP(4,{1,3,5},{\"a\",\"b\",\"c\"})", "b"},
      {"LOOKUP(2,{1,2;3,4;5,6})", "2"},
      {"LOOKUP(4,{1,2,3;4,5,6})", "6"},
      {"LOOKUP(5,G1:G3,I1:I3)", "6"},
      {"LOOKUP(8,G1:I3)", "9"},
      {"INDEX(G1:I3,2,3)", "6"},
      {"SUM(INDEX(G1:I3,0,2))", "15"},
      {"INDEX((A1:B2,D1:E2),1,1,2)", "apple"},
      {"INDEX((G1:H2,G3:I3),1,1,2)", "7"},
      {"INDEX(G1:G3,3)", "7"},
      {"INDEX(G1:I1,3)", "3"},
      {"INDEX(G1:I3,4,1)", "#REF!"},
      {"INDEX(G1:I3,1,1,2)", "#REF!"},
      {"INDEX({1,2;3,4},2,1)", "3"},
      {"INDEX({1,2;3,4},0,2)", "{2;4}"},
      {"INDEX({1,2,3},2)", "2"},
      {"SUM(OFFSET(G1,1,1,-2,-2))", "12"},
      {"ROWS(OFFSET(G1,1,1,-2,-2))", "2"},
      {"OFFSET(G1,-1,0)", "#REF!"},
      {"OFFSET(G1,0,0,0)", "#REF!"},
      {"SUM(OFFSET(G1:H2,0,0))", "12"},
      {"OFFSET(G1,2,2)", "9"},
      {"ROW()", "100"},
      {"COLUMN()", "26"},
      {"ROW(G2:G4)", "2"},
      {"COLUMN(C5)", "3"},
      {"ROWS(A1:A10)", "10"},
      {"COLUMNS({1,2,3})", "3"},
      {"ROWS((A1,B2))", "#REF!"},
      {"AREAS((A1,B2:C3))", "2"},
      {"AREAS(A1:B2)", "1"},
      {"AREAS(5)", "#REF!"},
      {"TRANSPOSE({1,2,3})", "{1;2;3}"},
      {"TRANSPOSE(G1:H1)", "#VALUE!"},
      {"ADDRESS(2,3)", "$C$2"},
      {"ADDRESS(2,3,4)", "C2"},
      {"ADDRESS(2,3,3)", "$C2"},
      {"ADDRESS(2,3,2,FALSE)", "R2C[3]"},
      {"ADDRESS(2,3,1,FALSE)", "R2C3"},
      {"ADDRESS(0,1)", "#VALUE!"},
      {"ADDRESS(1,1,9)", "#VALUE!"},
      {"ADDRESS(1,1,1,TRUE,\"My Sheet\")", "'My Sheet'!$A$1"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
}

TEST_F(ChoiceAndLookup, ArrayFormulas) {
  EXPECT_EQ(Eval("TRANSPOSE(G1:I2)", true), "{1,4;2,5;3,6}");
  EXPECT_EQ(Eval("ROW(G2:G4)", true), "{2;3;4}");
  EXPECT_EQ(Eval("COLUMN(G2:I2)", true), "{7,8,9}");
  EXPECT_EQ(Eval("OFFSET(G1,0,0,2,2)", true), "{1,2;4,5}");
  EXPECT_EQ(Eval("MATCH({1,7},G1:G3,0)", true), "{1,3}");
  EXPECT_EQ(Eval("MATCH(4,G1:G3,{1,-1,0})", true), "{2,#N/A,2}");
}

TEST_F(ChoiceAndLookup, WildcardLookupsBypassTheCache) {
  dzv::TLookupCache cache;
  book.Lookup = &cache;
  // Scans and remembers the column down to "cherry" (row 5).
  EXPECT_EQ(Eval("VLOOKUP(\"cherry\",D1:E8,2,FALSE)"), "5");
  // Resuming after row 5, or asking the cache for the text "b*", would miss.
  EXPECT_EQ(Eval("VLOOKUP(\"b*\",D1:E8,2,FALSE)"), "2");
  EXPECT_EQ(Eval("VLOOKUP(\"?pple\",D1:E8,2,FALSE)"), "1");
  EXPECT_EQ(Eval("VLOOKUP(\"b~*\",D1:E8,2,FALSE)"), "3");
  // Plain texts still come from the cache.
  book.CellReads = 0;
  EXPECT_EQ(Eval("VLOOKUP(\"BANANA\",D1:E8,2,FALSE)"), "2");
  EXPECT_EQ(book.CellReads, 1);
  book.Lookup = nullptr;
}

TEST_F(ChoiceAndLookup, ExactLookupsReadTheFirstColumnAboutOnce) {
  for (int32_t r = 1; r <= 10000; ++r) {
    book.SetValue(2, r, 1, TCellValue::FromNumber(r));
    book.SetValue(2, r, 2, TCellValue::FromNumber(2.0 * r));
  }
  book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
  std::vector<int32_t> keys(10000);
  for (int32_t i = 0; i < 10000; ++i) keys[static_cast<size_t>(i)] = i + 1;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(63));
  dzv::TLookupCache cache;
  book.Lookup = &cache;
  book.CellReads = 0;
  for (const int32_t k : keys)
    ASSERT_EQ(Eval("VLOOKUP(" + std::to_string(k) + ",Sheet2!A1:B10000,2,FALSE)"), std::to_string(2 * k));
  // One scan of the first column and one read of each result.
  EXPECT_LE(book.CellReads, 20000 + 100);
  book.Lookup = nullptr;
}

// Exact MATCH answered from the recalculation's cache gives what the scan
// gives: numbers equal within the tolerance (the first such row, also when a
// closer number stands below it), texts ignoring case, booleans apart from
// numbers, empty cells and errors skipped, wildcards and empty values scanned.
TEST_F(ChoiceAndLookup, ExactMatchFromTheCacheEqualsTheScan) {
  const TCellValue column[] = {TCellValue::FromNumber(7),           TCellValue(),
                               TCellValue::FromNumber(1 + 1e-13),   TCellValue::FromNumber(1),
                               TCellValue::FromString(u"Pear"),     TCellValue::FromBoolean(true),
                               TCellValue::FromNumber(0),           TCellValue::FromError(dzv::ErrNA),
                               TCellValue::FromString(u"pe*"),      TCellValue::FromNumber(-2.5),
                               TCellValue::FromNumber(1e300),       TCellValue::FromString(u"")};
  for (int i = 0; i < 12; ++i) book.SetValue(1, 11 + i, 11, column[i]);
  const char* lookups[] = {"1",         "1+2e-13",  "1.0001",  "7",      "\"PEAR\"", "\"pe*\"", "\"pe~*\"",
                           "TRUE",      "FALSE",    "0",       "-2.5",   "1e300",    "\"\"",     "Z1",
                           "#N/A",      "\"q\"",    "2",       "K13",    "K11",      "1-1e-13"};
  for (const char* lookup : lookups) {
    const std::string formula = std::string("MATCH(") + lookup + ",K11:K22,0)";
    const std::string scanned = Eval(formula);
    // The table filled part way (to 7), or whole (no "none" in the column).
    for (const char* first : {"MATCH(7,K11:K22,0)", "MATCH(\"none\",K11:K22,0)"}) {
      dzv::TLookupCache cache;
      book.Lookup = &cache;
      Eval(first);
      EXPECT_EQ(Eval(formula), scanned) << formula << " after " << first;
      EXPECT_EQ(Eval(formula), scanned) << formula << " again after " << first;
      book.Lookup = nullptr;
    }
  }
}

TEST_F(ChoiceAndLookup, ExactMatchesReadTheColumnAboutOnce) {
  for (int32_t r = 1; r <= 10000; ++r) book.SetValue(2, r, 1, TCellValue::FromNumber(r * 0.5));
  book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
  std::vector<int32_t> keys(10000);
  for (int32_t i = 0; i < 10000; ++i) keys[static_cast<size_t>(i)] = i + 1;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(71));
  dzv::TLookupCache cache;
  book.Lookup = &cache;
  book.CellReads = 0;
  for (const int32_t k : keys)
    ASSERT_EQ(Eval("MATCH(" + std::to_string(k) + "/2,Sheet2!A1:A10000,0)"), std::to_string(k));
  EXPECT_EQ(Eval("MATCH(0.25,Sheet2!A1:A10000,0)"), "#N/A");
  EXPECT_LE(book.CellReads, 10000 + 100);
  book.Lookup = nullptr;
}

// Lookups over whole columns in arithmetic, comparisons and text joins are
// computed down to the first row after the used ones, which stands for the
// rest. Each case is checked against the answer written beside it and,
// where marked, against the same formula with its searched argument put
// under IF(TRUE, ...), which computes every row of its ranges (one whole
// column, in a plain formula only: a million rows). Sheet1 holds H1:H10 =
// 3,1,4,1,5,9,2,6,5,3, I1:I10 = 2,7,1,8,2,8,1,8,2,8 and K5 = 7; Sheet2 the
// same H and I, 7 in H1048570 and I1048576, so that its columns reach the
// sheet's last row, and Sheet3 the same H and I and 7 in H3000.
class WholeColumnLookups : public ::testing::Test {
 protected:
  void SetUp() override {
    const double h[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, i[] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8};
    for (int32_t sheet : {1, 2, 3})
      for (int32_t r = 1; r <= 10; ++r) {
        book.SetValue(sheet, r, 8, TCellValue::FromNumber(h[r - 1]));
        book.SetValue(sheet, r, 9, TCellValue::FromNumber(i[r - 1]));
      }
    book.SetCell("K5", TCellValue::FromNumber(7));
    book.SetValue(2, 1048570, 8, TCellValue::FromNumber(7));
    book.SetValue(2, 1048576, 9, TCellValue::FromNumber(7));
    book.SetValue(3, 3000, 8, TCellValue::FromNumber(7));
  }
  TCalcTestWorkbook book{{u"Sheet1", u"Sheet2", u"Sheet3"}};
};

TEST_F(WholeColumnLookups, AnswerAsTheWholeColumns) {
  struct TCase {
    const char* Formula;
    const char* Expected;
    const char* Searched = nullptr;  // the argument that IF(TRUE, ...) computes whole
  };
  const TCase cases[] = {
      {"VLOOKUP(9,$H:$I+0,2,FALSE)", "8"},
      {"VLOOKUP(9,$H$1:$I$60000+0,2,FALSE)", "8", "$H$1:$I$60000+0"},
      {"MATCH(9,$H:$H*1,0)", "6"},
      // The first row past the data, and the sheet's last row.
      {"MATCH(0,$H:$H*1,0)", "11"},
      {"VLOOKUP(0,$H:$I*1,2,FALSE)", "0"},
      {"MATCH(100,$H:$H*1,1)", "1048576", "$H:$H*1"},
      {"MATCH(0,$H:$H*1,-1)", "1048576"},
      {"MATCH(0,$H:$H*1,1)", "#N/A"},
      {"LOOKUP(2,1/($H:$H<>\"\"),$I:$I)", "8"},
      {"LOOKUP(2,1/($H:$H=\"\"),ROW($H:$H))", "1048576"},
      {"LOOKUP(2,1/($H:$H<>\"\"),ROW($H:$H))", "10"},
      {"LOOKUP(45,$H:$I+0)", "0"},
      {"LOOKUP(45,$H:$H+0,$I:$I+0)", "0"},
      {"VLOOKUP(45,$H:$I+0,2,TRUE)", "0"},
      {"HLOOKUP(3,$H:$I+0,1048576,FALSE)", "0"},
      {"HLOOKUP(3,$H:$I+0,1048577,FALSE)", "#REF!"},
      {"INDEX($K:$K,MATCH(7,$K:$K+0,0))", "7"},
      // Elements for which an empty cell is no neutral value.
      {"MATCH(\"\",$H:$H&\"\",0)", "11"},
      {"MATCH(\"zz\",$H:$H&\"\",1)", "1048576"},
      {"MATCH(2,1/$H:$H,1)", "10"},
      {"MATCH(TRUE,$H:$H=\"\",0)", "11"},
      {"MATCH(-1,-($H:$H<1),0)", "11"},
      {"MATCH(0,$H:$H^0,0)", "#N/A"},
      // Rows past the used ones named in the reference.
      {"MATCH(0,$H$1:$H$5000*1,0)", "11", "$H$1:$H$5000*1"},
      {"MATCH(100,$H$1:$H$5000*1,1)", "5000", "$H$1:$H$5000*1"},
      {"MATCH(\"zz\",$H$1:$I$5000&\"\",1)", "#N/A", "$H$1:$I$5000&\"\""},
      {"LOOKUP(2,1/($H$3:$H$5000=\"\"),ROW($H$3:$H$5000))", "5000", "1/($H$3:$H$5000=\"\")"},
      {"LOOKUP(2,1/($H$3:$H$5000<>\"\"),$K$3:$K$5000+1)", "1", "$K$3:$K$5000+1"},
      {"MATCH(0,$H$20:$H$5000*1,0)", "1", "$H$20:$H$5000*1"},
      {"MATCH(100,$H$20:$H$5000*1,1)", "4981", "$H$20:$H$5000*1"},
      {"VLOOKUP(0,$H$5:$I$5000-1,2,TRUE)", "-1", "$H$5:$I$5000-1"},
      {"HLOOKUP(8,$H$3:$I$5000*2,4998,FALSE)", "0", "$H$3:$I$5000*2"},
      {"HLOOKUP(8,$H$3:$I$5000*2,4999,FALSE)", "#REF!", "$H$3:$I$5000*2"},
      // Ranges of other rows: computed whole.
      {"MATCH(0,$H$1:$H$5000*$I$1:$I$10,0)", "#N/A", "$H$1:$H$5000*$I$1:$I$10"},
      {"MATCH(100,$H$2:$H$5000*$H$1:$H$4999,1)", "4999", "$H$2:$H$5000*$H$1:$H$4999"},
      {"MATCH(0,$H$1:$H$5000+$I$1:$I$5000,0)", "11", "$H$1:$H$5000+$I$1:$I$5000"},
      {"MATCH(0,$H$1:$H$5000*$H$1,0)", "11", "$H$1:$H$5000*$H$1"},
      {"MATCH(0,$H$1:$H$5000*$H$1:$I$1,0)", "#N/A", "$H$1:$H$5000*$H$1:$I$1"},
      // Columns whose data reach the last rows, and columns of two sheets
      // whose used rows differ.
      {"MATCH(7,Sheet2!$H$1040001:$H$1048576*1,0)", "8570", "Sheet2!$H$1040001:$H$1048576*1"},
      {"MATCH(0,Sheet2!$H$1048560:$H$1048576*1,1)", "10", "Sheet2!$H$1048560:$H$1048576*1"},
      {"MATCH(100,Sheet2!$I$1040001:$I$1048576*1,1)", "8576", "Sheet2!$I$1040001:$I$1048576*1"},
      {"MATCH(14,$H$1:$H$5000+Sheet3!$H$1:$H$5000,0)", "#N/A", "$H$1:$H$5000+Sheet3!$H$1:$H$5000"},
      {"MATCH(7,$H$1:$H$5000+Sheet3!$H$1:$H$5000,0)", "3000", "$H$1:$H$5000+Sheet3!$H$1:$H$5000"},
      {"MATCH(100,Sheet3!$H$1:$H$5000+$H$1:$H$5000,1)", "5000", "Sheet3!$H$1:$H$5000+$H$1:$H$5000"},
  };
  for (const TCase& c : cases)
    for (const bool array : {false, true}) {
      const std::string ours = ResultText(book.Eval(c.Formula, "Z100", array));
      EXPECT_EQ(ours, c.Expected) << c.Formula << (array ? " as an array formula" : "");
      // A million rows computed whole once is enough.
      if (!c.Searched || (array && std::regex_search(c.Searched, std::regex(R"(\$[A-Z]:)")))) continue;
      std::string whole = c.Formula;
      whole.replace(whole.find(c.Searched), std::strlen(c.Searched), std::string("IF(TRUE,") + c.Searched + ")");
      EXPECT_EQ(ours, ResultText(book.Eval(whole, "Z100", array)))
          << c.Formula << (array ? " as an array formula" : "") << " against " << whole;
    }
}

// A formula read while a whole column is computed short is calculated in
// full: J3 counts the rows of an expression over H1:H5000.
TEST_F(WholeColumnLookups, FormulasReadOnTheWayAreCalculatedWhole) {
  book.SetFormulaText("J3", "ROWS($H$1:$H$5000+0)");
  EXPECT_EQ(ResultText(book.Eval("VLOOKUP(5000,$J$1:$J$5000+0,1,FALSE)")), "5000");
  EXPECT_DOUBLE_EQ(book.Result("J3").Number, 5000);
}

}  // namespace
}  // namespace dzvtest
