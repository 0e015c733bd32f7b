#pragma once
// What the record model asks of the workbook that opens or saves it. The
// workbook API object implements it; records and loaders hold it as a plain
// pointer and never own it.

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TCellValue;
class TDzvFont;

class IWorkbookApi {
 public:
  virtual ~IWorkbookApi() = default;

  // The font of a font index of the workbook's font list.
  virtual TDzvFont GetFont(int32_t index) = 0;
  // The index of an equal font in the list, the font being added when missing.
  virtual int32_t AddFont(const TDzvFont& font) = 0;
  // The calculation engine id saved files carry: 0 none, 1 the one read,
  // 2 to 8 the id of a calculation engine version.
  virtual int32_t GetRecalcVersion() { return 0; }
  // The workbook's VBA project was read from an xlsx file (an xls file then
  // gets no project records).
  virtual bool HasXlsxVbaProject() { return false; }

  // Calculation reads for data validation; sheet, row and column 1-based.
  // The value of a cell, formulas calculated.
  virtual void GetCellCalcValue(int32_t /*sheet*/, int32_t /*row*/, int32_t /*col*/, TCellValue& /*value*/) {}
  // The value of a formula text evaluated at a cell; empty when it cannot be.
  virtual void EvaluateFormulaText(int32_t /*sheet*/, int32_t /*row*/, int32_t /*col*/,
                                   const plat::UString& /*text*/, TCellValue& /*value*/) {}
  // The values of the cells a formula text refers to, evaluated at a cell;
  // false when it refers to no cells.
  virtual bool EvaluateFormulaArray(int32_t /*sheet*/, int32_t /*row*/, int32_t /*col*/,
                                    const plat::UString& /*text*/, std::vector<TCellValue>& /*values*/) {
    return false;
  }
};

}  // namespace dzv
