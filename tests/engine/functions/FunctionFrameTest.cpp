// The base families of function tokens: one number, one text and several
// numbers, element by element over arrays, with broadcasting and the error
// mapping of each element; checked with test functions built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/TestTokens.h"
#include "engine/functions/CalcTestWorkbook.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/MathFunctions.h"
#include "engine/functions/TextAndInfoFunctions.h"

namespace dzvtest {
namespace {

using dzv::TFormulaValue;
using dzv::TFunctionTokenSource;

// ROUND as the several-numbers family sees it: args[0] the digits (the
// last argument), args[1] the number.
class TTestRoundToken final : public dzv::TNDoubleArgToken {
 public:
  using TNDoubleArgToken::TNDoubleArgToken;
  TTokenPtr CreateCopy() const override {
    return dzv::MakeToken<TTestRoundToken>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr));
  }
  void SetDefaults(std::span<double> args) const override {
    for (double& a : args) a = 0;
  }
  TFormulaValue Compute(std::span<const double> args, bool) const override {
    return TFormulaValue::FromDouble(dzv::RoundToDigits(args[1], args[0]));
  }
};

// ABS, raising for numbers above 1e300 and overflowing for 1e299.
class TTestAbsToken final : public dzv::TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override {
    return dzv::MakeToken<TTestAbsToken>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr));
  }
  TFormulaValue Compute(double x, bool) const override {
    if (x > 1e300) throw plat::EOverflow("Integer overflow");
    if (x == 1e299) return TFormulaValue::FromDouble(x * 1e299);
    return TFormulaValue::FromDouble(std::fabs(x));
  }
};

// UPPER over ASCII letters.
class TTestUpperToken final : public dzv::TOneStringArgToken {
 public:
  using TOneStringArgToken::TOneStringArgToken;
  TTokenPtr CreateCopy() const override {
    return dzv::MakeToken<TTestUpperToken>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr));
  }
  TFormulaValue Compute(const plat::UString& text, bool) const override {
    plat::UString r(text);
    for (char16_t& c : r)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return TFormulaValue::FromString(r);
  }
};

class FunctionFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    dzv::RegisterFunctionTokenMaker(27, dzv::TokenMakerOf<TTestRoundToken>());
    dzv::RegisterFunctionTokenMaker(24, dzv::TokenMakerOf<TTestAbsToken>());
    dzv::RegisterFunctionTokenMaker(113, dzv::TokenMakerOf<TTestUpperToken>());
  }
  void TearDown() override {
    dzv::UnregisterFunctionTokenMaker(27);
    dzv::UnregisterFunctionTokenMaker(24);
    dzv::UnregisterFunctionTokenMaker(113);
    // The real evaluators again, for the tests that follow.
    dzv::functions::RegisterMathTokens();
    dzv::functions::RegisterTextAndInfoTokens();
  }
  TCalcTestWorkbook book;
};

std::string Text(const dzv::TSingleFormulaValue& e) {
  if (e.IsError()) {
    const plat::UString t = dzv::FormulaErrorText(e.GetAsError());
    return std::string(t.begin(), t.end());
  }
  if (e.IsString()) return std::string(e.Text.begin(), e.Text.end());
  std::ostringstream s;
  s.precision(15);
  s << e.Number;
  return s.str();
}

TEST_F(FunctionFrame, ArrayFormulasBroadcastAsLibreOffice) {
  int checked = 0;
  for (const auto& row : ReadFixtureCsv("../functions/array_cases.csv")) {
    const std::string& formula = row[0];
    const TFormulaValue v = book.Eval(formula, "Z100", true);
    ASSERT_TRUE(v.IsArray()) << formula;
    const int32_t r = std::stoi(row[1]), c = std::stoi(row[2]);
    const dzv::TSingleFormulaValue e = v.GetElement(r, c);
    if (formula == "=ROUND({1;2;3},{0;1})" && r == 2) {
      // A position outside the shorter argument is #N/A, as in the file
      // format's reference; LibreOffice shows #VALUE! there.
      EXPECT_EQ(row[4], "#VALUE!");
      EXPECT_EQ(Text(e), "#N/A");
    } else if (row[3] == "e") {
      EXPECT_EQ(Text(e), row[4]) << formula << " " << r << "," << c;
    } else {
      ASSERT_TRUE(e.IsNumber()) << formula << " " << r << "," << c;
      EXPECT_DOUBLE_EQ(e.Number, std::stod(row[4])) << formula << " " << r << "," << c;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 17);
  const TFormulaValue shape = book.Eval("ROUND({1.25;2.35;3.45},{0,1,2,3})", "Z100", true);
  EXPECT_EQ(shape.ArrayLength(0), 3);
  EXPECT_EQ(shape.ArrayLength(1), 4);
}

TEST_F(FunctionFrame, ArgumentsDefaultsAndErrors) {
  EXPECT_EQ(book.Eval("ROUND(2.5,)").GetAsNumber(), 3);
  EXPECT_EQ(book.Eval("ROUND(2.345,2)").GetAsNumber(), 2.35);
  // Arguments are taken last first: the last one's error wins.
  EXPECT_EQ(book.Eval("ROUND(1/0,#N/A)").GetAsError(), dzv::ErrNA);
  EXPECT_EQ(book.Eval("ROUND(\"x\",1)").GetAsError(), dzv::ErrValue);
  // A 1 x 1 array gives a scalar.
  const TFormulaValue one = book.Eval("ROUND({2.5},0)", "Z100", true);
  EXPECT_FALSE(one.IsArray());
  EXPECT_EQ(one.GetAsNumber(), 3);
  // After an error the list stands before the call's first argument: COUNT
  // passes the error over and reads "a" next, not ROUND's 5.
  EXPECT_EQ(book.Eval("COUNT(\"a\",ROUND(5,#N/A))").GetAsNumber(), 0);
  EXPECT_EQ(book.Eval("ROUND(1.55,1)+ROUND(\"x\",1)").GetAsError(), dzv::ErrValue);
}

TEST_F(FunctionFrame, TooFewTokensGiveNotAvailable) {
  const dzv::TCellFunctionData& round = dzv::TXlsFunction::GetFunctionById(27);
  dzv::TBaseFunctionToken* token = dzv::GetFunctionToken(0x41, round, 2, book.Cache);
  std::vector<TTokenPtr> tokens;
  tokens.push_back(dzv::MakeToken<TNumToken>(2.5));
  tokens.push_back(TTokenPtr(token));
  dzv::TParsedTokenList list(std::move(tokens));
  dzv::TWorkbookInfo info(&book, 1, 0, 0, 0, 0, 0, 0, false);
  dzv::TCalcState state;
  const TFormulaValue v = list.Evaluate(info, dzv::EmptyCalcFlags(), state);
  ASSERT_TRUE(v.IsError());
  EXPECT_EQ(v.GetAsError(), dzv::ErrNA);
}

TEST_F(FunctionFrame, OneNumberElementByElement) {
  const TFormulaValue v = book.Eval("ABS({1,-2,\"x\";-4,1E301,1E299})", "Z100", true);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.ArrayLength(0), 2);
  EXPECT_EQ(v.ArrayLength(1), 3);
  EXPECT_EQ(Text(v.GetElement(0, 1)), "2");
  EXPECT_EQ(Text(v.GetElement(0, 2)), "#VALUE!");  // that element only
  EXPECT_EQ(Text(v.GetElement(1, 0)), "4");
  EXPECT_EQ(Text(v.GetElement(1, 1)), "#NUM!");  // raised while computing it
  EXPECT_EQ(Text(v.GetElement(1, 2)), "#NUM!");  // not finite
  EXPECT_EQ(book.Eval("ABS({-3})", "Z100", true).GetAsNumber(), 3);
  EXPECT_EQ(book.Eval("ABS(1E299)").GetAsError(), dzv::ErrNum);
  // Outside arrays the exception is the argument's value: #NUM!.
  EXPECT_EQ(book.Eval("ABS(1E301)").GetAsError(), dzv::ErrNum);
}

TEST_F(FunctionFrame, OneTextElementByElement) {
  EXPECT_EQ(book.Eval("UPPER(\"abc\")").GetAsString(), u"ABC");
  const TFormulaValue v = book.Eval("UPPER({\"a\",1,#DIV/0!})", "Z100", true);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(Text(v.GetElement(0, 0)), "A");
  EXPECT_EQ(Text(v.GetElement(0, 1)), "1");
  EXPECT_EQ(Text(v.GetElement(0, 2)), "#DIV/0!");
}

TEST_F(FunctionFrame, ImplicitIntersectionOfARowRange) {
  for (int32_t c = 1; c <= 5; ++c) book.SetValue(1, 1, c, dzv::TCellValue::FromNumber(c * 1.5));
  EXPECT_EQ(book.Eval("ROUND(A1:E1,0)", "C5").GetAsNumber(), 5);  // C1 holds 4.5
  EXPECT_EQ(book.Eval("ROUND(A1:E1,0)", "G5").GetAsError(), dzv::ErrValue);
}

}  // namespace
}  // namespace dzvtest
