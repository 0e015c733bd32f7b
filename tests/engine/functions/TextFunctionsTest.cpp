// The text functions over the cases that decide their behaviour: cuts,
// case, trimming, searches with and without wildcards, substitutions,
// joins, code points, formula texts; and the bounds on what a formula may
// make allocate.
#include <gtest/gtest.h>

#include "engine/functions/TextInfoTestWorkbook.h"

namespace dzvtest {
namespace {

// Uses the same fixture shape as the conversion tests, with the functions registered again before
// every test.
class TextFunctions : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTextAndInfoFunctions(); }
  TTextInfoWorkbook book;
  void Check(const std::vector<TFormulaCase>& cases, bool arrayFormula = false) { CheckCases(book, cases, arrayFormula); }
};

TEST_F(TextFunctions, CutsCountCodeUnits) {
  Check({
      {"MID(\"abc\",2,5)", "'bc'"},
      {"MID(\"abc\",4,1)", "''"},
      {"MID(\"abc\",0,1)", "#VALUE!"},
      {"MID(\"abc\",1,-1)", "#VALUE!"},
      {"MID(\"abc\",2,3000000000)", "#NUM!"},
      {"LEFT(\"abc\")", "'a'"},
      {"LEFT(\"abc\",0)", "''"},
      {"RIGHT(\"abc\",5)", "'abc'"},
      {"RIGHT(\"abc\",2)", "'bc'"},
      {"LEFT(\"abc\",-1)", "#VALUE!"},
      {"LEFT(#DIV/0!,2)", "#DIV/0!"},
      {"LEN(\"abc\")", "3"},
      {"LEN(\"\")", "0"},
      {"LEN(12.5)", "4"},
      {"LEN(TRUE)", "4"},
      {"REPLACE(\"abcdef\",2,3,\"X\")", "'aXef'"},
      {"REPLACE(\"abc\",5,1,\"X\")", "'abcX'"},
      {"REPLACE(\"abc\",0,1,\"X\")", "#VALUE!"},
      {"CONCATENATE(\"a\",1,TRUE)", "'a1TRUE'"},
  });
}

// Array arguments apply element by element, so each position can succeed or fail on its own, as
// {1,−1} shows for LEFT.
TEST_F(TextFunctions, ArrayArgumentsGiveArrays) {
  Check({
      {"MID(\"abcdef\",{1,3},2)", "{'ab','cd'}"},
      {"MID(\"abc\",{1;0},1)", "{'a';#VALUE!}"},
      {"LEN({\"a\",\"bc\";\"\",\"def\"})", "{1,2;0,3}"},
      {"CONCATENATE({\"a\",\"b\"},\"x\")", "{'ax','bx'}"},
      {"SEARCH({\"b\",\"z\"},\"abc\")", "{2,#VALUE!}"},
      {"LEFT({\"ab\",\"cd\"},{1,-1})", "{'a',#VALUE!}"},
  }, true);
}

// PROPER capitalises after any non-letter, digits and apostrophes included, hence "2Nd" and
// "O'Neil". Upper-casing ß lengthens the text. TRIM keeps runs of spaces inside the text but drops
// a leading tab. CLEAN removes codes below 32 and keeps 127.
TEST_F(TextFunctions, CaseTrimAndClean) {
  Check({
      {"PROPER(\"hello wORLD 2nd\")", "'Hello World 2Nd'"},
      {"PROPER(\"o'neil-smith\")", "'O'Neil-Smith'"},
      {"UPPER(\"straße\")", "'STRASSE'"},
      {"LOWER(\"ΑΒΓ\")", "'αβγ'"},
      {"TRIM(\"  a   b  \")", "'a   b'"},
      {"TRIM(CHAR(9)&\"x\")", "'x'"},
      {"LEN(CLEAN(CHAR(127)&CHAR(31)&\"a\"&CHAR(0)))", "2"},
      {"CODE(CLEAN(CHAR(127)))", "127"},
      {"ASC(\"abc\")", "'abc'"},
  });
}

// An empty needle matches at the start position, up to one past the end (4 for "abc"); 5 is
// refused. SEARCH ignores case, takes ? and * as wildcards, and ~ makes the next one literal.
TEST_F(TextFunctions, FindIsExactSearchHasWildcards) {
  Check({
      {"FIND(\"B\",\"abc\")", "#VALUE!"},
      {"FIND(\"b\",\"abcb\",3)", "4"},
      {"FIND(\"\",\"abc\",3)", "3"},
      {"FIND(\"\",\"abc\",4)", "4"},
      {"FIND(\"\",\"abc\",5)", "#VALUE!"},
      {"FIND(\"a\",\"abc\",0)", "#VALUE!"},
      {"FIND(\"a\",\"abc\",-1)", "#VALUE!"},
      {"FIND(\"a\",#N/A)", "#N/A"},
      {"SEARCH(\"B\",\"abc\")", "2"},
      {"SEARCH(\"b?\",\"abc\")", "2"},
      {"SEARCH(\"~?\",\"a?c\")", "2"},
      {"SEARCH(\"b*d\",\"abcd\")", "2"},
      {"SEARCH(\"*c\",\"abc\",2)", "2"},
      {"SEARCH(\"x\",\"abc\")", "#VALUE!"},
      {"SEARCH(\"a\",\"abc\",5)", "#VALUE!"},
      {"SEARCH(\"\",\"abc\",2)", "2"},
  });
}

// Without an instance number, matches are replaced left to right without overlap, so "aaa" gives
// "ba". Instances are counted at every position: "aa" occurs at 1 and at 2, so instance 2 gives
// "a"+"b" = "ab".
TEST_F(TextFunctions, SubstituteExactRept) {
  Check({
      {"SUBSTITUTE(\"aaa\",\"aa\",\"b\")", "'ba'"},
      {"SUBSTITUTE(\"aaa\",\"aa\",\"b\",2)", "'ab'"},
      {"SUBSTITUTE(\"aaa\",\"aa\",\"b\",3)", "'aaa'"},
      {"SUBSTITUTE(\"abc\",\"x\",\"y\",1)", "'abc'"},
      {"SUBSTITUTE(\"abc\",\"b\",\"y\",0)", "#VALUE!"},
      {"SUBSTITUTE(\"abc\",\"\",\"y\")", "'abc'"},
      {"SUBSTITUTE(\"a.b.c\",\".\",\"--\")", "'a--b--c'"},
      {"EXACT(\"a\",\"A\")", "FALSE"},
      {"EXACT(TRUE,\"TRUE\")", "TRUE"},
      {"EXACT(1,\"1\")", "TRUE"},
      {"REPT(\"ab\",0)", "''"},
      {"REPT(\"ab\",3)", "'ababab'"},
      {"REPT(\"ab\",-1)", "#VALUE!"},
      {"REPT(\"\",100000)", "''"},
      {"LEN(REPT(\"x\",32767))", "32767"},
  });
}

// 32767 units is the longest text REPT may make, and it is refused before anything is allocated. A
// count that still fits an int gives #VALUE!; 2147483648 does not fit and gives #NUM!.
TEST_F(TextFunctions, HugeRepetitionsAreRefusedBeforeAllocating) {
  Check({
      {"REPT(\"x\",32768)", "#VALUE!"},
      {"REPT(\"x\",2147483647)", "#VALUE!"},
      {"REPT(\"xy\",2147483647)", "#VALUE!"},
      {"REPT(\"x\",2147483648)", "#NUM!"},
      {"SUBSTITUTE(REPT(\"a\",30000),\"a\",REPT(\"b\",30000))", "#VALUE!"},
      {"LEN(SUBSTITUTE(REPT(\"a\",30000),\"a\",\"bc\"))", "60000"},
  });
}

TEST_F(TextFunctions, CodePointsOutsideTheBasicPlane) {
  // U+1F600 is stored as a surrogate pair, so LEN counts 2 and MID needs length 2 to return it
  // whole.
  book.SetText("A1", "\xF0\x9F\x98\x80");  // U+1F600
  book.SetText("A2", "a\xF0\x9F\x98\x80" "b");
  // UNICHAR refuses the first surrogate (55296 is U+D800) and 1114112, one past U+10FFFF, with
  // #N/A, but refuses 0 with #VALUE!.
  Check({
      {"LEN(A1)", "2"},
      {"UNICODE(A1)", "128512"},
      {"UNICHAR(128512)=A1", "TRUE"},
      {"MID(A2,2,2)=A1", "TRUE"},
      {"UNICODE(\"A\")", "65"},
      {"UNICODE(\"\")", "#VALUE!"},
      {"UNICHAR(65)", "'A'"},
      {"UNICHAR(65.9)", "'A'"},
      {"UNICHAR(0)", "#VALUE!"},
      {"UNICHAR(55296)", "#N/A"},
      {"UNICHAR(57344)", "#N/A"},
      {"UNICHAR(64976)", "#N/A"},
      {"UNICHAR(65534)", "#N/A"},
      {"UNICHAR(65535)", "#N/A"},
      {"UNICHAR(131071)", "#N/A"},
      {"UNICHAR(1114112)", "#N/A"},
      {"UNICHAR(-1)", "#N/A"},
  });
}

TEST_F(TextFunctions, TextJoinAndConcat) {
  book.SetText("A1", "a");
  book.SetText("B1", "b");
  book.SetText("A2", "c");
  book.SetNumber("B3", 4);
  book.SetText("D1", "-");
  book.SetText("D2", "+");
  // Ranges are read with their empty cells: A1:B3 without skipping gives a,b,c,,,4. The delimiters
  // from D1:D2 are used in turn, − then +. Over A:XFD the six nonempty cells and five commas make
  // 11 units. Two 20000-unit parts exceed the length limit.
  Check({
      {"TEXTJOIN(\",\",FALSE,\"a\",\"b\")", "'a,b'"},
      {"TEXTJOIN(\",\",TRUE,\"a\",\"\",\"b\")", "'a,b'"},
      {"TEXTJOIN(\",\",FALSE,\"a\",\"\",\"b\")", "'a,,b'"},
      {"TEXTJOIN(\",\",FALSE,\"\",\"b\")", "',b'"},
      {"TEXTJOIN(\",\",TRUE,A1:B3)", "'a,b,c,4'"},
      {"TEXTJOIN(\",\",FALSE,A1:B3)", "'a,b,c,,,4'"},
      {"TEXTJOIN(D1:D2,TRUE,A1:B3,\"z\")", "'a-b+c-4+z'"},
      {"TEXTJOIN({\"-\",\"+\"},TRUE,\"x\",A1:B1,\"y\")", "'x-a+b-y'"},
      {"TEXTJOIN(\",\",TRUE,{\"p\",\"q\";\"\",\"r\"})", "'p,q,r'"},
      {"TEXTJOIN(\",\",TRUE,\"a\",1/0)", "#DIV/0!"},
      {"TEXTJOIN(\",\",\"x\",\"a\")", "#VALUE!"},
      {"TEXTJOIN(\",\",{TRUE,FALSE},\"a\",\"\",\"b\")", "{'a,b','a,,b'}"},
      {"CONCAT(A1:B3)", "'abc4'"},
      {"CONCAT(\"x\",A1:A2,{1,2})", "'xac12'"},
      {"CONCAT(A1:A2,#REF!)", "#REF!"},
      {"LEN(TEXTJOIN(\",\",FALSE,A:A))", "#VALUE!"},
      {"LEN(TEXTJOIN(\"\",FALSE,A:A))", "2"},
      {"LEN(TEXTJOIN(\",\",TRUE,A:XFD))", "11"},
      {"TEXTJOIN(\",\",TRUE,REPT(\"x\",20000),REPT(\"y\",20000))", "#VALUE!"},
  });
}

TEST_F(TextFunctions, HyperlinkGivesWhatTheCellShows) {
  // HYPERLINK gives its second argument when present and otherwise the link text. An error in
  // either argument is the result.
  Check({
      {"HYPERLINK(\"x\",\"y\")", "'y'"},
      {"HYPERLINK(\"x\")", "'x'"},
      {"HYPERLINK(#N/A,\"y\")", "#N/A"},
      {"HYPERLINK(\"x\",#DIV/0!)", "#DIV/0!"},
  });
}

TEST_F(TextFunctions, FormulaText) {
  book.SetFormulaText("A1", "1+2");
  book.SetNumber("B1", 5);
  book.SetFormulaText("A2", "SUM(B1,3)");
  // The third argument places a formula in A1 of sheet 2, read here through Sheet2!A1. A range
  // gives an array with #N/A for cells without a formula.
  book.SetFormulaText("A1", "A1", 2);
  Check({
      {"FORMULATEXT(A1)", "'=1+2'"},
      {"FORMULATEXT(B1)", "#N/A"},
      {"FORMULATEXT(C9)", "#N/A"},
      {"FORMULATEXT(Sheet2!A1)", "'=A1'"},
      {"FORMULATEXT(A1:B2)", "{'=1+2',#N/A;'=SUM(B1,3)',#N/A}"},
      {"FORMULATEXT(1)", "#VALUE!"},
      {"FORMULATEXT(A:XFD)", "#NUM!"},
  }, true);
}

}  // namespace
}  // namespace dzvtest
