#include "engine/formulas/OperatorTokens.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <memory>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/RefOperatorTokens.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

// A result of extended-precision arithmetic as a double; #NUM! when it is
// not finite or does not fit.
TSingleFormulaValue Checked(long double v) {
  if (!std::isfinite(v) || std::fabs(v) > static_cast<long double>(DBL_MAX))
    return TSingleFormulaValue::FromError(ErrNum);
  const double d = static_cast<double>(v);
  return TSingleFormulaValue::FromNumber(d == 0 ? 0.0 : d);
}

int32_t RowCount(const TFormulaValueArray2& a) { return static_cast<int32_t>(a->size()); }
int32_t ColCount(const TFormulaValueArray2& a) { return a->empty() ? 0 : static_cast<int32_t>((*a)[0].size()); }

bool ElementToNumber(const TSingleFormulaValue& e, double& n, bool dates1904) {
  if (e.IsNumber()) {
    n = e.Number;
    return true;
  }
  return TryValueToNumber(TFormulaValue::FromSingleValue(e), n, dates1904);
}

TFormulaValueArray2 OneByOne(TSingleFormulaValue v) {
  TFormulaValueArray2 a = FormulaArrayCreate(1, 1);
  (*a)[0][0] = std::move(v);
  return a;
}

// Rows and columns of an element-wise result over a and b: the larger of
// each dimension (a dimension of 1 stands for every row or column, and the
// elements past the smaller one's extent are #N/A). False when either is
// empty.
bool ResultShape(const TFormulaValueArray2& a, const TFormulaValueArray2& b, int32_t& rows, int32_t& cols) {
  if (RowCount(a) == 0 || RowCount(b) == 0 || ColCount(a) == 0 || ColCount(b) == 0) return false;
  rows = std::max(RowCount(a), RowCount(b));
  cols = std::max(ColCount(a), ColCount(b));
  return true;
}

// An operand array of the result's shape that nothing else holds (count
// holders: the operand itself, and its twin for a unary operator): the
// result is written over it, element by element after reading it. Null
// otherwise.
TFormulaValueArray2 ReusableOperand(const TFormulaValueArray2& a, int32_t rows, int32_t cols, long holders) {
  // Every row of an array has its columns: the shape is its rows and columns.
  if (a.use_count() != holders || RowCount(a) != rows || ColCount(a) != cols) return nullptr;
  return a;
}

struct TSharedTokens {
  TAddToken Add;
  TSubToken Sub;
  TMulToken Mul;
  TDivToken Div;
  TPowerToken Power;
  TConcatToken Concat;
  TLTToken LT;
  TLEToken LE;
  TEQToken EQ;
  TGEToken GE;
  TGTToken GT;
  TNEToken NE;
  TISectToken ISect;
  TUnionToken Union;
  TRangeToken Range;
  TUPlusToken UPlus;
  TNegToken Neg;
  TPercentToken Percent;
  TParenToken Paren;
  TMissingArgDataToken MissingArg;
  TAttrSumToken AttrSum;
  std::array<TBaseParsedToken*, 0x17> ById{};

  TSharedTokens() {
    TBaseParsedToken* all[] = {&Add, &Sub, &Mul,   &Div,   &Power, &Concat, &LT,  &LE,      &EQ,    &GE,
                               &GT,  &NE,  &ISect, &Union, &Range, &UPlus,  &Neg, &Percent, &Paren, &MissingArg};
    for (TBaseParsedToken* t : all) ById[static_cast<size_t>(t->GetId())] = t;
  }
};
std::unique_ptr<TSharedTokens> sharedTokens;

}  // namespace

TBaseParsedToken* SharedToken(int32_t id) {
  if (!sharedTokens) DzvRaiseCoreError(0);
  const int32_t base = BaseTokenId(id);
  return base >= 0 && base < static_cast<int32_t>(sharedTokens->ById.size())
             ? sharedTokens->ById[static_cast<size_t>(base)]
             : nullptr;
}

TAttrSumToken& AttrSumToken() {
  if (!sharedTokens) DzvRaiseCoreError(0);
  return sharedTokens->AttrSum;
}

void formulas::InitializeSharedTokens() {
  if (!sharedTokens) sharedTokens = std::make_unique<TSharedTokens>();
}

void formulas::FinalizeSharedTokens() { sharedTokens.reset(); }

TFormulaValue TBaseArithOpToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                          TCalcState& state, const TBaseAggregate*) const {
  // A union is no operand: it has no value of its own in any context.
  const TBaseAggregate& operands =
      info.IsArrayFormula || info.ArrayDepth > 0 ? ArrayOperandAggregate() : DefaultAggregate();
  TFormulaValue right = list.EvalArgWithAggregate(info, flags, state, &operands);
  TFormulaValue left = ArgCount == 2 ? list.EvalArgWithAggregate(info, flags, state, &operands) : TFormulaValue();
  if (ArgCount != 2) left = right;
  // An error operand that is no array is the result, the left one first.
  if (left.IsError()) return Error(left.GetAsError());
  if (right.IsError()) return Error(right.GetAsError());
  const bool dates1904 = info.Dates1904();
  const bool rightArray = right.IsArray(), leftArray = left.IsArray();
  double r = 0, l = 0;
  if (!rightArray && !leftArray) {
    if (!TryValueToNumber(right, r, dates1904) || !TryValueToNumber(left, l, dates1904)) return Error(ErrValue);
    return TFormulaValue::FromSingleValue(Calc(r, l));
  }
  // Beside an array a scalar stands for each element: one that is no
  // number makes each element #VALUE! (or the array element's error).
  if (ArgCount != 2) left = TFormulaValue();
  TFormulaValueArray2 R = rightArray ? std::move(right.Array) : OneByOne(right.GetSingleValue());
  TFormulaValueArray2 L = !leftArray ? OneByOne(left.GetSingleValue()) : ArgCount == 2 ? std::move(left.Array) : R;
  int32_t rows = 0, cols = 0;
  if (!ResultShape(R, L, rows, cols)) return Error(ErrNA);
  TFormulaValueArray2 result = ReusableOperand(L, rows, cols, ArgCount == 2 ? 1 : 2);
  if (!result) result = ReusableOperand(R, rows, cols, ArgCount == 2 ? 1 : 2);
  if (!result) result = FormulaArrayCreate(rows, cols);
  for (int32_t j = 0; j < rows; ++j) {
    const auto line = (*result)[static_cast<size_t>(j)];
    for (int32_t k = 0; k < cols; ++k) {
      const TSingleFormulaValue& el = BroadcastItem(L, j, k);
      const TSingleFormulaValue& er = BroadcastItem(R, j, k);
      // Each element has the result of its own operands: an error among
      // them (the left one first), #VALUE! for one that is no number.
      if (el.IsError())
        line[static_cast<size_t>(k)] = el;
      else if (er.IsError())
        line[static_cast<size_t>(k)] = er;
      else if (!ElementToNumber(er, r, dates1904) || !ElementToNumber(el, l, dates1904))
        line[static_cast<size_t>(k)] = TSingleFormulaValue::FromError(ErrValue);
      else
        line[static_cast<size_t>(k)] = Calc(r, l);
    }
  }
  return TFormulaValue::FromArray(result);
}

TSingleFormulaValue TAddToken::Calc(long double right, long double left) const { return Checked(left + right); }
TSingleFormulaValue TSubToken::Calc(long double right, long double left) const { return Checked(left - right); }
TSingleFormulaValue TMulToken::Calc(long double right, long double left) const { return Checked(left * right); }

TSingleFormulaValue TDivToken::Calc(long double right, long double left) const {
  if (right == 0) return TSingleFormulaValue::FromError(ErrDiv0);
  return Checked(left / right);
}

TSingleFormulaValue TPowerToken::Calc(long double right, long double left) const {
  if (right == 0) return TSingleFormulaValue::FromNumber(1);
  return Checked(std::pow(left, right));
}

TSingleFormulaValue TNegToken::Calc(long double right, long double) const { return Checked(-right); }
TSingleFormulaValue TPercentToken::Calc(long double right, long double) const { return Checked(right / 100); }

TFormulaValue TUPlusToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    const TBaseAggregate* aggregate) const {
  return list.EvalArgWithAggregate(info, flags, state, aggregate);
}

TFormulaValue TUPlusToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state) const {
  state.PassArrayOffer(list, list.Position());
  return list.EvalRefArg(info, flags, state);
}

TFormulaValue TConcatToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                     TCalcState& state, const TBaseAggregate*) const {
  static constexpr TArgType kTypes[] = {TArgType::String, TArgType::String};
  TSingleFormulaValue values[] = {TSingleFormulaValue::FromString(plat::UString()),
                                  TSingleFormulaValue::FromString(plat::UString())};
  return EvaluateWithArgTypes(list, info, flags, state, false, kTypes, values);
}

TFormulaValue TConcatToken::EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue> values) const {
  return TFormulaValue::FromString(values[0].Text + values[1].Text);
}

TFormulaValue TEqualityToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state, const TBaseAggregate* aggregate) const {
  const TBaseAggregate* operands = aggregate && aggregate->ReturnsArray() ? aggregate : &DefaultAggregate();
  // A union is no operand of a comparison, in array formulas too.
  if (info.IsArrayFormula || operands == &ArrayAggregateAll()) operands = &ArrayOperandAggregate();
  TFormulaValue right = list.EvalArgWithAggregate(info, flags, state, operands);
  if (right.IsError()) return Error(right.GetAsError());
  TFormulaValue left = list.EvalArgWithAggregate(info, flags, state, operands);
  if (left.IsError()) return Error(left.GetAsError());
  const bool dates1904 = info.Dates1904();
  auto compare = [&](const TFormulaValue& r, const TFormulaValue& l) {
    const TFormulaValue c = CompareFormulaValues(r, l);
    if (c.IsError()) return c.GetSingleValue();
    return TSingleFormulaValue::FromBoolean(Matches(static_cast<int32_t>(c.GetAsNumber())));
  };
  if (!right.IsArray() && !left.IsArray())
    return TFormulaValue::FromSingleValue(
        compare(PrepareForCompare(right, dates1904), PrepareForCompare(left, dates1904)));

  auto asArray = [&](TFormulaValue& v) {
    return v.IsArray() ? std::move(v.Array) : OneByOne(PrepareForCompare(v, dates1904).GetSingleValue());
  };
  const TFormulaValueArray2 R = asArray(right), L = asArray(left);
  int32_t rows = 0, cols = 0;
  if (!ResultShape(R, L, rows, cols)) return Error(ErrNA);
  TFormulaValueArray2 result = ReusableOperand(L, rows, cols, 1);
  if (!result) result = ReusableOperand(R, rows, cols, 1);
  if (!result) result = FormulaArrayCreate(rows, cols);
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t k = 0; k < cols; ++k) {
      // An error element is the result, the right one first (as for
      // single values).
      (*result)[static_cast<size_t>(j)][static_cast<size_t>(k)] =
          compare(TFormulaValue::FromSingleValue(PrepareSingleForCompare(BroadcastItem(R, j, k), dates1904)),
                  TFormulaValue::FromSingleValue(PrepareSingleForCompare(BroadcastItem(L, j, k), dates1904)));
    }
  return TFormulaValue::FromArray(result);
}

TFormulaValue TUnsupportedToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags, TCalcState&,
                                          const TBaseAggregate*) const {
  ReportUnsupported(info, 0, plat::UString());
  // The operands are passed over, so that the caller goes on before them.
  SkipArgs(list);
  return Error(ErrNA);
}

TBaseParsedToken* TUnsupportedToken::ChangeTokenClass(int32_t newId, TFunctionCache*) {
  Id = newId;
  return this;
}

bool TUnsupportedToken::SameToken(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TUnsupportedToken*>(other);
  return o->ArgCount == ArgCount && o->Id == Id;
}

}  // namespace dzv
