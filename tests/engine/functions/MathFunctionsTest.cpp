// Rounding, arithmetic, counting, trigonometric, bit and matrix functions,
// against Python's decimal and math modules (tests/data/functions/
// make_math_cases.py) and the cases the functions are known by.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"
#include "engine/functions/MathFunctions.h"

namespace dzvtest {
namespace {
namespace math_functions_test {

using dzv::TCellValue;
using dzv::TFormulaValue;

// This file shows results with precision 15 rather than the 12 used for the financial tests.
std::string Shown(const TFormulaValue& v) { return ResultText(v, 15); }

class MathFunctions : public ::testing::Test {
 protected:
  std::string Eval(const std::string& formula) { return Shown(book.Eval(formula)); }
  // As in the financial tests, a non-number is a failure and comes back as NAN, so the comparisons
  // that follow fail too.
  double Number(const std::string& formula) {
    const TFormulaValue v = book.Eval(formula);
    EXPECT_TRUE(v.IsNumber()) << formula << " gave " << Shown(v);
    return v.IsNumber() ? v.GetAsNumber() : NAN;
  }
  TCalcTestWorkbook book;
};

TEST_F(MathFunctions, RoundingEqualsDecimalOverTwoThousandValues) {
  const auto rows = ReadFixtureCsv("../functions/math_rounding.csv");
  // The fixture must hold exactly 24000 rows, spread over the six names counted at the end.
  ASSERT_EQ(rows.size(), 24000u);
  std::map<std::string, int> checked;
  for (const auto& row : rows) {
    const std::string &name = row[0], &value = row[1], &digits = row[2], &expected = row[3];
    std::string formula = name + "(" + value + ",";
    // CEILING and FLOOR take a significance, not digits, so digits d become 1E-d. For example,
    // digits 2 give "1E-2".
    if (name == "CEILING" || name == "FLOOR")
      formula += "1E" + std::to_string(-std::stoi(digits)) + ")";
    else
      formula += digits + ")";
    const TFormulaValue v = book.Eval(formula);
    ASSERT_TRUE(v.IsNumber()) << formula;
    // Exact equality with the decimal result, with no tolerance.
    EXPECT_EQ(v.GetAsNumber(), std::stod(expected)) << formula << " gave " << Shown(v) << ", decimal " << expected;
    ++checked[name];
  }
  EXPECT_EQ(checked.size(), 6u);
}

TEST_F(MathFunctions, RoundingCases) {
  const std::pair<const char*, const char*> cases[] = {
      {"ROUND(2.5,0)", "3"},           {"ROUND(-2.5,0)", "-3"},          {"ROUND(1.005,2)", "1.01"},
      {"ROUND(5678.9,-2)", "5700"},    {"ROUND(1.2345,2.9)", "1.23"},    {"ROUNDUP(3.2,0)", "4"},
      {"ROUNDUP(-3.2,0)", "-4"},       {"ROUNDDOWN(-3.8,0)", "-3"},      {"ROUNDUP(3.14159,2)", "3.15"},
      {"ROUNDUP(0.1,5)", "0.1"},       {"ROUNDDOWN(1999,-2)", "1900"},   {"TRUNC(8.9)", "8"},
      {"TRUNC(-8.9)", "-8"},           {"TRUNC(3.14159,2)", "3.14"},     {"TRUNC(987654,-5)", "900000"},
      {"TRUNC(4.35,2)", "4.35"},       {"TRUNC(0.29,2)", "0.29"},        {"TRUNC(1E15)", "1e+15"},
      {"TRUNC(123456789012.5,1)", "123456789012.5"},                     {"ROUNDUP(1E15,0)", "1e+15"},
      {"ROUNDDOWN(1E15,1)", "1e+15"},  {"INT(-2.5)", "-3"},              {"EVEN(1.5)", "2"},
      {"EVEN(3)", "4"},                {"EVEN(-1)", "-2"},               {"EVEN(0)", "0"},
      {"ODD(2)", "3"},                 {"ODD(-2)", "-3"},                {"ODD(0)", "1"},
      {"CEILING(2.5,1)", "3"},         {"CEILING(-2.5,1)", "-2"},        {"CEILING(-2.5,-1)", "-3"},
      {"CEILING(2.5,-1)", "#NUM!"},    {"CEILING(5,0)", "0"},            {"FLOOR(2.5,1)", "2"},
      {"FLOOR(-2.5,1)", "-3"},         {"FLOOR(-2.5,-1)", "-2"},         {"FLOOR(5,0)", "0"},
      {"CEILING.PRECISE(-4.5)", "-4"}, {"ISO.CEILING(4.1,-2)", "6"},     {"FLOOR.PRECISE(-4.5,-2)", "-6"},
      {"CEILING.MATH(-4.5,1,1)", "-5"}, {"FLOOR.MATH(-4.5,1,1)", "-4"},  {"CEILING.MATH(0,5)", "0"},
      {"CEILING.MATH(-4.5)", "-4"},    {"FLOOR.MATH(4.5,,1)", "4"},      {"CEILING(0.3,0.1)", "0.3"},
  };
  // ROUND(1.2345,2.9) gives 1.23, so fractional digits are truncated. CEILING(2.5,-1) mixes signs
  // and gives #NUM!.
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
  // From 2^49 on the tolerance would reach a whole unit: none is added there.
  EXPECT_EQ(Number("CEILING(1E15+0.5,1)"), 1000000000000001.0);
  EXPECT_EQ(Number("FLOOR(1E15+0.5,1)"), 1e15);
  EXPECT_EQ(Number("CEILING(-1E15-0.5,-1)"), -1000000000000001.0);
  EXPECT_EQ(Number("CEILING(1E15,1)"), 1e15);
  // Doubles near 1E15 are spaced 0.125 apart, so 1E15+0.5 is exact and ROUNDUP takes it to
  // 1000000000000001.
  EXPECT_EQ(Number("ROUNDUP(1E15+0.5,0)"), 1000000000000001.0);
  EXPECT_EQ(Number("ROUNDDOWN(1E15,0)"), 1e15);
  // A whole number this large stays unchanged under ROUNDUP.
  EXPECT_EQ(Number("ROUNDUP(1E15,0)"), 1e15);
}

TEST_F(MathFunctions, ArithmeticCases) {
  const std::pair<const char*, const char*> cases[] = {
      // MOD takes the divisor's sign, as every spreadsheet does.
      {"MOD(-7,3)", "2"},        {"MOD(7,-3)", "-2"},        {"MOD(7,3)", "1"},       {"MOD(-7,-3)", "-1"},
      {"MOD(5,0)", "#DIV/0!"},   {"MOD(5.5,2)", "1.5"},      {"MOD(-0.5,3)", "2.5"},  {"ABS(-2)", "2"},
      {"SIGN(-0.5)", "-1"},      {"SIGN(0)", "0"},           {"SQRT(16)", "4"},       {"SQRT(-4)", "#NUM!"},
      {"POWER(2,10)", "1024"},   {"POWER(0,-1)", "#NUM!"},   {"POWER(-8,1/3)", "#NUM!"}, {"POWER(-2,3)", "-8"},
      {"POWER(10,400)", "#NUM!"}, {"EXP(1)", "2.71828182845905"}, {"EXP(-800)", "0"},
      {"1/EXP(710)", "0"},       {"LN(-1)", "#NUM!"},        {"LN(0)", "#NUM!"},      {"LOG(8,2)", "3"},
      {"LOG(100)", "2"},         {"LOG(10,1)", "#NUM!"},     {"LOG(10,0)", "#NUM!"},  {"LOG(0)", "#NUM!"},
      {"LOG10(1000)", "3"},      {"LOG10(0)", "#NUM!"},      {"FACT(0)", "1"},        {"FACT(1)", "1"},
      {"FACT(5.9)", "120"},      {"FACT(171)", "#NUM!"},     {"FACT(-1)", "#NUM!"},   {"COMBIN(5,2)", "10"},
      {"COMBIN(2,5)", "#NUM!"},  {"COMBIN(-1,0)", "#NUM!"},  {"PERMUT(5,2)", "20"},   {"COMBINA(4,3)", "20"},
      {"COMBINA(0,0)", "1"},     {"COMBINA(0,1)", "#NUM!"},  {"PERMUTATIONA(3,2)", "9"}, {"PERMUT(200,180)", "#NUM!"},
      {"PI()", "3.14159265358979"},
  };
  // A zero divisor in MOD gives #DIV/0!. POWER of a negative base to 1/3 gives #NUM!, but to the
  // whole power 3 it works.
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
  // An infinite final result is stored as #NUM!; inside the formula it
  // stays infinite.
  book.SetFormulaText("A1", "EXP(710)");
  book.SetFormulaText("A2", "1/EXP(710)");
  book.SetFormulaText("A3", "EXP(709)*10");
  // The three formulas are stored in cells and computed by a recalculation, so the stored results
  // are what is checked.
  book.Recalc();
  EXPECT_EQ(book.Result("A1").GetAsError(), dzv::ErrNum);
  // Inside the formula EXP(710) is infinite, and 1 divided by it is 0.
  EXPECT_EQ(book.Result("A2").GetAsNumber(), 0);
  // EXP(709) is about 8.2e307, so multiplying by 10 passes the largest double and the stored
  // result is #NUM!.
  EXPECT_EQ(book.Result("A3").GetAsError(), dzv::ErrNum);
  // 170! is the largest factorial below the largest double, so FACT(171) is #NUM!. The check here
  // is relative, to 1e-14.
  EXPECT_NEAR(Number("FACT(170)") / 7.257415615307994e306, 1.0, 1e-14);
}

TEST_F(MathFunctions, TrigonometryEqualsPythonMath) {
  const auto rows = ReadFixtureCsv("../functions/math_points.csv");
  std::map<std::string, int> counts;
  for (const auto& row : rows) {
    const std::string &name = row[0], &expected = row[2];
    std::string args = row[1];
    for (char& c : args)
      if (c == ';') c = ',';
    const std::string formula = name + "(" + args + ")";
    const TFormulaValue v = book.Eval(formula);
    ++counts[name];
    ASSERT_TRUE(v.IsNumber()) << formula << " gave " << Shown(v);
    const double ours = v.GetAsNumber(), theirs = std::stod(expected);
    // std::stod parses only the leading number, so x is the absolute value of the first argument.
    const double x = std::fabs(std::stod(args));
    const double error = std::fabs(ours - theirs);
    if (name == "FACT" || name == "COMBIN") {
      // Products of doubles, one rounding per step: FACT stays within 1e-15,
      // COMBIN's step quotients within 1e-14.
      EXPECT_LE(error, (name == "FACT" ? 1e-15 : 1e-14) * std::fabs(theirs)) << formula << " gave " << ours << ", Python " << expected;
    } else if (x >= 0.1) {
      EXPECT_LE(error, 1e-14 * std::fabs(theirs)) << formula << " gave " << ours << ", Python " << expected;
    } else {
      // Near 0 the reciprocal functions grow as 1 / x: there the relative
      // bound is the meaningful one.
      EXPECT_TRUE(error <= 1e-15 || error <= 1e-14 * std::fabs(theirs))
          << formula << " gave " << ours << ", Python " << expected;
    }
  }
  // The fixture must cover 25 names.
  EXPECT_EQ(counts.size(), 25u);
  for (const auto& [name, n] : counts) {
    // FACT and COMBIN are left out of the check that each name has 200 points.
    if (name == "FACT" || name == "COMBIN") continue;
    EXPECT_EQ(n, 200) << name;
  }
}

TEST_F(MathFunctions, TrigonometryErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"ATAN2(1,1)", "0.785398163397448"}, {"ATAN2(0,0)", "#DIV/0!"}, {"ATAN2(1,0)", "0"},
      {"ATAN2(0,1)", "1.5707963267949"},   {"ASIN(2)", "#NUM!"},      {"ACOS(-1.5)", "#NUM!"},
      {"COT(0)", "#DIV/0!"},               {"CSC(0)", "#DIV/0!"},     {"COTH(0)", "#DIV/0!"},
      {"CSCH(0)", "#DIV/0!"},              {"ACOTH(1)", "#NUM!"},     {"ACOTH(0.5)", "#NUM!"},
      {"ACOSH(0.5)", "#NUM!"},             {"ATANH(1)", "#NUM!"},     {"SECH(1000)", "0"},
      {"CSCH(1000)", "0"},                {"COTH(1000)", "1"},       {"COTH(-12000)", "-1"},
      {"SINH(1000)", "#NUM!"},             {"RADIANS(180)", "3.14159265358979"}, {"DEGREES(PI())", "180"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
}

TEST_F(MathFunctions, BitOperations) {
  const std::pair<const char*, const char*> cases[] = {
      {"BITAND(12,10)", "8"},      {"BITOR(12,10)", "14"},        {"BITXOR(12,10)", "6"},
      {"BITLSHIFT(1,4)", "16"},    {"BITLSHIFT(16,-2)", "4"},     {"BITRSHIFT(16,2)", "4"},
      {"BITRSHIFT(1,-3)", "8"},    {"BITAND(1.5,1)", "#NUM!"},    {"BITLSHIFT(1,2.9)", "4"},
      {"BITLSHIFT(1,54)", "#NUM!"}, {"BITAND(-1,1)", "#NUM!"},    {"BITAND(2^48,1)", "#NUM!"},
      {"BITAND(\"x\",1)", "#VALUE!"}, {"BITAND(2^48-1,1)", "1"}, {"BITLSHIFT(1,53)", "9.00719925474099e+15"},
  };
  // BITAND accepts 2^48-1 but not 2^48. BITLSHIFT(1,53) gives 2^53, while a shift of 54 gives
  // #NUM!.
  for (const auto& [formula, expected] : cases) EXPECT_EQ(Eval(formula), expected) << formula;
  // Element by element, 12, 7 and 3 give 8, 2 and 2 when ANDed with 10. Only the 1.5 element
  // becomes #NUM!.
  const TFormulaValue v = book.Eval("BITAND({12,1.5;7,3},10)", "Z100", true);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.GetElement(0, 0).Number, 8);
  EXPECT_EQ(v.GetElement(0, 1).GetAsError(), dzv::ErrNum);
  EXPECT_EQ(v.GetElement(1, 0).Number, 2);
  EXPECT_EQ(v.GetElement(1, 1).Number, 2);
}

TEST_F(MathFunctions, Matrices) {
  const TFormulaValue unit = book.Eval("MUNIT(2)", "Z100", true);
  ASSERT_TRUE(unit.IsArray());
  EXPECT_EQ(unit.GetElement(0, 0).Number, 1);
  EXPECT_EQ(unit.GetElement(0, 1).Number, 0);
  EXPECT_EQ(unit.GetElement(1, 1).Number, 1);
  // MUNIT(0) gives #VALUE! and MUNIT(1001) gives #N/A, while MUNIT(1) gives the scalar 1.
  EXPECT_EQ(Eval("MUNIT(0)"), "#VALUE!");
  EXPECT_EQ(Eval("MUNIT(1001)"), "#N/A");
  EXPECT_EQ(Eval("MUNIT(1)"), "1");

  // A 2 x 3 matrix by a 3 x 2 matrix gives a 2 x 2 result. Its first element is 1*7 + 2*9 + 3*11 =
  // 58.
  const TFormulaValue p = book.Eval("MMULT({1,2,3;4,5,6},{7,8;9,10;11,12})", "Z100", true);
  ASSERT_TRUE(p.IsArray()) << Shown(p);
  EXPECT_EQ(p.ArrayLength(0), 2);
  EXPECT_EQ(p.ArrayLength(1), 2);
  EXPECT_EQ(p.GetElement(0, 0).Number, 58);
  EXPECT_EQ(p.GetElement(0, 1).Number, 64);
  EXPECT_EQ(p.GetElement(1, 0).Number, 139);
  EXPECT_EQ(p.GetElement(1, 1).Number, 154);
  // A 2 x 3 matrix by a 2 x 3 matrix has inner sizes 3 and 2, so the result is #VALUE!.
  EXPECT_EQ(Eval("MMULT({1,2,3;4,5,6},{1,2,3;4,5,6})"), "#VALUE!");

  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) book.SetValue(1, r, c, TCellValue::FromNumber(r * 10 + c));
  // 11*11 + 12*21 = 121 + 252 = 373.
  EXPECT_EQ(Eval("MMULT(A1:B1,A1:A2)"), "373");
  book.SetValue(1, 3, 1, TCellValue::FromError(dzv::ErrNA));
  // The #N/A stored in A3 carries through to the result.
  EXPECT_EQ(Eval("MMULT(A1:A3,{1,2})"), "#N/A");
  EXPECT_EQ(Eval("MMULT({1;2},A3:B3)"), "#N/A");
  // A1:A4 also holds A3's #N/A, yet the empty A4, B4 and C4 make the result #VALUE!.
  EXPECT_EQ(Eval("MMULT(A1:A4,B4:C4)"), "#VALUE!");
  EXPECT_EQ(Eval("MMULT(D1:D2,A1:B1)"), "#VALUE!");
  // Whole columns by whole rows: refused before anything is built.
  book.CellReads = 0;
  EXPECT_EQ(Eval("MMULT(A:A,1:1)"), "#NUM!");
  // No cell was read, so the refusal came from the shapes of the references alone.
  EXPECT_EQ(book.CellReads, 0);
}

class TCountingSource final : public dzv::IRandomSource {
 public:
  // Cycles through the three values in turn, returning to the first after the third.
  uint32_t Next32() override { return values[next++ % 3]; }
  // The results traced below show how RAND scales a draw: 0 gives 0 and 0x80000000 gives 0.5,
  // which is a division by 2^32. The largest draw then gives just below 1.
  uint32_t values[3] = {0, 0x80000000u, 0xFFFFFFFFu};
  size_t next = 0;
};

TEST_F(MathFunctions, RandDrawsFromTheInstalledSource) {
  auto source = std::make_shared<TCountingSource>();
  dzv::SetRandomSource(source);
  EXPECT_EQ(Number("RAND()"), 0);
  EXPECT_EQ(Number("RAND()"), 0.5);
  const double last = Number("RAND()");
  EXPECT_LT(last, 1);
  EXPECT_GT(last, 0.999999999);
  // Passing nullptr leaves RAND drawing from another source. The loop only checks that its results
  // lie in [0, 1).
  dzv::SetRandomSource(nullptr);
  for (int i = 0; i < 100; ++i) {
    const double x = Number("RAND()");
    EXPECT_TRUE(x >= 0 && x < 1) << x;
  }
}

}  // namespace math_functions_test
}  // namespace
}  // namespace dzvtest
