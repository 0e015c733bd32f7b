#pragma once
// The aggregates of the range-folding functions: each turns a range of
// cells into a partial result without building an array of it, and also
// folds array constants and the two sides of a reference union.

#include <cstdint>

#include "engine/formulas/Aggregates.h"

namespace dzv {

// The folds whose running value is one number, first value first.
enum class TFoldKind : int32_t { Sum, Product, SumSq, Min, Max, Count, CountA, CountBlank, Average, And, Or, Xor };

class TRangeAggregate : public TBaseAggregate {
 public:
  explicit TRangeAggregate(TFoldKind kind, bool flag = false) : Kind(kind), Flag(flag) {}
  const TFoldKind Kind;
  // MINA and MAXA, AVERAGEA, COUNTBLANK (against COUNTA).
  const bool Flag;
};

class TSumAggregate final : public TRangeAggregate {
 public:
  TSumAggregate() : TRangeAggregate(TFoldKind::Sum) {}
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
};

class TProductAggregate final : public TRangeAggregate {
 public:
  TProductAggregate() : TRangeAggregate(TFoldKind::Product) {}
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
};

// Hands over the sum of squares as a partial value (sum and count), which
// the SUMSQ fold adds as it is: no root is taken and squared again.
class TSumSqAggregate final : public TRangeAggregate {
 public:
  TSumSqAggregate() : TRangeAggregate(TFoldKind::SumSq) {}
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
};

// MIN (flag clear) and MINA (flag set), MAX and MAXA.
class TMinMaxAggregate : public TRangeAggregate {
 public:
  using TRangeAggregate::TRangeAggregate;
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
  // Whether x replaces the running extreme.
  bool Replaces(double running, double x) const;
};
class TMinAggregate final : public TMinMaxAggregate {
 public:
  explicit TMinAggregate(bool aMode) : TMinMaxAggregate(TFoldKind::Min, aMode) {}
};
class TMaxAggregate final : public TMinMaxAggregate {
 public:
  explicit TMaxAggregate(bool aMode) : TMinMaxAggregate(TFoldKind::Max, aMode) {}
};

// COUNT, COUNTA, COUNTBLANK and AVERAGE, AVERAGEA: partial averages.
class TCountAverageAggregate : public TRangeAggregate {
 public:
  using TRangeAggregate::TRangeAggregate;
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
  void AggNumber(TFormulaValue& average, double x) const override;
};
class TCountAggregate final : public TCountAverageAggregate {
 public:
  TCountAggregate() : TCountAverageAggregate(TFoldKind::Count) {}
  bool CountsElements() const override { return true; }
};
// COUNTA (flag clear) and COUNTBLANK (flag set).
class TCountAAggregate final : public TCountAverageAggregate {
 public:
  explicit TCountAAggregate(bool blank) : TCountAverageAggregate(blank ? TFoldKind::CountBlank : TFoldKind::CountA, blank) {}
  bool CountsElements() const override { return true; }
};
// AVERAGE (flag clear) and AVERAGEA (flag set).
class TAverageAggregate final : public TCountAverageAggregate {
 public:
  explicit TAverageAggregate(bool aMode) : TCountAverageAggregate(TFoldKind::Average, aMode) {}
};

// AND, OR, XOR over the cells' values.
class TLogicalAggregate : public TRangeAggregate {
 public:
  using TRangeAggregate::TRangeAggregate;
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
  // The running value after one more logical value.
  bool Combine(bool running, bool x) const;
  // The value a fold starts with (TRUE for AND).
  bool Start() const { return Kind == TFoldKind::And; }
  // The value that ends a fold at once (FALSE for AND, TRUE for OR); XOR has none.
  bool Ends(bool running) const {
    return (Kind == TFoldKind::And && !running) || (Kind == TFoldKind::Or && running);
  }
};
class TAndAggregate final : public TLogicalAggregate {
 public:
  TAndAggregate() : TLogicalAggregate(TFoldKind::And) {}
};
class TOrAggregate final : public TLogicalAggregate {
 public:
  TOrAggregate() : TLogicalAggregate(TFoldKind::Or) {}
};
class TXorAggregate final : public TLogicalAggregate {
 public:
  TXorAggregate() : TLogicalAggregate(TFoldKind::Xor) {}
};

// The shared instances, made by the functions module's initialize().
const TSumAggregate& SumAggregate();
const TProductAggregate& ProductAggregate();
const TSumSqAggregate& SumSqAggregate();
const TMinAggregate& MinAggregate(bool aMode);
const TMaxAggregate& MaxAggregate(bool aMode);
const TCountAggregate& CountAggregate();
const TCountAAggregate& CountAAggregate(bool blank);
const TAverageAggregate& AverageAggregate(bool aMode);
const TAndAggregate& AndAggregate();
const TOrAggregate& OrAggregate();
const TXorAggregate& XorAggregate();

namespace functions {
void InitializeRangeAggregates();
void FinalizeRangeAggregates();
}  // namespace functions

}  // namespace dzv
