#pragma once
// The join of TEXTJOIN and CONCAT: texts appended one by one, with the
// delimiters taken in turn between them, cells of ranges read in place
// without building an array of them.

#include <cstdint>
#include <vector>

#include "engine/formulas/Aggregates.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TTextJoinAggregate final : public TBaseAggregate {
 public:
  // Joins longer than this give #VALUE!.
  static constexpr size_t kMaxLength = 32767;

  TTextJoinAggregate(std::vector<plat::UString> delimiters, bool ignoreEmpty);

  // The delimiter after the one used last, from the first again after the
  // last; the empty text for an empty list.
  const plat::UString& NextDelimiter() const;
  // Appends one item: nothing for an empty one when empties are ignored,
  // else the next delimiter (unless it is the first item) and the text.
  // False when the join grew too long.
  bool Add(const plat::UString& text) const;
  // Appends every element of an array row by row; the first error element,
  // or #VALUE! for a join too long, as the result, else an empty value.
  TFormulaValue AddArray(const TFormulaValueArray2& array) const;
  const plat::UString& Result() const { return result_; }
  // Whether a range or an array was joined since the last call.
  bool TakeAggregated() const;

  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;

 private:
  std::vector<plat::UString> delimiters_;
  bool ignoreEmpty_;
  // Every delimiter empty: empty cells add nothing and need not be visited.
  bool skipEmptyCells_;
  mutable int32_t delimiterIndex_ = -1;
  mutable plat::UString result_;
  mutable bool any_ = false;
  mutable bool aggregated_ = false;
};

}  // namespace dzv
