#pragma once
// What formula evaluation needs of a workbook. The workbook object
// implements it; formulas never see more of it than this.

#include <cstdint>

#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/formulas/CalcFlags.h"

namespace dzv {

class TCalcState;

// Sheets, rows, columns and cells are 1-based throughout.
class IFormulaWorkbook : public ISheetLookup {
 public:
  virtual bool GetDates1904() = 0;
  // Resolves an external-sheet index into its workbook file (empty for this
  // workbook) and the names of its first and last sheet.
  virtual void GetExternSheetInfo(int32_t externSheet, bool& isExternal, plat::UString& fileName,
                                  plat::UString& firstSheetName, plat::UString& lastSheetName) = 0;
  // The value of a cell for calculation: a formula cell that is not yet
  // calculated is calculated first under the given state. cellIndex is the
  // cell's position in its row when the caller knows it, else -1.
  virtual TCellValue GetCellValueForCalc(int32_t sheet, int32_t row, int32_t col, TCalcFlags flags,
                                         TCalcState& state, int32_t cellIndex) = 0;
  // Records a formula that cannot be evaluated (1 unknown function or name,
  // 3 a name that refers to itself, 4 an external workbook not linked).
  virtual void AddUnsupportedFormula(int32_t kind, const plat::UString& text) = 0;
  // Number of rows in use on a sheet.
  virtual int32_t GetRowCountOnSheet(int32_t sheet) = 0;
  // With hiddenAsZero a hidden row or column measures 0.
  virtual int32_t GetRowHeight(int32_t sheet, int32_t row, bool hiddenAsZero) = 0;
  virtual int32_t GetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) = 0;
  // Column of the stored cell at a 1-based position in its row; 0 when none.
  virtual int32_t GetColFromIndex(int32_t sheet, int32_t row, int32_t cellIndex) = 0;
  // 1-based position of a column among the stored cells of its row, or of
  // the place where it would be inserted; 0 for a row without cells.
  virtual int32_t GetColIndexInRow(int32_t sheet, int32_t row, int32_t col) = 0;
};

}  // namespace dzv
