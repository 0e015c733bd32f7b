/*
 * Supplies the default cell-number lookup: it fetches the cell's value for calculation, which may
 * calculate a formula cell first, and has CellValueToKindAndNumber reduce it under the workbook's
 * date system.
 */
#include "engine/formulas/FormulaWorkbook.h"

#include "engine/formulas/FormulaValues.h"

namespace dzv {

double IFormulaWorkbook::GetCellNumberForCalc(int32_t sheet, int32_t row, int32_t col, int32_t& errorCode,
                                              int32_t& kind, TCalcFlags flags, TCalcState& state,
                                              int32_t cellIndex) {
  const TCellValue value = GetCellValueForCalc(sheet, row, col, flags, state, cellIndex);
  return CellValueToKindAndNumber(value, GetDates1904(), kind, errorCode);
}

}  // namespace dzv
