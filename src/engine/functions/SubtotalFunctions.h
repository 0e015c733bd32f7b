#pragma once
// SUBTOTAL and AGGREGATE: one of several summaries, chosen by a function
// number, over references, leaving out hidden rows, error values and nested
// subtotals as their options say. Each works on a private copy of the
// evaluation state.

#include <cstdint>

#include "engine/functions/RangeParsedToken.h"

namespace dzv {

class TBaseAggregateToken : public TRangeParsedToken {
 public:
  TBaseAggregateToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, int32_t leadingArgs)
      : TRangeParsedToken(argCount, tokenId, source, leadingArgs, false, false) {}
  // MAX and MIN as themselves, SUM adds, PRODUCT multiplies.
  void Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const override;
  const TRangeAggregate& Aggregate() const override;

 protected:
  // The summary of the given number over the aggregated arguments, under
  // the state the options made; the list stands after the leading arguments.
  TFormulaValue Dispatch(int32_t number, TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                         TCalcState& state) const;
};

class TSubTotalToken final : public TBaseAggregateToken {
 public:
  TSubTotalToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TBaseAggregateToken(argCount, tokenId, source, 1) {}
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

class TAggregateToken final : public TBaseAggregateToken {
 public:
  TAggregateToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TBaseAggregateToken(argCount, tokenId, source, 2) {}
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

namespace functions {
void RegisterSubtotalTokens();
void UnregisterSubtotalTokens();
}  // namespace functions

}  // namespace dzv
