#pragma once
// What every analysis function reads its arguments with: numbers, whole-day
// dates and the aggregator base that takes empty cells as 0. Each reader
// returns false with the formula error code to give back.

#include <cstdint>
#include <vector>

#include "engine/api/UserDefinedFunction.h"

namespace dzv::analysis {

using TArgs = std::vector<TFormulaValue>;

inline TFormulaValue ErrorValue(int32_t code) { return TFormulaValue::FromError(code); }

// The argument at index as a number.
bool ReadNumber(TSpreadsheet& book, const TArgs& args, size_t index, double& value, int32_t& error);
// The argument at index as a whole-day date-time (days since 1899-12-30).
bool ReadDate(TSpreadsheet& book, const TArgs& args, size_t index, int32_t& date, int32_t& error);

// An aggregator to which an empty cell is the number 0.
class TZeroForEmptyAggregator : public IUserDefinedFunctionAggregator {
 public:
  bool AddEmpty(int32_t& error) override { return AddNumber(0, error); }
};

}  // namespace dzv::analysis
