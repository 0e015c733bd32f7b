#pragma once
// The chain of a sheet's formula records: every FORMULA cell of the sheet's
// cell table is linked here while it is stored, so that edits reach every
// formula without walking the rows. The chain borrows the records; the row
// lists own them and unlink them before they go.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/CellAddress.h"
#include "platform/rtl/UString.h"

namespace dzv {

class ICellList;
class IFormulaWorkbook;
class TCoreDeletedRanges;
class TFormulaRecord;
struct TFormulaCalcSettings;
struct TSheetInfo;
struct TXlsCellRange;

class TFormulaCache {
 public:
  TFormulaCache() = default;
  TFormulaCache(const TFormulaCache&) = delete;
  TFormulaCache& operator=(const TFormulaCache&) = delete;

  // At the tail of the chain.
  void Add(TFormulaRecord* formula);
  // Core error 0 when the chain does not hold the formula where its links say.
  void Remove(TFormulaRecord* formula);
  // The formula is linked into this chain (its links, or it is the only one).
  bool Contains(const TFormulaRecord* formula) const;
  // Forgets every formula without touching them.
  void Clear();
  int32_t Count() const { return count_; }
  TFormulaRecord* First() const { return first_; }
  TFormulaRecord* Last() const { return last_; }

  // Visits every formula; the visitor must not add or remove formulas.
  void ForEach(const std::function<void(TFormulaRecord&)>& visit) const;

  // Rows or columns of range inserted (count > 0) or deleted (count < 0) on
  // sheetInfo.InsSheet; the formulas live on sheet (0-based).
  void ArrangeInsertRows(const TXlsCellRange& range, int32_t count, const TSheetInfo& sheetInfo, int32_t sheet);
  void ArrangeInsertColumns(const TXlsCellRange& range, int32_t count, const TSheetInfo& sheetInfo, int32_t sheet);
  void ArrangeMove(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& sheetInfo, int32_t newCol,
                 int32_t sheet);
  // Sheets were inserted, deleted or copied: references follow, and bounds
  // that name sheets are dropped.
  void SheetChanged(const TSheetInfo& sheetInfo);
  void DropSheetBounds();
  void RenameTable(const plat::UString& oldName, const plat::UString& newName);
  void MarkReferencedNames(TCoreDeletedRanges& deleted);
  // 1-based positions of every formula cell, in chain order.
  void FormulaAddresses(std::vector<TCellAddress>& addresses) const;
  // 1-based positions of every formula cell that carries a data table.
  void GetDataTableCells(std::vector<TCellAddress>& addresses) const;
  // Cached results and Chn bytes discarded.
  void ClearResults();
  void ResetCalcFlags();

  // Recalculates the sheet (1-based) whose cell list is cells: every
  // formula in chain order, each under a new calculation state, with the
  // workbook's lookup cache set and its aggregate cache started for the
  // time; formulas met again through their own precedents are iterated
  // when the workbook asks for it. Chains of formulas deeper than the
  // nesting bound are calculated from a work list, not by recursion alone.
  void Recalculate(ICellList* cells, IFormulaWorkbook& workbook, int32_t sheet, const TFormulaCalcSettings& settings);

 private:
  TFormulaRecord* first_ = nullptr;
  TFormulaRecord* last_ = nullptr;
  int32_t count_ = 0;
};

}  // namespace dzv
