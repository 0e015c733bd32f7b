#pragma once
// INDIRECT: a text turned into a reference while the formula is evaluated:
// a cell or range in A1 or R1C1 style (with an optional sheet or workbook
// prefix), a defined name, or a structured reference.

#include <cstdint>

#include "engine/formulas/FunctionToken.h"

namespace dzv {

class TIndirectToken final : public TBaseFunctionToken {
 public:
  TIndirectToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TBaseFunctionToken(argCount, tokenId, source) {}

  TTokenPtr CreateCopy() const override;
  // The value of the area through the caller's aggregate; in an array
  // formula an array of texts gives one result per element.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // The reference: one address for a cell, two for a range; #REF! for a
  // text that names nothing.
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;

 private:
  // The reference text and its style from the arguments; an error value
  // when an argument fails.
  TFormulaValue ReadArgs(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         bool& a1) const;
};

// The reference a text stands for, relative to the context's cell; #REF!
// when it is no reference, defined name or table.
TFormulaValue ReferenceFromText(const plat::UString& text, bool a1, TWorkbookInfo& info, TCalcFlags flags,
                                TCalcState& state);

}  // namespace dzv
