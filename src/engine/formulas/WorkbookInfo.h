#pragma once
// The context of one formula evaluation: the workbook, the cell being
// computed, the offsets of a formula evaluated for another cell, and the
// array state.

#include <cstdint>
#include <memory>

#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaWorkbook;

class TWorkbookInfo {
 public:
  TWorkbookInfo() = default;
  TWorkbookInfo(IFormulaWorkbook* xls, int32_t sheetIndex, int32_t row, int32_t col, int32_t arrayRows,
                int32_t arrayCols, int32_t rowOffset, int32_t colOffset, bool isArrayFormula);
  virtual ~TWorkbookInfo() = default;
  virtual std::unique_ptr<TWorkbookInfo> Clone() const { return std::make_unique<TWorkbookInfo>(*this); }

  IFormulaWorkbook* Xls() const { return xls_; }
  // Sets the workbook and reads its date system.
  void SetXls(IFormulaWorkbook* xls);
  bool Dates1904() const { return dates1904_; }

  int32_t SheetIndex = 0;  // 1-based
  int32_t Row = 0;         // 0-based
  int32_t Col = 0;         // 0-based
  int32_t ArrayRows = 0;
  int32_t ArrayCols = 0;
  int32_t RowOffset = 0;
  int32_t ColOffset = 0;
  int32_t ArrayDepth = 0;
  bool IsArrayFormula = false;

 private:
  IFormulaWorkbook* xls_ = nullptr;
  bool dates1904_ = false;
};

inline std::unique_ptr<TWorkbookInfo> CloneInfo(const TWorkbookInfo& info) { return info.Clone(); }
// Tells the workbook that a formula cannot be evaluated; nothing without one.
void ReportUnsupported(const TWorkbookInfo& info, int32_t code, const plat::UString& text);

}  // namespace dzv
