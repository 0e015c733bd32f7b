/*
 * Threads the formula records of a sheet into a doubly linked list through their own Prev and Next
 * fields, and runs sheet edits and recalculation over it in list order. Add and Remove keep
 * first_, last_ and count_ in step, while the Arrange, rename and mark methods forward to each
 * record. Recalculate installs a lookup cache, starts the workbook's aggregate cache and
 * calculates every formula through a work list that handles deferrals. It then repeats the
 * circular ones while iteration is on.
 */
#include "engine/biff8/FormulaCache.h"

#include <cmath>

#include "engine/biff8/FormulaRecords.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/AggregateCache.h"
#include "engine/formulas/CalcNesting.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/LookupCache.h"

namespace dzv {

void TFormulaCache::Add(TFormulaRecord* formula) {
  formula->Prev = last_;
  formula->Next = nullptr;
  if (last_)
    last_->Next = formula;
  else
    first_ = formula;
  last_ = formula;
  ++count_;
}

void TFormulaCache::Remove(TFormulaRecord* formula) {
  TFormulaRecord* prev = formula->Prev;
  TFormulaRecord* next = formula->Next;
  // A record whose neighbours do not point back to it is not in this list, and raises the core
  // error before any link changes.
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
  // A lone record in the list has no neighbours but is first_, hence the third test.
  return formula->Prev != nullptr || formula->Next != nullptr || first_ == formula;
}

void TFormulaCache::Clear() {
  // Only the head, tail and count are reset; the records' Prev and Next stay as they were.
  first_ = last_ = nullptr;
  count_ = 0;
}

void TFormulaCache::ForEach(const std::function<void(TFormulaRecord&)>& visit) const {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) visit(*f);
}

void TFormulaCache::ArrangeInsertRows(const TXlsCellRange& range, int32_t count, const TSheetInfo& sheetInfo, int32_t sheet) {
  // Rows take count and columns take 0; ArrangeInsertColumns swaps the two.
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->ArrangeInsertRange(range, sheet, sheetInfo, 0, count);
}

void TFormulaCache::ArrangeInsertColumns(const TXlsCellRange& range, int32_t count, const TSheetInfo& sheetInfo, int32_t sheet) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->ArrangeInsertRange(range, sheet, sheetInfo, count, 0);
}

void TFormulaCache::ArrangeMove(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& sheetInfo, int32_t newCol,
                              int32_t sheet) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->ArrangeMoveRange(range, newRow, sheet, sheetInfo, newCol);
}

void TFormulaCache::SheetChanged(const TSheetInfo& sheetInfo) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) {
    // Bounds are dropped before references are rearranged against the changed sheet.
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

void TFormulaCache::MarkReferencedNames(TCoreDeletedRanges& deleted) {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->MarkReferencedNames(deleted);
}

void TFormulaCache::FormulaAddresses(std::vector<TCellAddress>& addresses) const {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next)
    addresses.push_back(TCellAddress::Create(f->Row + 1, f->Col + 1));
}

void TFormulaCache::GetDataTableCells(std::vector<TCellAddress>& addresses) const {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next)
    if (f->Table()) addresses.push_back(TCellAddress::Create(f->Row + 1, f->Col + 1));
}

void TFormulaCache::ClearResults() {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) f->ClearResult();
}

void TFormulaCache::ResetCalcFlags() {
  for (TFormulaRecord* f = first_; f != nullptr; f = f->Next) {
    f->ResetCalculated();
    f->ResetInEvaluation();
  }
}

namespace {

// Calculates a formula of the walk. A formula that would start deeper than
// the nesting bound comes back as a deferral: it goes on the work list, is
// calculated from there, and the formulas that waited for it are calculated
// again, now reading its result.
void CalculateFromWorkList(TFormulaRecord* formula, ICellList* cells, IFormulaWorkbook& workbook, int32_t sheet,
                           TCalcState& state, const TFormulaCalcSettings& settings) {
  const TCalcNesting::TWorkListScope scope;
  std::vector<TCalcDeferral> work;
  work.push_back(TCalcDeferral{formula, cells, sheet, EmptyCalcFlags(), settings});
  try {
    while (!work.empty()) {
      TFormulaRecord* top = work.back().Formula;
      // A deferral thrown by top puts its blocker above it on the list. Top is then calculated
      // again once the blocker is done, with CalcWaiting set in the meantime.
      top->CalcWaiting = false;
      try {
        const TCalcDeferral& item = work.back();
        top->Recalc(item.Cells, &workbook, item.Sheet, item.Flags, state, item.Settings);
        work.pop_back();
      } catch (TCalcDeferral& deferred) {
        top->CalcWaiting = true;
        work.push_back(std::move(deferred));
      }
    }
  } catch (...) {
    // Any other failure leaves no formula marked waiting before it propagates.
    for (const TCalcDeferral& item : work) item.Formula->CalcWaiting = false;
    throw;
  }
}

// Whether a formula's result moved by more than the maximum change.
bool Changed(const TSingleFormulaValue& before, const TSingleFormulaValue& after, double maxChange) {
  // Non-numbers never count as a change. With maxChange 0.001, going from 1.0 to 1.0005 is
  // unchanged, and going from 1.0 to 1.002 is changed.
  return before.IsNumber() && after.IsNumber() && std::fabs(after.Number - before.Number) > maxChange;
}

}  // namespace

void TFormulaCache::Recalculate(ICellList* cells, IFormulaWorkbook& workbook, int32_t sheet,
                                const TFormulaCalcSettings& settings) {
  TLookupCache lookup;
  TAggregateCache* aggregates = workbook.GetAggregateCache();
  // The caches live for this recalculation only, also when it fails.
  struct TCachesInUse {
    IFormulaWorkbook& Workbook;
    TAggregateCache* Aggregates;
    // Clears the aggregates and sets the workbook's lookup cache back to null, so no pointer to
    // the local lookup outlives this call.
    ~TCachesInUse() {
      if (Aggregates) Aggregates->Clear();
      Workbook.SetLookupCache(nullptr);
    }
  } inUse{workbook, aggregates};
  workbook.SetLookupCache(&lookup);
  if (aggregates) aggregates->Start();

  const bool iterate = workbook.GetCalcIterate();
  std::vector<TFormulaRecord*> circular;
  const plat::UString sheetName = workbook.GetSheetName(sheet);
  for (TFormulaRecord* f = first_; f != nullptr;) {
    workbook.SetCurrentCalcCell(sheetName, f->Row + 1, f->Col + 1);
    // Prev is read before calculation; afterwards previous->Next, or first_, is the record now in
    // f's place, and the walk continues from its Next.
    TFormulaRecord* const previous = f->Prev;
    TCalcState state;
    CalculateFromWorkList(f, cells, workbook, sheet, state, settings);
    // Circular formulas are kept only when iteration is on.
    if (state.Circular && iterate) circular.push_back(f);
    // The record may have replaced itself in the chain while it was calculated.
    TFormulaRecord* const done = previous ? previous->Next : first_;
    f = done ? done->Next : nullptr;
  }

  if (circular.empty()) return;
  const int32_t maxIterations = workbook.GetCalcMaxIterations();
  const double maxChange = workbook.GetCalcMaxChange();
  // Passes run from 1 to maxIterations - 1, after the first full walk: with maxIterations 100
  // there are at most 99 more, and with 1 or less there are none.
  for (int32_t pass = 1; pass < maxIterations; ++pass) {
    bool converged = true;
    for (TFormulaRecord* f : circular) {
      const TSingleFormulaValue before = f->CachedResult.Value();
      // The flags of every formula in the cache are reset, so each circular formula calculates its
      // inputs afresh.
      ResetCalcFlags();
      // The cells the caches were filled from change with every pass.
      if (aggregates) aggregates->Start();
      // Reassigning empties the cache but keeps the same object the workbook points at.
      lookup = TLookupCache();
      workbook.SetCurrentCalcCell(sheetName, f->Row + 1, f->Col + 1);
      TCalcState state;
      CalculateFromWorkList(f, cells, workbook, sheet, state, settings);
      if (Changed(before, f->CachedResult.Value(), maxChange)) converged = false;
    }
    // A pass in which no circular result moved past maxChange ends the iteration.
    if (converged) break;
  }
}

}  // namespace dzv
