/*
 * Tests the helpers that take a token list's last argument and convert it to an integer, double,
 * boolean, array or range. Each getter runs on a list positioned by GoToEnd. An empty
 * TFormulaValue means success, and an error value means the getter stopped with that error.
 * TSumKernel declares every argument Double, so EvaluateWithArgTypes spreads array arguments
 * element by element and calls EvaluateArgs with scalars. The remaining tests cover range options,
 * single-range checks, clamping to used rows and broadcasting from a null array.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/TestTokens.h"
#include "engine/formulas/TokenLists.h"
#include "engine/formulas/WorkbookInfo.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// The book starts empty; info places the formula at sheet 1, 0-based row 0, column 0.
struct FetchEnv {
  TTestWorkbook book;
  TCalcState state;
  TArrays arrays;
  TWorkbookInfo info{&book, 1, 0, 0, 0, 0, 0, 0, false};
};

// A function of numbers whose kernel adds its arguments (blank ones as 0).
class TSumKernel : public TBaseParsedToken {
 public:
  // collectErrors is passed to EvaluateWithArgTypes; the last test shows whether an error argument
  // stops evaluation of the others.
  TSumKernel(int32_t argCount, bool collectErrors) : TBaseParsedToken(argCount), collect_(collectErrors) {}
  int32_t GetId() const override { return 0x42; }
  // A copy keeps both the argument count and the collect flag.
  TTokenPtr CreateCopy() const override { return MakeToken<TSumKernel>(ArgCount, collect_); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    std::vector<TArgType> types(static_cast<size_t>(ArgCount), TArgType::Double);
    std::vector<TSingleFormulaValue> values(static_cast<size_t>(ArgCount), N(0));
    return EvaluateWithArgTypes(list, info, flags, state, collect_, types, values);
  }
  TFormulaValue EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const override {
    double sum = 0;
    for (const auto& v : values) {
      // The first error element is returned as is, and the sum stops there.
      if (v.IsError()) return TFormulaValue::FromSingleValue(v);
      sum += v.Number;
    }
    return TFormulaValue::FromDouble(sum);
  }

 private:
  bool collect_;
};

template <typename Getter>
TFormulaValue GetOne(FetchEnv&, TTokenPtr argument, Getter getter) {
  TParsedTokenList list(Tokens(std::move(argument)));
  list.GoToEnd();
  TFormulaValueArray2 array;
  return getter(list, array);
}

TEST(ArgumentFetching, TypedGettersConvertOrStop) {
  FetchEnv e;
  struct Case {
    std::function<TTokenPtr()> arg;
    int32_t error;  // 255: success
    int32_t value;
  };
  // Worked cases: -1 gives #VALUE!, 3.9 truncates to 3, 4294967296 gives #NUM!, "" gives #VALUE!,
  // "12" parses to 12, TRUE gives 1, and #REF! passes through.
  const std::vector<Case> cases = {
      {[] { return Num(-1); }, ErrValue, 0},       {[] { return Num(3.9); }, 255, 3},
      {[] { return Num(4294967296.0); }, ErrNum, 0}, {[] { return Str(u""); }, ErrValue, 0},
      {[] { return Str(u"12"); }, 255, 12},         {[] { return Bool(true); }, 255, 1},
      {[] { return Err(ErrRef); }, ErrRef, 0},      {[] { return Missing(); }, 255, 7},
  };
  for (const Case& c : cases) {
    // The preset 7 shows that a Missing argument leaves the output untouched.
    int32_t value = 7;
    const TFormulaValue status = GetOne(e, c.arg(), [&](TParsedTokenList& list, TFormulaValueArray2& array) {
      return GetUIntArg(list, e.info, EmptyCalcFlags(), e.state, array, value);
    });
    if (c.error == 255) {
      EXPECT_TRUE(status.IsEmpty());
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(status.GetAsError(), c.error);
    }
  }
  int32_t n = 0;
  EXPECT_EQ(GetOne(e, Num(-3.9), [&](TParsedTokenList& l, TFormulaValueArray2& a) {
              return GetIntArg(l, e.info, EmptyCalcFlags(), e.state, a, n);
            }).IsEmpty(), true);
  // GetIntArg truncates toward zero: -3.9 becomes -3.
  EXPECT_EQ(n, -3);
  int64_t big = 0;
  // With these extra arguments a fractional 2.5 is refused with #NUM!, rather than truncated as
  // above.
  EXPECT_EQ(GetOne(e, Num(2.5), [&](TParsedTokenList& l, TFormulaValueArray2& a) {
              return GetInt64Arg(l, e.info, EmptyCalcFlags(), e.state, a, big, 0, 10, false);
            }).GetAsError(), ErrNum);

  bool flag = false;
  auto boolOf = [&](TTokenPtr arg) {
    return GetOne(e, std::move(arg), [&](TParsedTokenList& l, TFormulaValueArray2& a) {
      return GetBoolArg(l, e.info, EmptyCalcFlags(), e.state, a, flag);
    });
  };
  EXPECT_EQ(boolOf(Ref(u"C3")).GetAsError(), ErrValue);  // a blank cell
  // Text is matched regardless of case, so "tRuE" sets the flag.
  EXPECT_TRUE(boolOf(Str(u"tRuE")).IsEmpty());
  EXPECT_TRUE(flag);
  flag = false;
  // The flag is reset first, so the result shows that a nonzero number alone reads as true.
  EXPECT_TRUE(boolOf(Num(2)).IsEmpty());
  EXPECT_TRUE(flag);

  // An array argument comes back as the array; the scalar keeps its default.
  double d = 5;
  TFormulaValueArray2 array;
  TParsedTokenList list(Tokens(e.arrays.Make({{N(1), N(2)}})));
  list.GoToEnd();
  EXPECT_TRUE(GetDoubleArg(list, e.info, EmptyCalcFlags(), e.state, array, d).IsEmpty());
  ASSERT_TRUE(array);
  EXPECT_EQ(d, 5);
}

TEST(ArgumentFetching, ElementWiseEvaluation) {
  FetchEnv e;
  auto eval = [&](std::vector<TTokenPtr> tokens) {
    TParsedTokenList list(std::move(tokens));
    return Text(list.Evaluate(e.info, EmptyCalcFlags(), e.state));
  };
  // Each element of the 3x1 column is summed alone, giving {1;2;3}.
  EXPECT_EQ(eval(Tokens(e.arrays.Make({{N(1)}, {N(2)}, {N(3)}}), MakeToken<TSumKernel>(1, false))), u"{1;2;3}");
  // Arrays of width 2 and 3 spread to width 3; the missing third element of the first becomes
  // #N/A.
  EXPECT_EQ(eval(Tokens(e.arrays.Make({{N(1), N(2)}}), e.arrays.Make({{N(10), N(20), N(30)}}),
                        MakeToken<TSumKernel>(2, false))),
            u"{11,22,#N/A}");
  // The scalar 1 is added to each element, and text "x" in a Double slot gives #VALUE! for that
  // element only.
  EXPECT_EQ(eval(Tokens(e.arrays.Make({{N(1), S(u"x")}}), Num(1), MakeToken<TSumKernel>(2, false))), u"{2,#VALUE!}");
  EXPECT_EQ(eval(Tokens(Num(1), Num(2), MakeToken<TSumKernel>(2, false))), u"3");
  // Without collecting errors the last argument's error stops the walk.
  int32_t evaluated = 0;
  // Each action token counts how often it is evaluated.
  auto counting = [&] { return MakeToken<TActionToken>([&] { ++evaluated; return TFormulaValue::FromDouble(1); }); };
  EXPECT_EQ(eval(Tokens(counting(), counting(), Err(ErrDiv0), MakeToken<TSumKernel>(3, false))), u"#DIV/0!");
  // The error is the last argument, so it is fetched first and the two counting arguments never
  // run.
  EXPECT_EQ(evaluated, 0);
  // Collecting, every argument is evaluated and the kernel sees the error.
  EXPECT_EQ(eval(Tokens(counting(), counting(), Err(ErrDiv0), MakeToken<TSumKernel>(3, true))), u"#DIV/0!");
  // When errors are collected, both counting arguments run before the kernel returns the error.
  EXPECT_EQ(evaluated, 2);
}

TEST(ArgumentFetching, RangeArguments) {
  FetchEnv e;
  auto range = [&](TTokenPtr arg, TRangeArgOptions options, bool& isValue, TFormulaValueArray2& values,
                   std::vector<TAddress>& addresses) {
    TParsedTokenList list(Tokens(std::move(arg)));
    list.GoToEnd();
    return GetRangeArg(list, e.info, EmptyCalcFlags(), e.state, options, isValue, values, addresses);
  };
  bool isValue = false;
  TFormulaValueArray2 values;
  std::vector<TAddress> addresses;
  // addresses receives the corners, so for A1:B2 the second entry is B2 with row 2.
  EXPECT_EQ(range(Area(u"A1", u"B2"), {}, isValue, values, addresses), kRangeArgOk);
  ASSERT_EQ(addresses.size(), 2u);
  EXPECT_EQ(addresses[1].Row, 2);
  EXPECT_EQ(range(Ref(u"C4"), {}, isValue, values, addresses), kRangeArgOk);
  // A single cell still yields two addresses, both for C4.
  EXPECT_EQ(addresses.size(), 2u);  // one cell is a range of one
  EXPECT_EQ(range(Num(3), {}, isValue, values, addresses), ErrNA);  // no reference, no arrays
  TRangeArgOptions arrays;
  arrays.AllowArray = true;
  // With AllowArray a number is accepted, isValue is set, and it becomes a 1x1 array.
  EXPECT_EQ(range(Num(3), arrays, isValue, values, addresses), kRangeArgOk);
  EXPECT_TRUE(isValue);
  EXPECT_EQ((*values)[0][0].Number, 3);
  EXPECT_EQ(range(e.arrays.Make({{N(1), N(2)}}), arrays, isValue, values, addresses), kRangeArgOk);
  EXPECT_EQ((*values)[0].size(), 2u);
  arrays.AllowValue = false;
  // Without AllowValue a scalar gives #N/A again, but an error argument returns its own error.
  EXPECT_EQ(range(Num(3), arrays, isValue, values, addresses), ErrNA);
  EXPECT_EQ(range(Err(ErrDiv0), arrays, isValue, values, addresses), ErrDiv0);

  // Two ranges are not a single range.
  TParsedTokenList list(Tokens(Area(u"A1", u"A2"), Area(u"C1", u"C2"), Op(0x10)));
  list.GoToEnd();
  TAddress first, last;
  // Both areas are on the list with the operator, and GetSingleRangeArg answers #REF!.
  EXPECT_EQ(GetSingleRangeArg(list, e.info, EmptyCalcFlags(), e.state, {}, values, first, last), ErrRef);

  // Whole columns stop at the used rows.
  e.book.Set(1, 40, 1, TCellValue::FromNumber(1));
  TAddress a = TAddress::Create(&e.book, 1, 1, 1), b = TAddress::Create(&e.book, 1, 1048576, 1);
  ClampToUsedRows(a, b);
  // The only value is in row 40, so the whole-column end row 1048576 is clamped to 40.
  EXPECT_EQ(b.Row, 40);
  // With no array to broadcast from, any position gives an empty item.
  EXPECT_EQ(GetBroadcastItem(nullptr, 3, 3).Kind, TFormulaValueKind::Empty);
}

}  // namespace
