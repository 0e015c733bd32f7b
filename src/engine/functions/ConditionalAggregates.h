/*
 * Declares the token classes for the conditional aggregates as two layers. TBaseRangeIfToken fixes
 * two hooks over a TAverageValue accumulator: Accumulate for each matching cell and Finish for the
 * result. TRangeIfToken supplies Evaluate for the one-criteria forms and TRangeIfsToken supplies
 * it for the criteria-pair forms. The final leaf classes only choose how a match is accumulated
 * and reported. The running totals live in the TAverageValue that each hook receives by reference,
 * so the const token objects add no fields of their own for them.
 */
#pragma once
// SUMIF, COUNTIF and AVERAGEIF (one criteria) and COUNTIFS, SUMIFS,
// AVERAGEIFS, MINIFS and MAXIFS (criteria pairs). They read the cells of
// their ranges from the workbook themselves: the one-criteria functions
// visit stored cells only and count the empty positions arithmetically.

#include <cstdint>

#include "engine/core/EvalValues.h"
#include "engine/formulas/FunctionToken.h"

namespace dzv {

class IValueCriteria;
struct TCriteriaAndAddressList;

// Adds no fields. Everything a calculation gathers passes through the accumulator argument of the
// two hooks.
class TBaseRangeIfToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  // A matching cell: its number and whether it is one.
  virtual void Accumulate(bool isNumber, TAverageValue& acc, double value) const = 0;
  // Turns the accumulator that Accumulate filled into the function's result value.
  virtual TFormulaValue Finish(TAverageValue& acc) const = 0;
};

class TRangeIfToken : public TBaseRangeIfToken {
 public:
  using TBaseRangeIfToken::TBaseRangeIfToken;
  // Shared by SUMIF, COUNTIF and AVERAGEIF, which differ only in the Accumulate, Finish and
  // AddEmptyCells overrides declared below.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // The positions of the range that hold no stored cell: total - visited.
  virtual void AddEmptyCells(TAverageValue& acc, const IValueCriteria& criteria, int64_t total, int64_t visited) const;
};

// Keeps the base AddEmptyCells, unlike TCountIfToken.
class TSumIfToken final : public TRangeIfToken {
 public:
  using TRangeIfToken::TRangeIfToken;
  TTokenPtr CreateCopy() const override;
  void Accumulate(bool isNumber, TAverageValue& acc, double value) const override;
  TFormulaValue Finish(TAverageValue& acc) const override;
};

class TCountIfToken final : public TRangeIfToken {
 public:
  using TRangeIfToken::TRangeIfToken;
  TTokenPtr CreateCopy() const override;
  void Accumulate(bool isNumber, TAverageValue& acc, double value) const override;
  TFormulaValue Finish(TAverageValue& acc) const override;
  // The only one-criteria override of AddEmptyCells. TSumIfToken and TAverageIfToken keep the base
  // version for the unstored positions.
  void AddEmptyCells(TAverageValue& acc, const IValueCriteria& criteria, int64_t total, int64_t visited) const override;
};

class TAverageIfToken final : public TRangeIfToken {
 public:
  using TRangeIfToken::TRangeIfToken;
  TTokenPtr CreateCopy() const override;
  void Accumulate(bool isNumber, TAverageValue& acc, double value) const override;
  TFormulaValue Finish(TAverageValue& acc) const override;
};

// Shared by COUNTIFS, SUMIFS, AVERAGEIFS, MINIFS and MAXIFS, which differ only in their hooks and
// in ValueRangeCount.
class TRangeIfsToken : public TBaseRangeIfToken {
 public:
  // valueRangeCount: the leading value-range arguments (0 or 1).
  TRangeIfsToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, int32_t valueRangeCount)
      : TBaseRangeIfToken(argCount, tokenId, source), ValueRangeCount(valueRangeCount) {}
  // Fixed per class by the leaf constructors. It is 0 for TCountIfsToken and 1 for the sum,
  // average, min and max tokens.
  const int32_t ValueRangeCount;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // Unlike the one-criteria version, it is given a row and column and the whole criteria list
  // rather than a single criteria. Only TCountIfsToken overrides it.
  virtual void AddEmptyCells(TAverageValue& acc, int32_t row, const TCriteriaAndAddressList& list, int32_t col,
                             int64_t total, int64_t visited) const;
};

class TCountIfsToken final : public TRangeIfsToken {
 public:
  // Passes 0 leading value ranges, so every argument after the name belongs to a criteria pair.
  TCountIfsToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TRangeIfsToken(argCount, tokenId, source, 0) {}
  TTokenPtr CreateCopy() const override;
  void Accumulate(bool isNumber, TAverageValue& acc, double value) const override;
  TFormulaValue Finish(TAverageValue& acc) const override;
  // The only criteria-pair override of AddEmptyCells. The four tokens with a value range keep the
  // base version.
  void AddEmptyCells(TAverageValue& acc, int32_t row, const TCriteriaAndAddressList& list, int32_t col, int64_t total,
                     int64_t visited) const override;
};

class TSumIfsToken final : public TRangeIfsToken {
 public:
  // Passes 1: one value range comes before the criteria pairs. The average, min and max tokens
  // below do the same.
  TSumIfsToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TRangeIfsToken(argCount, tokenId, source, 1) {}
  TTokenPtr CreateCopy() const override;
  void Accumulate(bool isNumber, TAverageValue& acc, double value) const override;
  TFormulaValue Finish(TAverageValue& acc) const override;
};

class TAverageIfsToken final : public TRangeIfsToken {
 public:
  TAverageIfsToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TRangeIfsToken(argCount, tokenId, source, 1) {}
  TTokenPtr CreateCopy() const override;
  void Accumulate(bool isNumber, TAverageValue& acc, double value) const override;
  TFormulaValue Finish(TAverageValue& acc) const override;
};

class TMinIfsToken final : public TRangeIfsToken {
 public:
  TMinIfsToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TRangeIfsToken(argCount, tokenId, source, 1) {}
  TTokenPtr CreateCopy() const override;
  void Accumulate(bool isNumber, TAverageValue& acc, double value) const override;
  TFormulaValue Finish(TAverageValue& acc) const override;
};

class TMaxIfsToken final : public TRangeIfsToken {
 public:
  TMaxIfsToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TRangeIfsToken(argCount, tokenId, source, 1) {}
  TTokenPtr CreateCopy() const override;
  void Accumulate(bool isNumber, TAverageValue& acc, double value) const override;
  TFormulaValue Finish(TAverageValue& acc) const override;
};

namespace functions {
// Attaches the makers of these tokens to their function ids. UnregisterRangeIfTokens detaches
// them.
void RegisterRangeIfTokens();
void UnregisterRangeIfTokens();
}  // namespace functions

}  // namespace dzv
