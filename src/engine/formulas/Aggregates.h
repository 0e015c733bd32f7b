#pragma once
// What a reference operand turns into depends on who asks: one value by
// implicit intersection with the formula's cell, or the array of the
// range's values. The asking token passes an aggregate, and reference tokens
// hand their ranges to it.

#include <cstdint>

#include "engine/core/FormulaValue.h"
#include "engine/formulas/CalcFlags.h"

namespace dzv {

class TCalcState;
class TWorkbookInfo;

class TBaseAggregate {
 public:
  virtual ~TBaseAggregate() = default;
  virtual bool ReturnsArray() const { return false; }
  // Counts the elements of an array (COUNT, COUNTA, COUNTBLANK): a
  // one-element array stays an array for it.
  virtual bool CountsElements() const { return false; }
  // The value of a 3-D range; sheets, rows and columns 1-based.
  virtual TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                                 int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                                 int32_t lastCol) const = 0;
  // The value of the union of two operands, the left one first.
  virtual TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const = 0;
  // The value of an array constant.
  virtual TFormulaValue AggArray(const TFormulaValueArray2& array) const = 0;
  virtual void AggNumber(TFormulaValue&, double) const {}
};

// Every cell of a range as an array; without IncludeHidden, hidden rows and
// columns are left out; without JoinsUnions, a union has no array value
// (#VALUE!).
class TArrayAggregate final : public TBaseAggregate {
 public:
  explicit TArrayAggregate(bool includeHidden, bool joinsUnions = true)
      : IncludeHidden(includeHidden), JoinsUnions(joinsUnions) {}
  const bool IncludeHidden;
  const bool JoinsUnions;
  bool ReturnsArray() const override { return true; }
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
};

// One value by implicit intersection; unions are #VALUE!.
class TBaseErrAggregate : public TBaseAggregate {
 public:
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
};

class TErr2Aggregate final : public TBaseErrAggregate {
 public:
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
};

// Swaps each pair so that the first is not above the second.
void OrderRange(int32_t& sheet1, int32_t& sheet2, int32_t& row1, int32_t& row2, int32_t& col1, int32_t& col2);

// The shared instances, made by the formula module's initialize().
// Every cell of a range (array formulas, functions that want arrays).
const TBaseAggregate& ArrayAggregateAll();
// Visible cells only (chart series).
const TBaseAggregate& ArrayAggregateVisible();
// Every cell of a range, a union #VALUE! (operands of arithmetic and the
// values of element-wise choices in array context).
const TBaseAggregate& ArrayOperandAggregate();
// The ordinary value context.
const TBaseAggregate& DefaultAggregate();

// The value of an array under a folding aggregate: where the state says
// ignore errors (AGGREGATE's options), the error elements are passed over.
TFormulaValue AggregateArray(const TBaseAggregate& aggregate, const TFormulaValueArray2& array,
                             const TCalcState& state);

// Arrays larger than this many elements are not built.
inline constexpr int64_t kMaxAggregateElements = int64_t(1) << 22;

}  // namespace dzv
