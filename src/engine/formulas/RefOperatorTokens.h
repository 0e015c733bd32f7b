#pragma once
// The reference operators: intersection (a space), union (a comma) and the
// range operator (a colon between references).

#include <cstdint>
#include <vector>

#include "engine/formulas/OperatorTokens.h"

namespace dzv {

class TBaseRefOpToken : public TStaticToken {
 public:
  TBaseRefOpToken() : TStaticToken(2) {}
  // The combined reference handed to the aggregate: a multi-range value
  // pair by pair, joined with AggUnion.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // Both operands as lists of ranges (right first), then CombineRanges.
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
  // Ranges are pairs of addresses.
  virtual TFormulaValue CombineRanges(const std::vector<TAddress>& right, const std::vector<TAddress>& left) const = 0;
};

class TISectToken final : public TBaseRefOpToken {
 public:
  int32_t GetId() const override { return 0x0F; }
  // The non-empty intersections of ranges on the same sheet; #NULL! for none.
  TFormulaValue CombineRanges(const std::vector<TAddress>& right, const std::vector<TAddress>& left) const override;
};

class TRangeToken final : public TBaseRefOpToken {
 public:
  int32_t GetId() const override { return 0x11; }
  // The bounding rectangle; an empty value when the ranges leave one sheet.
  TFormulaValue CombineRanges(const std::vector<TAddress>& right, const std::vector<TAddress>& left) const override;
};

class TUnionToken final : public TStaticToken {
 public:
  TUnionToken() : TStaticToken(2) {}
  int32_t GetId() const override { return 0x10; }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // The ranges of the left operand followed by those of the right one.
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
};

// A reference value as ranges (an address alone is a range of one cell);
// the error of an error value; #VALUE! for values that are no reference.
int32_t ReferenceToRanges(const TFormulaValue& value, std::vector<TAddress>& ranges);
// One range as a range value, several as a multi-range value.
TFormulaValue RangesToValue(std::vector<TAddress> ranges);
// Hands each range of a reference value to the aggregate and joins the
// parts with AggUnion; ranges outside the context's workbook give #REF!.
TFormulaValue AggregateReference(const TFormulaValue& reference, TWorkbookInfo& info, TCalcFlags flags,
                                 TCalcState& state, const TBaseAggregate* aggregate);

}  // namespace dzv
