/*
 * Builds the evaluation context with its workbook and date system, and gives default bodies for
 * two workbook reads that go through GetCellValueForCalc.
 */
#include "engine/formulas/WorkbookInfo.h"

#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"

namespace dzv {

TWorkbookInfo::TWorkbookInfo(IFormulaWorkbook* xls, int32_t sheetIndex, int32_t row, int32_t col, int32_t arrayRows,
                             int32_t arrayCols, int32_t rowOffset, int32_t colOffset, bool isArrayFormula)
    : SheetIndex(sheetIndex), Row(row), Col(col), ArrayRows(arrayRows), ArrayCols(arrayCols), RowOffset(rowOffset),
      ColOffset(colOffset), IsArrayFormula(isArrayFormula) {
  // Goes through SetXls so the cached date system matches the workbook from the start.
  SetXls(xls);
}

void TWorkbookInfo::SetXls(IFormulaWorkbook* xls) {
  xls_ = xls;
  // The date system is cached here; without a workbook it reads false.
  dates1904_ = xls && xls->GetDates1904();
}

double IFormulaWorkbook::GetCellNumberForCalc(int32_t sheet, int32_t row, int32_t col, TCalcFlags flags,
                                              TCalcState& state, int32_t& kind, int32_t& errorCode) {
  return CellValueToKindAndNumber(GetCellValueForCalc(sheet, row, col, flags, state, -1), GetDates1904(), kind,
                                  errorCode);
}

TCellValue IFormulaWorkbook::GetCellValueOnSheet(int32_t sheet, int32_t row, int32_t col, int32_t& formatIndex) {
  // Reads with empty flags and a fresh calculation state, and always reports format 0.
  formatIndex = 0;
  TCalcState state;
  return GetCellValueForCalc(sheet, row, col, EmptyCalcFlags(), state, -1);
}

void ReportUnsupported(const TWorkbookInfo& info, int32_t code, const plat::UString& text) {
  if (info.Xls()) info.Xls()->AddUnsupportedFormula(code, text);
}

}  // namespace dzv
