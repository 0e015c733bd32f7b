#pragma once
// Calls of functions the engine does not implement itself: the token of a
// user-defined function call, which finds the implementation by name
// through the workbook, and the aggregate its arguments are evaluated with.

#include "engine/formulas/Aggregates.h"

namespace dzv {

// Ranges reach a user-defined function as 3-D range values, arrays as
// themselves; a union of references cannot be passed (#N/A).
class TUdfAggregate final : public TBaseAggregate {
 public:
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                         int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol) const override;
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override;
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override;
};
// The process-wide instance.
const TUdfAggregate& UdfAggregate();

// A value as a user-defined function receives it: missing arguments empty,
// 3-D ranges as they are, arrays element by element, date-times as serials
// of the date system.
TFormulaValue UdfArgumentValue(const TFormulaValue& value, bool dates1904);

namespace functions {
void RegisterUserDefinedToken();
void UnregisterUserDefinedToken();
}  // namespace functions

}  // namespace dzv
