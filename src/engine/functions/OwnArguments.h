#pragma once
// What the text, conversion and information functions share: evaluating
// all arguments of a call up front, the text of an operand, and the copy
// and maker of a token class.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "engine/formulas/FunctionToken.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/functions/FunctionFrame.h"

namespace dzv {

// Evaluates every argument of the call, the last one first, into args (in
// call order). The first error value met is returned at once, the cursor
// moved before the first argument; an empty value when all are there.
TFormulaValue EvaluateOwnArgs(const TBaseParsedToken& token, TParsedTokenList& list, TWorkbookInfo& info,
                              TCalcFlags flags, TCalcState& state, std::vector<TFormulaValue>& args);
// The text of an operand: an array's first element, empty "", Booleans the
// formula words, numbers in the current settings.
plat::UString OperandText(const TFormulaValue& value);
// Arrays of more elements than this are refused (#NUM!) before they are made.
inline constexpr int64_t kMaxResultElements = 10000000;

// The corners of a reference: a cell-address element of one address
// (single, both corners that address) or of two, or a cell-range pair; the
// corners ordered top-left first. False for anything else.
bool ReferenceCorners(const TFormulaValue& value, TAddress& first, TAddress& last, bool& single);
// An array of rows x columns of the range first..last, each element
// element(first, row, col); #NUM! for one of more than kMaxResultElements.
template <typename F>
TFormulaValue CellByCellArray(const TAddress& first, const TAddress& last, F element) {
  const int64_t rows = int64_t(last.Row) - first.Row + 1, cols = int64_t(last.Col) - first.Col + 1;
  if (rows <= 0 || cols <= 0 || rows * cols > kMaxResultElements) return TFormulaValue::FromError(ErrNum);
  TFormulaValueArray2 result = FormulaArrayCreate(static_cast<int32_t>(rows), static_cast<int32_t>(cols));
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)] = element(first, first.Row + r, first.Col + c);
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

// A function token class that copies itself as the same class.
template <typename T, typename Base>
class TCopyableToken : public Base {
 public:
  using Base::Base;
  TTokenPtr CreateCopy() const override { return CopyOfToken<T>(*this); }
};

// A function that evaluates all its arguments first (errors end it at
// once) and then computes from them, args in call order.
class TOwnArgsToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  virtual TFormulaValue Compute(TWorkbookInfo& info, const std::vector<TFormulaValue>& args) const = 0;
};

// One typed argument and its value when it is left out.
struct TTypedArg {
  TArgType Type;
  TSingleFormulaValue Default;
};
// Evaluates the call's arguments with their types (a call passes at most as
// many as listed) and the token's kernel EvaluateArgs, once per element when
// some are arrays.
TFormulaValue EvaluateTypedArgs(const TBaseParsedToken& token, TParsedTokenList& list, TWorkbookInfo& info,
                                TCalcFlags flags, TCalcState& state, std::initializer_list<TTypedArg> args);

// The argument before the cursor as a reference; what cannot be one, and
// what raises, gives #N/A.
TFormulaValue EvaluateReferenceArg(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state);

// One function id and the maker of its token, for registration tables.
struct TTokenMakerEntry {
  int32_t Id;
  TFunctionTokenMaker (*Maker)();
};
void RegisterTokenMakers(std::span<const TTokenMakerEntry> entries);
void UnregisterTokenMakers(std::span<const TTokenMakerEntry> entries);

}  // namespace dzv
