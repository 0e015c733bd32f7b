#include "engine/biff8/FormulaCache.h"

#include "engine/biff8/FormulaRecords.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"

namespace dzv {

void TFormulaCache::AddFormula(TFormulaRecord* formula) {
  formula->Prev = last_;
  formula->Next = nullptr;
  if (last_)
    last_->Next = formula;
  else
    first_ = formula;
  last_ = formula;
  ++count_;
}

void TFormulaCache::RemoveFormula(TFormulaRecord* formula) {
  TFormulaRecord* prev = formula->Prev;
  TFormulaRecord* next = formula->Next;
  if ((prev ? prev->Next : first_) != formula || (next ? next->Prev : last_) != formula) DzvRaiseCoreError(0);
  if (prev)
    prev->Next = next;
  else
    first_ = next;
  if (next)
    next->Prev = prev;
  else
    last_ = prev;
  formula->Prev = formula->Next = nullptr;
  --count_;
}

bool TFormulaCache::Contains(const TFormulaRecord* formula) const {
  return formula->Prev != nullptr || formula->Next != nullptr || first_ == formula;
}

void TFormulaCache::Clear() {
  first_ = last_ = nullptr;
  count_ = 0;
}

void TFormulaCache::ForEach(const std::function<void(TFormulaRecord&)>& visit) const {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) visit(*f);
}

void TFormulaCache::InsertRows(const TXlsCellRange& range, int32_t count, const TSheetInfo& sheetInfo, int32_t sheet) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->ArrangeInsertRange(range, sheet, sheetInfo, 0, count);
}

void TFormulaCache::InsertCols(const TXlsCellRange& range, int32_t count, const TSheetInfo& sheetInfo, int32_t sheet) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->ArrangeInsertRange(range, sheet, sheetInfo, count, 0);
}

void TFormulaCache::MoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& sheetInfo, int32_t newCol,
                              int32_t sheet) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->ArrangeMoveRange(range, newRow, sheet, sheetInfo, newCol);
}

void TFormulaCache::SheetChanged(const TSheetInfo& sheetInfo) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) {
    f->DropSheetBounds();
    f->ArrangeSheetReferences(sheetInfo);
  }
}

void TFormulaCache::DropSheetBounds() {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->DropSheetBounds();
}

void TFormulaCache::RenameTable(const plat::UString& oldName, const plat::UString& newName) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->RenameTable(oldName, newName);
}

void TFormulaCache::DeletedRanges(TDeletedRanges& deleted) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->MarkReferencedNames(deleted);
}

void TFormulaCache::FormulaAddresses(std::vector<TCellAddress>& addresses) const {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next)
    addresses.push_back(TCellAddress::Create(f->Row + 1, f->Col + 1));
}

void TFormulaCache::ClearResults() {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->ClearResult();
}

void TFormulaCache::ResetCalculated() {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) {
    f->ResetCalculated();
    f->ResetInEvaluation();
  }
}

}  // namespace dzv
