/*
 * Keeps the cells of one row in column order and registers each formula record with a borrowed
 * formula cache as cells are inserted and removed, so the cache follows the row. Sizing and
 * writing share one pass, WriteRange, which counts bytes and, given a writer, also writes them. In
 * that pass each cell is written alone, or neighbouring joinable cells are joined into one
 * multiple-value record. The cell-table row adds its ROW record, which is copied, moved and
 * counted beside the cells, and the row object can be placed in a row arena. Chart value rows are
 * created on demand and can be cut at a column.
 */
#include "engine/biff8/CellRecordList.h"

#include "engine/biff8/FormulaCache.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/core/CellRange.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvConsts.h"

namespace dzv {

namespace {

TFormulaRecord* FormulaOf(const TCell& cell) {
  // An inline slot holds a value, not a record, so it cannot be a formula.
  if (cell.IsInline()) return nullptr;
  TBaseRowColRecord* r = cell.GetRecord();
  return r && r->IsFormula() ? dynamic_cast<TFormulaRecord*>(r) : nullptr;
}

// Every row and column, so the whole-row writers put no limit on columns.
TXlsCellRange WholeSheet() { return TXlsCellRange::Create(0, 0, DzvConsts::MaxRow(), DzvConsts::MaxColumn()); }

}  // namespace

TCellRecordList::~TCellRecordList() {
  // Without a cache, or with an empty one, there are no links to undo.
  if (!formulaCache_ || formulaCache_->Count() == 0) return;
  // A row deleted by the row list has had OnRemoving for its cells already.
  for (const TCell& c : Items())
    if (TFormulaRecord* f = FormulaOf(c); f && formulaCache_->Contains(f)) formulaCache_->Remove(f);
}

// The whole-sheet range always holds row 0, so the row check in WriteRange passes.
int64_t TCellRecordList::TotalSize() const { return TotalRangeSize(WholeSheet()); }

void TCellRecordList::OnInserted(const TCell& cell, int32_t /*index*/) {
  if (!formulaCache_) return;
  if (TFormulaRecord* f = FormulaOf(cell)) formulaCache_->Add(f);
}

void TCellRecordList::OnRemoving(const TCell& cell, int32_t /*index*/) {
  if (!formulaCache_) return;
  if (TFormulaRecord* f = FormulaOf(cell); f && formulaCache_->Contains(f)) formulaCache_->Remove(f);
}

int64_t TCellRecordList::TotalRangeSize(const TXlsCellRange& range) const {
  // Passing range.Top as the row makes the row check pass for the range, so only the columns limit
  // what is counted.
  return WriteRange(nullptr, nullptr, range, range.Top);
}

void TCellRecordList::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) const {
  WriteRange(&writer, saveData, WholeSheet(), row);
}

void TCellRecordList::SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range,
                                        int32_t row) const {
  WriteRange(&writer, saveData, range, row);
}

int64_t TCellRecordList::WriteRange(IDataStream* writer, TSaveData* saveData, const TXlsCellRange& range,
                                    int32_t row) const {
  // A row outside the range, or a row with no cells, writes and counts nothing.
  if (!range.HasRow(row) || Count() == 0) return 0;
  const std::span<const TCell> cells = Items();
  const int32_t n = static_cast<int32_t>(cells.size());
  const bool mul = AllowMulRecords();
  const int32_t mode = XFSaveMode();
  int64_t total = 0;
  int32_t i = 0;
  while (i < n) {
    const TCell& c = cells[i];
    if (!range.HasCol(c.GetCol())) {
      ++i;
      continue;
    }
    // A cell is written alone when runs are off, when it is the last cell, or when it cannot join
    // its right neighbour within range.Right.
    if (!mul || i + 1 >= n || !TCell::CanJoinMul(c, cells[i + 1], range.Right)) {
      total += c.TotalSize();
      if (writer) c.SaveToStream(*writer, saveData, mode, row);
      ++i;
      continue;
    }
    int32_t last = i + 1;
    while (last + 1 < n && TCell::CanJoinMul(cells[last], cells[last + 1], range.Right)) ++last;
    // The run covers cells i..last. Its size is summed before any byte is written because
    // SaveMulFirst puts it in the record header.
    int64_t size = c.MulFirstSize() + cells[last].MulLastSize();
    for (int32_t k = i + 1; k < last; ++k) size += cells[k].MulMiddleSize();
    total += size;
    if (writer) {
      c.SaveMulFirst(*writer, saveData, static_cast<int32_t>(size), row);
      for (int32_t k = i + 1; k < last; ++k) cells[k].SaveMulMiddle(*writer, saveData);
      cells[last].SaveMulLast(*writer, saveData);
    }
    // Writing resumes after the run's last cell.
    i = last + 1;
  }
  return total;
}

// Cell table rows.

TCellAndRowRecordList::~TCellAndRowRecordList() = default;

// Blocks from the arena must be aligned enough for this type to be built in them.
static_assert(alignof(TCellAndRowRecordList) <= TRowArena::kTaggedAlign);

void* TCellAndRowRecordList::operator new(size_t size, TRowArena* arena) {
  // A null arena means the heap.
  return TRowArena::AllocateTagged(arena, size);
}

void TCellAndRowRecordList::operator delete(void* p, size_t size) noexcept { TRowArena::FreeTagged(p, size); }

void TCellAndRowRecordList::operator delete(void* p, TRowArena* /*arena*/) noexcept {
  // This placement form runs only when a constructor throws after the arena form of operator new;
  // it frees through the sized form.
  operator delete(p, sizeof(TCellAndRowRecordList));
}

void TCellAndRowRecordList::CopyRowRecordFrom(const TBaseRowColRecordList* source, TSheetInfo* sheetInfo,
                                              bool copyFormat) {
  // The ROW record is dropped first. Without copyFormat, or without a source ROW record, the row
  // ends up with none.
  RowRecord.reset();
  const auto* from = dynamic_cast<const TCellAndRowRecordList*>(source);
  if (copyFormat && from && from->RowRecord) RowRecord = CloneRecordAs(*from->RowRecord, sheetInfo);
}

void TCellAndRowRecordList::TakeRowRecordFrom(TBaseRowColRecordList* source) {
  auto* from = dynamic_cast<TCellAndRowRecordList*>(source);
  // Ownership moves, leaving the source without a ROW record. A source of another row type leaves
  // this row without one.
  RowRecord = from ? std::move(from->RowRecord) : nullptr;
}

void TCellAndRowRecordList::CopyFrom(const TBaseRowColRecordList* source, TSheetInfo* sheetInfo) {
  TCellRecordList::CopyFrom(source, sheetInfo);
  const auto* from = dynamic_cast<const TCellAndRowRecordList*>(source);
  // The cells come from the base copy. The ROW record is cloned, or cleared when the source has
  // none.
  RowRecord = from && from->RowRecord ? CloneRecordAs(*from->RowRecord, sheetInfo) : nullptr;
}

int64_t TCellAndRowRecordList::TotalRangeSize(const TXlsCellRange& range) const {
  // Unlike MeasureRange, this also counts the ROW record.
  return TCellRecordList::TotalRangeSize(range) + (RowRecord ? RowRecord->TotalSize() : 0);
}

// Chart series values.

void TChartCellList::AddCell(const TCell& cell, int32_t row) {
  while (Count() <= row) AddRow(CreateRowList(0));
  // The loop above has created rows through index row, so GetRow(row) exists.
  GetRow(row)->AddSorted(cell);
}

void TChartCellList::TruncateColumns(int32_t col) {
  // Rows are walked from the last one down, and missing rows are skipped.
  for (int32_t r = Count() - 1; r >= 0; --r) {
    TBaseRowColRecordList* list = GetRow(r);
    if (!list) continue;
    int32_t index;
    list->Find(col, index);
    // Cells from index to the end of the row are deleted back to front, so the indices still to be
    // deleted stay valid.
    for (int32_t i = list->Count() - 1; i >= index; --i) list->Delete(i);
  }
}

}  // namespace dzv
