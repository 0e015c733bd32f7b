#pragma once
// What formulas and their records ask of a sheet's cells: the formula-text
// view of the formula model, and the ARRAY and TABLE records of master cells.
// The cell table and the virtual-mode list implement it.

#include <cstdint>

#include "engine/formulas/FormulaRecordModel.h"

namespace dzv {

class TArrayRecord;
class TParsedTokenList;
class TTableRecord;

class ICellList : public IFormulaCellList {
 public:
  // Rows and columns 0-based. False for a row outside the table, a column
  // outside the sheet, a missing cell, a cell that is no formula or a
  // formula without that record.
  virtual bool GetArrayRecord(int32_t row, int32_t col, TArrayRecord*& record) = 0;
  virtual bool GetTableRecord(int32_t row, int32_t col, TTableRecord*& record) = 0;
  // Messages 37, 38, 40 and 8 where the two above answer false.
  virtual const TParsedTokenList& GetArrayTokens(int32_t row, int32_t col) = 0;
  virtual TTableRecord& GetTable(int32_t row, int32_t col) = 0;
};

}  // namespace dzv
