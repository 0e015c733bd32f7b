#pragma once
// The functions that fold any number of arguments - numbers, texts,
// Booleans, arrays and references to ranges - into one result: SUM,
// PRODUCT, SUMSQ, MIN, MINA, MAX, MAXA, COUNT, COUNTA, COUNTBLANK, AVERAGE,
// AVERAGEA, AND, OR and XOR. Each token walks its arguments with its
// aggregate, which folds a range as it reads it.

#include <cstdint>

#include "engine/formulas/FunctionToken.h"

namespace dzv {

class TRangeAggregate;
class TLogicalAggregate;

class TRangeParsedToken : public TBaseFunctionToken {
 public:
  // leadingArgs: arguments before the folded ones (SUBTOTAL 1, AGGREGATE 2);
  // aMode: Booleans, texts and errors of direct arguments count as values
  // in the count and average walk; skipMissing: a missing argument is
  // passed over instead of counting as 0.
  TRangeParsedToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, int32_t leadingArgs,
                    bool aMode, bool skipMissing)
      : TBaseFunctionToken(argCount, tokenId, source), LeadingArgs(leadingArgs), AMode(aMode),
        SkipMissing(skipMissing) {}

  const int32_t LeadingArgs;
  const bool AMode;
  const bool SkipMissing;

  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // Folds one number into the running value; first tells the first number.
  virtual void Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const;
  // The aggregate this token walks its arguments with.
  virtual const TRangeAggregate& Aggregate() const = 0;

  // The fold walk of SUM, PRODUCT, SUMSQ, MIN, MINA, MAX, MAXA with an
  // aggregate (the dispatchers choose theirs by function number).
  TFormulaValue FoldWalk(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TRangeAggregate& aggregate) const;
  // The count and average walk; average tells AVERAGE-type results (the
  // variances take the mean of their first pass from it).
  TFormulaValue CountWalk(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                          const TRangeAggregate& aggregate, bool average) const;
};

// Tokens of the fold walk.
class TSumToken final : public TRangeParsedToken {
 public:
  TSumToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  void Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TProductToken final : public TRangeParsedToken {
 public:
  TProductToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  void Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TSumSqToken final : public TRangeParsedToken {
 public:
  TSumSqToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  void Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TMinToken final : public TRangeParsedToken {
 public:
  TMinToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  void Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TMinAToken final : public TRangeParsedToken {
 public:
  TMinAToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  void Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TMaxToken final : public TRangeParsedToken {
 public:
  TMaxToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  void Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TMaxAToken final : public TRangeParsedToken {
 public:
  TMaxAToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  void Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const override;
  const TRangeAggregate& Aggregate() const override;
};

// Tokens of the count and average walk.
class TCountToken final : public TRangeParsedToken {
 public:
  TCountToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TCountAToken final : public TRangeParsedToken {
 public:
  TCountAToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TCountBlankToken final : public TRangeParsedToken {
 public:
  TCountBlankToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TAverageToken final : public TRangeParsedToken {
 public:
  TAverageToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  const TRangeAggregate& Aggregate() const override;
};
class TAverageAToken final : public TRangeParsedToken {
 public:
  TAverageAToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  const TRangeAggregate& Aggregate() const override;
};

// AND, OR and XOR.
class TLogicalToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  virtual const TLogicalAggregate& Aggregate() const = 0;
};
class TAndToken final : public TLogicalToken {
 public:
  using TLogicalToken::TLogicalToken;
  TTokenPtr CreateCopy() const override;
  const TLogicalAggregate& Aggregate() const override;
};
class TOrToken final : public TLogicalToken {
 public:
  using TLogicalToken::TLogicalToken;
  TTokenPtr CreateCopy() const override;
  const TLogicalAggregate& Aggregate() const override;
};
class TXORToken final : public TLogicalToken {
 public:
  using TLogicalToken::TLogicalToken;
  TTokenPtr CreateCopy() const override;
  const TLogicalAggregate& Aggregate() const override;
};

namespace functions {
// Registers the makers of the fifteen functions by function id.
void RegisterRangeTokens();
void UnregisterRangeTokens();
}  // namespace functions

}  // namespace dzv
