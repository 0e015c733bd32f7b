#pragma once
// The aggregates that fold every number of their arguments into a partial
// average (a sum or product and a count): the squared, powered and absolute
// differences from a mean, reciprocals and products.

#include <cstdint>

#include "engine/formulas/Aggregates.h"

namespace dzv {

enum class TFoldRule { SquaredDiff, PowerDiff, AbsDiff, Reciprocal, Product };

class TStatFoldAggregate : public TBaseAggregate {
 public:
  TStatFoldAggregate(TFoldRule rule, double mean, bool includeText, int32_t power)
      : Rule(rule), Mean(mean), IncludeText(includeText), Power(power) {}
  const TFoldRule Rule;
  const double Mean;
  const bool IncludeText;
  const int32_t Power;

  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1, int32_t s2, int32_t r1,
                         int32_t c1, int32_t r2, int32_t c2) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
  void AggNumber(TFormulaValue& average, double x) const override;

 private:
  // The running value.
  struct TRunning;
  // False when the number is refused (#NUM!).
  bool Add(TRunning& running, double x) const;
  TAverageValue Result(const TRunning& running) const;
};

// The squares of the differences from a mean: the second pass of the
// deviations and variances. includeText counts texts as 0 and Booleans.
class TSquaredDiffAggregate final : public TStatFoldAggregate {
 public:
  TSquaredDiffAggregate(double mean, bool includeText)
      : TStatFoldAggregate(TFoldRule::SquaredDiff, mean, includeText, 2) {}
};

}  // namespace dzv
