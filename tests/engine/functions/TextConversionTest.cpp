// The number and text conversion functions: TEXT, VALUE, DOLLAR and FIXED
// under injected format settings, CODE and CHAR through the Windows-1252
// table, T and N, ROMAN with its five forms, ARABIC, BASE and DECIMAL.
#include <gtest/gtest.h>

#include "engine/core/DzvConsts.h"
#include "engine/core/FormatSettings.h"
#include "engine/functions/TextInfoTestWorkbook.h"

namespace dzvtest {
namespace {

// Shares its workbook setup and case checker with the text function tests. SetUp registers the
// text and info functions again before every test, because other suites of the binary register
// test tokens under some of their ids.
class TextConversion : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTextAndInfoFunctions(); }
  TTextInfoWorkbook book;
  // Forwards to CheckCases, which evaluates each formula at Z100 on sheet 1 and compares Show's
  // text. In that text strings are single-quoted and arrays are written {a,b;c,d}.
  void Check(const std::vector<TFormulaCase>& cases, bool arrayFormula = false) { CheckCases(book, cases, arrayFormula); }
};

// An empty format gives an empty text for a number but leaves a text argument as it is. Numeric
// text such as "1234.5" is formatted as a number, TRUE stays the word, and an error in either
// argument is the result.
TEST_F(TextConversion, TextFormatsNumbersDatesAndTexts) {
  Check({
      {"TEXT(5,\"\")", "''"},
      {"TEXT(\"abc\",\"\")", "'abc'"},
      {"TEXT(1234.567,\"#,##0.00\")", "'1,234.57'"},
      {"TEXT(\"1234.5\",\"0.0\")", "'1234.5'"},
      {"TEXT(0.25,\"0%\")", "'25%'"},
      {"TEXT(45000,\"yyyy-mm-dd\")", "'2023-03-15'"},
      {"TEXT(TRUE,\"0\")", "'TRUE'"},
      {"TEXT(#N/A,\"0\")", "#N/A"},
      {"TEXT(1,#DIV/0!)", "#DIV/0!"},
  });
}

// Under the default settings a thousands comma and surrounding spaces are accepted. "1.234,5" is
// refused here, while the German case reads it as 1234.5. An array argument converts each element
// separately.
TEST_F(TextConversion, ValueReadsNumbersAndDates) {
  Check({
      {"VALUE(\"1,000\")", "1000"},
      {"VALUE(\" 12.5 \")", "12.5"},
      {"VALUE(\"\")", "#VALUE!"},
      {"VALUE(TRUE)", "#VALUE!"},
      {"VALUE(\"abc\")", "#VALUE!"},
      {"VALUE(7)", "7"},
      {"VALUE(\"2023-03-15\")", "45000"},
      {"VALUE(\"1.234,5\")", "#VALUE!"},
      {"VALUE(\"1850-01-01\")", "#VALUE!"},
      {"VALUE({\"1\",\"x\"})", "{1,#VALUE!}"},
  });
  // With 1904 dates the same date reads as a serial 1462 smaller.
  book.Dates1904 = true;
  EXPECT_EQ(Show(book.Eval("VALUE(\"2023-03-15\")")), "43538");
}

// DOLLAR with −1 decimals rounds to tens, giving $100. Up to 20 decimals are shown and 128 is
// refused. FIXED(−0.5,0) rounds away from zero to −1. The third argument TRUE drops the grouping.
TEST_F(TextConversion, DollarAndFixed) {
  Check({
      {"DOLLAR(98.765)", "'$98.77'"},
      {"DOLLAR(98.765,-1)", "'$100'"},
      {"DOLLAR(1234.5,0)", "'$1,235'"},
      {"DOLLAR(-2.5)", "'($2.50)'"},
      {"DOLLAR(1,20)", "'$1.00000000000000000000'"},
      {"DOLLAR(1,128)", "#VALUE!"},
      {"DOLLAR(\"x\")", "#VALUE!"},
      {"FIXED(98765.43,1)", "'98,765.4'"},
      {"FIXED(98765.43,1,TRUE)", "'98765.4'"},
      {"FIXED(-0.5,0)", "'-1'"},
      {"FIXED(1234.5678)", "'1,234.57'"},
      {"FIXED(1234.5678,-2)", "'1,200'"},
      {"FIXED(0.1,17)", "'0.10000000000000000'"},
      {"FIXED(1,128)", "#VALUE!"},
      {"FIXED(1,2,\"x\")", "#VALUE!"},
  });
}

// The file format mode is process-wide. It is read first and restored before the check, so later
// tests see the mode they started with.
TEST_F(TextConversion, DollarUsesPatternTwelveInTheXlsLimitsMode) {
  const int32_t mode = dzv::FileFormatMode();
  dzv::SetFileFormatMode(1);
  const std::string shown = Show(book.Eval("DOLLAR(-2.5)"));
  dzv::SetFileFormatMode(mode);
  EXPECT_EQ(shown, "'$ -2.50'");
}

TEST_F(TextConversion, GermanSettings) {
  // The scope installs the German settings for this thread until the test ends. They bring a
  // decimal comma, a thousands dot and the euro after the number.
  dzv::TThreadFormatSettingsScope scope(GermanSettings());
  Check({
      {"VALUE(\"1.234,5\")", "1234.5"},
      {"FIXED(98765.43,1)", "'98.765,4'"},
      {"FIXED(98765.43,1,TRUE)", "'98765,4'"},
      {"DOLLAR(1234.5)", "'1.234,50 €'"},
      {"DOLLAR(-1234.5)", "'-1.234,50 €'"},
      {"TEXT(1234.5,\"#,##0.00\")", "'1.234,50'"},
  });
}

TEST_F(TextConversion, CodeCharTAndN) {
  book.SetCell("A1", dzv::TCellValue::FromDateTime(45000));
  book.SetText("A2", "5");
  Check({
      {"CODE(\"A\")", "65"},
      {"CODE(\"\")", "#VALUE!"},
      {"CODE(\"€\")", "128"},
      {"CODE(\"中\")", "63"},
      {"UNICODE(CHAR(128))", "8364"},
      {"UNICODE(CHAR(129))", "129"},
      {"CHAR(256)", "#VALUE!"},
      {"CHAR(-1)", "#VALUE!"},
      {"CHAR(65.7)", "'A'"},
      {"T(5)", "''"},
      {"T(\"a\")", "'a'"},
      {"T(#REF!)", "#REF!"},
      {"N(TRUE)", "1"},
      {"N(\"5\")", "0"},
      {"N(A2)", "0"},
      {"N(A1)", "45000"},
      {"N(7.5)", "7.5"},
  });
}

// The second argument selects forms 0 to 4. FALSE counts as form 4 and TRUE as form 0, and 5 is
// refused. Valid numbers run from 0, which gives an empty text, up to 3999. ARABIC trims spaces,
// ignores case, accepts a leading minus and the non-standard "IIII", and reads "" as 0.
TEST_F(TextConversion, RomanAndArabic) {
  Check({
      {"ROMAN(499)", "'CDXCIX'"},
      {"ROMAN(499,1)", "'LDVLIV'"},
      {"ROMAN(499,2)", "'XDIX'"},
      {"ROMAN(499,3)", "'VDIV'"},
      {"ROMAN(499,4)", "'ID'"},
      {"ROMAN(499,FALSE)", "'ID'"},
      {"ROMAN(499,TRUE)", "'CDXCIX'"},
      {"ROMAN(1994)", "'MCMXCIV'"},
      {"ROMAN(0)", "''"},
      {"ROMAN(3999)", "'MMMCMXCIX'"},
      {"ROMAN(4000)", "#VALUE!"},
      {"ROMAN(1,5)", "#VALUE!"},
      {"ROMAN(-1)", "#VALUE!"},
      {"ARABIC(\"MCMXCIV\")", "1994"},
      {"ARABIC(\" xiv \")", "14"},
      {"ARABIC(\"-xiv\")", "-14"},
      {"ARABIC(\"-\")", "#NUM!"},
      {"ARABIC(\"IIII\")", "4"},
      {"ARABIC(\"\")", "0"},
      {"ARABIC(\"A\")", "#VALUE!"},
  });
}

// BASE truncates 10.9 to 10 and accepts radixes 2 to 36. It still takes 2^53 but refuses 2^53+2. A
// minimum length pads with zeros; a negative length gives #VALUE! and a huge one #NUM!. DECIMAL
// ignores letter case and refuses a digit at or above the radix.
TEST_F(TextConversion, BaseAndDecimal) {
  Check({
      {"BASE(255,16)", "'FF'"},
      {"BASE(7,2,8)", "'00000111'"},
      {"BASE(0,2)", "'0'"},
      {"BASE(10.9,10)", "'10'"},
      {"BASE(9007199254740992,36)", "'2GOSA7PA2GW'"},
      {"BASE(9007199254740994,36)", "#NUM!"},
      {"BASE(-1,2)", "#NUM!"},
      {"BASE(10,37)", "#NUM!"},
      {"BASE(10,1)", "#NUM!"},
      {"BASE(1,2,-1)", "#VALUE!"},
      {"BASE(1,2,2147483647)", "#NUM!"},
      {"DECIMAL(\"FF\",16)", "255"},
      {"DECIMAL(\"ff\",16)", "255"},
      {"DECIMAL(\"12\",2)", "#NUM!"},
      {"DECIMAL(\"\",16)", "0"},
      {"DECIMAL(\"1-\",10)", "#NUM!"},
      {"DECIMAL(\"zz\",36)", "1295"},
  });
}

}  // namespace
}  // namespace dzvtest
