// Calls of user-defined functions, looked up through a workbook that keeps
// the three function lists (built-in, its own, global), and formulas that
// call a built-in function the engine does not evaluate.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "engine/core/DzvMessages.h"
#include "engine/core/Formula.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/functions/CalcTestWorkbook.h"
#include "platform/rtl/Exception.h"

namespace dzvtest {
namespace {

using dzv::TFormulaValue;

// Only a to z change, so lookups ignore case for those letters alone, and every other character
// must match exactly.
plat::UString Upper(plat::UString s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

// User-defined functions are lambdas held in three maps and searched BuiltIn, then Own, then
// Global. The workbook also counts calc-context pushes and pops, so tests can check that every
// push was undone.
class TUdfWorkbook final : public TCalcTestWorkbook {
 public:
  using TFunction = std::function<TFormulaValue(const dzv::TUdfCallContext&, std::span<const TFormulaValue>)>;
  // The lists in lookup order, by upper-case name.
  std::map<plat::UString, TFunction> BuiltIn, Own, Global;
  int32_t ActiveSheet = 1;
  // ContextDepth is the current nesting; DeepestContext is the highest depth reached since
  // construction.
  int32_t ContextDepth = 0;
  int32_t DeepestContext = 0;

  bool EvaluateUserDefinedFunction(const plat::UString& name, const dzv::TUdfCallContext& context,
                                   std::span<const TFormulaValue> args, TFormulaValue& result) override {
    // The first list holding the upper-cased name answers, so an entry of the same name in a later
    // list is never reached; false means no list has it.
    for (auto* list : {&BuiltIn, &Own, &Global}) {
      const auto it = list->find(Upper(name));
      if (it == list->end()) continue;
      result = it->second(context, args);
      return true;
    }
    return false;
  }
  bool HasUserDefinedFunction(const plat::UString& name) override {
    const plat::UString key = Upper(name);
    return BuiltIn.count(key) || Own.count(key) || Global.count(key);
  }
  // An unknown name gives -1. Otherwise the name is handed back as spelt in the call, with 1.
  int32_t GetUserDefinedFunction(const plat::UString& name, plat::UString& registered) override {
    if (!HasUserDefinedFunction(name)) return -1;
    registered = name;
    return 1;
  }
  // Function names are defined names of the workbook.
  int32_t FindFunctionName(const plat::UString& name, bool) override {
    // Positions are 1-based. An unknown name is appended as a function name, so each new name
    // grows Names by one and returns the new size.
    for (size_t i = 0; i < Names.size(); ++i)
      if (Names[i].FunctionName && Upper(Names[i].Text) == Upper(name)) return static_cast<int32_t>(i) + 1;
    Names.push_back(Name{name, 0, nullptr, true});
    return static_cast<int32_t>(Names.size());
  }
  int32_t GetActiveSheet() override { return ActiveSheet; }
  void SetActiveSheet(int32_t sheet) override { ActiveSheet = sheet; }
  void PushCalcContext(dzv::TCalcState&, dzv::TCalcFlags) override {
    // The pre-increment records the depth after this push as the high-water mark.
    DeepestContext = std::max(DeepestContext, ++ContextDepth);
  }
  dzv::TCalcStateAndStack PopCalcContext() override {
    --ContextDepth;
    return {};
  }
};

class UserDefinedFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Undefined names must be allowed, so that LATER can be parsed before any list defines it.
    book.AllowUndefinedNames = true;
    book.SetCell("A1", dzv::TCellValue::FromNumber(5));
    book.SetCell("A2", dzv::TCellValue::FromNumber(6));
  }
  std::string Text(const std::string& formula) { return ResultText(book.Eval(formula), 15); }
  TUdfWorkbook book;
};

TEST_F(UserDefinedFunctions, ArgumentsArriveAsRangesArraysEmptyValuesAndSerials) {
  std::vector<TFormulaValue> global, own;
  dzv::TUdfCallContext where;
  book.Global[u"GLOBALF"] = [&](const dzv::TUdfCallContext& c, std::span<const TFormulaValue> args) {
    global.assign(args.begin(), args.end());
    where = c;
    return TFormulaValue::FromDouble(1);
  };
  book.Own[u"OWNF"] = [&](const dzv::TUdfCallContext&, std::span<const TFormulaValue> args) {
    own.assign(args.begin(), args.end());
    return TFormulaValue::FromDouble(2);
  };
  // The mixed-case GlobalF finds GLOBALF only because the lookup upper-cases the name.
  EXPECT_EQ(Text("GlobalF(A1:A2,{1,2},,DATE(2020,1,1))"), "1");
  EXPECT_EQ(Text("ownf(A1:A2,{1,2},,DATE(2020,1,1))"), "2");
  for (const auto* args : {&global, &own}) {
    ASSERT_EQ(args->size(), 4u);
    ASSERT_TRUE((*args)[0].IsRange3D());
    EXPECT_EQ((*args)[0].GetAsRange3D(), dzv::TXls3DRange::Create(1, 1, 1, 1, 2, 1));
    ASSERT_TRUE((*args)[1].IsArray());
    EXPECT_EQ((*args)[1].ArrayLength(1), 2);
    EXPECT_EQ((*args)[1].GetElement(0, 1).Number, 2);
    // The argument left blank between two commas arrives as an Empty value, not dropped, which
    // keeps the count at four.
    EXPECT_EQ((*args)[2].GetValueKind(), dzv::TFormulaValueKind::Empty);
    ASSERT_TRUE((*args)[3].IsNumber());
    // DATE(2020,1,1) reaches the function as its serial number, not as a date object.
    EXPECT_EQ((*args)[3].GetAsNumber(), 43831);
  }
  EXPECT_EQ(where.Sheet, 1);
  EXPECT_EQ(where.Row, 100);
  EXPECT_EQ(where.Col, 26);
  // Each call pushed exactly one context and popped it, so the depth is back to zero and never
  // went past one.
  EXPECT_EQ(book.ContextDepth, 0);
  EXPECT_EQ(book.DeepestContext, 1);
}

TEST_F(UserDefinedFunctions, RangeResultsAndErrorArguments) {
  book.Global[u"PICK"] = [](const dzv::TUdfCallContext&, std::span<const TFormulaValue> args) {
    return args[0];
  };
  EXPECT_EQ(Text("PICK(A2)"), "6");
  // A two-cell range returned as a result is not reduced to one value and shows #VALUE!.
  EXPECT_EQ(Text("PICK(A1:A2)"), "#VALUE!");
  // An error argument is the implementation's to decide on.
  EXPECT_EQ(Text("PICK(1/0)"), "#DIV/0!");
  book.Global[u"ZERO"] = [](const dzv::TUdfCallContext&, std::span<const TFormulaValue>) {
    return TFormulaValue::FromDouble(0);
  };
  // The implementation ignores its error argument, so the division by zero never reaches the
  // result.
  EXPECT_EQ(Text("ZERO(1/0)"), "0");
  // A union of references cannot be passed.
  EXPECT_EQ(Text("PICK((A1,A2))"), "#N/A");
}

TEST_F(UserDefinedFunctions, LookupOrderAndUnknownNames) {
  EXPECT_EQ(Text("LATER(1)"), "#NAME?");
  EXPECT_GE(book.CountOfKind(1), 1);
  // The factory returns a lambda that ignores its arguments and yields x, so each list can be
  // given a distinct answer.
  auto constant = [](double x) {
    return [x](const dzv::TUdfCallContext&, std::span<const TFormulaValue>) { return TFormulaValue::FromDouble(x); };
  };
  book.Global[u"LATER"] = constant(7);
  EXPECT_EQ(Text("LATER(1)"), "7");
  book.Own[u"LATER"] = constant(8);
  // Own now shadows Global's LATER, and the lower-case spelling still finds it.
  EXPECT_EQ(Text("later(1)"), "8");
  book.BuiltIn[u"PACKED"] = constant(1);
  book.Own[u"PACKED"] = constant(2);
  book.Global[u"PACKED"] = constant(3);
  // All three lists hold PACKED, and BuiltIn's 1 wins as the first searched.
  EXPECT_EQ(Text("PACKED()"), "1");
}

TEST_F(UserDefinedFunctions, ContextAndActiveSheetSurviveAThrowingImplementation) {
  book.Global[u"BOOM"] = [&](const dzv::TUdfCallContext&, std::span<const TFormulaValue>) -> TFormulaValue {
    book.SetActiveSheet(2);
    throw plat::Exception(u"failed");
  };
  // The failure of the implementation shows up as #N/A, which ISNA turns into TRUE.
  const TFormulaValue caught = book.Eval("ISNA(BOOM())");
  EXPECT_TRUE(caught.IsBoolean() && caught.GetAsBoolean());
  // Although the implementation switched to sheet 2 and threw, the context was popped and sheet 1
  // restored.
  EXPECT_EQ(book.ContextDepth, 0);
  EXPECT_EQ(book.ActiveSheet, 1);
  EXPECT_EQ(book.DeepestContext, 1);
}

// A formula calling a built-in the engine does not evaluate keeps the result
// it was read with through recalculation; its dependents read that result.
TEST(UnsupportedFunctions, FormulasKeepTheirCachedResultThroughRecalculation) {
  TCalcTestWorkbook book;
  // As read from a file: the formula with its stored result.
  book.SetCell("A1", dzv::TCellValue::FromFormula(
                         dzv::TFormula::Create(u"=VDB(1000,0,10,0,1)*2", dzv::TSingleFormulaValue::FromNumber(10))));
  book.SetFormulaText("A2", "A1+1");
  book.SetFormulaText("A3", "VDB(1000,0,10,0,1)");
  book.SetFormulaText("A4", "A3");
  book.Recalc();
  // A second recalculation checks that the stored 10 survives once a pass has already run.
  book.Recalc();
  EXPECT_EQ(book.Result("A1").ToString(), u"10");
  // The record writes that result back when the workbook is saved.
  uint8_t bytes[8] = {};
  // The first eight bytes of the encoded result are copied as a double, and 10 shows the stored
  // number is written back.
  book.Table(1).GetFormula(0, 0)->EncodeCachedResult(bytes, false);
  double saved = 0;
  std::memcpy(&saved, bytes, sizeof saved);
  EXPECT_EQ(saved, 10);
  EXPECT_EQ(book.Result("A2").ToString(), u"11");
  // A3 was entered with no stored result, so it has nothing to keep and evaluates to #N/A. A4,
  // which reads it, shows the same error.
  EXPECT_TRUE(book.Result("A3").IsError());
  EXPECT_EQ(book.Result("A3").ToString(), u"#N/A");
  EXPECT_EQ(book.Result("A4").ToString(), u"#N/A");
  EXPECT_GE(book.CountOfKind(1), 1);
  EXPECT_EQ(ResultText(book.Eval("VDB(1000,0,10,0,1)"), 15), "#N/A");
}

}  // namespace
}  // namespace dzvtest
