/*
 * Implements the argument helpers that function tokens share. EvaluateOwnArgs pulls every argument
 * off the token list into a vector and stops at the first error, and TOwnArgsToken then hands that
 * vector to its Compute. EvaluateTypedArgs trims the listed types and defaults to the call's
 * argument count before the token's own typed evaluation runs. EvaluateReferenceArg turns a failed
 * reference into #N/A, and ReferenceCorners reads the two corners from such a reference.
 */
#include "engine/functions/OwnArguments.h"

#include <algorithm>
#include <utility>

#include "engine/core/CellValue.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/ParsedTokenList.h"
#include "platform/rtl/Exception.h"

namespace dzv {

TFormulaValue EvaluateOwnArgs(const TBaseParsedToken& token, TParsedTokenList& list, TWorkbookInfo& info,
                              TCalcFlags flags, TCalcState& state, std::vector<TFormulaValue>& args) {
  const int32_t n = std::max(token.ArgCount, 0);
  args.assign(static_cast<size_t>(n), TFormulaValue());
  // The list yields arguments last first, so the index counts down to keep args in call order.
  for (int32_t i = n - 1; i >= 0; --i) {
    TFormulaValue v = list.EvalArg(info, flags, state);
    if (v.IsError()) {
      // Skipping the i earlier arguments leaves the cursor before the first one; with n = 3 and an
      // error at i = 1, one more argument is skipped.
      for (int32_t j = 0; j < i; ++j) list.SkipArg();
      return TFormulaValue::FromError(v.GetAsError());
    }
    args[static_cast<size_t>(i)] = std::move(v);
  }
  return TFormulaValue();
}

TFormulaValue TOwnArgsToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state, const TBaseAggregate*) const {
  std::vector<TFormulaValue> args;
  // An empty status means every argument was evaluated; anything else is the error to return.
  if (TFormulaValue status = EvaluateOwnArgs(*this, list, info, flags, state, args); !status.IsEmpty()) return status;
  return Compute(info, args);
}

TFormulaValue EvaluateTypedArgs(const TBaseParsedToken& token, TParsedTokenList& list, TWorkbookInfo& info,
                                TCalcFlags flags, TCalcState& state, std::initializer_list<TTypedArg> args) {
  // A negative ArgCount counts as 0; with ArgCount 2 and three listed types, only the first two
  // types and defaults are passed.
  const size_t n = std::min(static_cast<size_t>(std::max(token.ArgCount, 0)), args.size());
  std::vector<TArgType> types;
  std::vector<TSingleFormulaValue> values;
  for (const TTypedArg& a : args) {
    if (types.size() == n) break;
    types.push_back(a.Type);
    values.push_back(a.Default);
  }
  return token.EvaluateWithArgTypes(list, info, flags, state, false, types, values);
}

TFormulaValue EvaluateReferenceArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state) {
  const int32_t saved = list.Position();
  try {
    return list.EvalRefArg(info, flags, state);
  } catch (const plat::Exception&) {
    // Restoring the saved position lets SkipArg pass over the whole argument even after a partial
    // evaluation.
    list.SetPosition(saved);
    list.SkipArg();
    return TFormulaValue::FromError(ErrNA);
  }
}

plat::UString OperandText(const TFormulaValue& value) {
  return CellValueAsText(TCellValue::FromFormulaValue(FirstElement(value)));
}

bool ReferenceCorners(const TFormulaValue& value, TAddress& first, TAddress& last, bool& single) {
  single = false;
  if (!value.IsCellAddress() && !value.IsCellRange()) return false;
  const TSingleFormulaValue v = value.GetSingleValue();
  if (!v.Addresses) return false;
  const std::vector<TAddress>& a = *v.Addresses;
  if (a.size() == 1 && v.IsCellAddress()) {
    first = last = a[0];
    single = true;
    return true;
  }
  if (a.size() != 2) return false;
  first = a[0];
  last = a[1];
  // Rows and columns swap separately, so (5,1) and (2,4) become (2,1) and (5,4).
  if (first.Row > last.Row) std::swap(first.Row, last.Row);
  if (first.Col > last.Col) std::swap(first.Col, last.Col);
  return true;
}

void RegisterTokenMakers(std::span<const TTokenMakerEntry> entries) {
  for (const TTokenMakerEntry& e : entries) RegisterFunctionTokenMaker(e.Id, e.Maker());
}

void UnregisterTokenMakers(std::span<const TTokenMakerEntry> entries) {
  for (const TTokenMakerEntry& e : entries) UnregisterFunctionTokenMaker(e.Id);
}

}  // namespace dzv
