/*
 * Keeps each row's cell slots sorted by column and holds those row lists in a table indexed by row
 * number, with null entries allowed. The row list's edits (Insert, Replace, Delete, DeleteAll)
 * call the virtual OnInserted and OnRemoving hooks, which row classes may override. Append and the
 * destructor skip those hooks. Remove takes a slot out without freeing its record, so the caller
 * can put the same slot into another row. The table bumps RowsVersion through RowsChanged when
 * entries are replaced, detached or deleted; plain appends leave it unchanged.
 */
#include "engine/biff8/RowColLists.h"

#include <algorithm>
#include <memory>

#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

// Row of slots.

TBaseRowColRecordList::~TBaseRowColRecordList() {
  // Each slot's record is freed here; in a base destructor a virtual OnRemoving would only reach
  // this class's empty version, so it is not called.
  for (const TCell& c : Items()) c.Free();
}

int64_t TBaseRowColRecordList::TotalSize() const {
  int64_t n = 0;
  for (const TCell& c : Items()) n += c.TotalSize();
  return n;
}

int64_t TBaseRowColRecordList::TotalRangeSize(const TXlsCellRange& range) const {
  int64_t n = 0;
  for (const TCell& c : Items())
    if (range.HasCol(c.GetCol())) n += c.TotalSize();
  return n;
}

// XFSaveMode is asked once per row, not once per slot; every slot is written with that mode and
// the row number given.
void TBaseRowColRecordList::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) const {
  const int32_t mode = XFSaveMode();
  for (const TCell& c : Items()) c.SaveToStream(writer, saveData, mode, row);
}

void TBaseRowColRecordList::SaveToPxl(TPxlStream& pxl, int32_t row, TPxlSaveData* saveData) const {
  const int32_t mode = XFSaveMode();
  for (const TCell& c : Items()) c.SaveToPxl(pxl, row, mode, true, saveData);
}

void TBaseRowColRecordList::SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range,
                                              int32_t row) const {
  // A row outside the range writes nothing; inside it, only slots whose column the range holds are
  // written.
  if (!range.HasRow(row)) return;
  const int32_t mode = XFSaveMode();
  for (const TCell& c : Items())
    if (range.HasCol(c.GetCol())) c.SaveToStream(writer, saveData, mode, row);
}

void TBaseRowColRecordList::CopyFrom(const TBaseRowColRecordList* source, TSheetInfo* sheetInfo) {
  // Copying into itself raises InternalError; a null source copies nothing.
  if (source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  if (source == nullptr) return;
  // Capacity is raised once for all source slots, with CheckedAdd guarding the sum. Clones go
  // after the existing slots without a column check, and each one gets OnInserted with the index
  // Add returned.
  SetCapacity(CheckedAdd(Capacity(), source->Count()));
  for (const TCell& c : source->Items()) {
    const int32_t index = Add(c.Clone(sheetInfo));
    OnInserted(GetItem(index), index);
  }
}

// Columns are distinct and strictly ascending, so the slot at index i has a column of at least i,
// and the first guess is col itself. After a miss the target lies at most |col - found| slots
// away, so the guess jumps by col - found and is clamped into lo..hi. Example: with columns
// 0,2,5,9 and col 3, the guesses 3, 0, 2 and 1 find 9, 0, 5 and 2. Then lo passes hi at 2, which
// is the insertion index. An empty list gives index 0.
bool TBaseRowColRecordList::Find(int32_t col, int32_t& index) const {
  const std::span<const TCell> items = Items();
  int32_t lo = 0;
  int32_t hi = Count() - 1;
  // Kept in 64 bits so that adding col - found to the guess cannot overflow.
  int64_t guess = col;
  for (;;) {
    // Once lo has passed hi, this clamp yields lo, the index where col would go.
    guess = std::max<int64_t>(std::min<int64_t>(guess, hi), lo);
    if (lo > hi) {
      index = static_cast<int32_t>(guess);
      return false;
    }
    const int32_t found = items[static_cast<size_t>(guess)].GetCol();
    if (found == col) {
      index = static_cast<int32_t>(guess);
      return true;
    }
    // The cell of col lies at most |col - found| slots away.
    if (col < found)
      hi = static_cast<int32_t>(guess) - 1;
    else
      lo = static_cast<int32_t>(guess) + 1;
    guess += static_cast<int64_t>(col) - found;
  }
}

void TBaseRowColRecordList::Insert(int32_t index, const TCell& cell) {
  TRowSlotList::Insert(index, cell);
  OnInserted(cell, index);
}

// OnRemoving sees the old record before it is freed, and OnInserted sees the new one only once it
// sits at index.
void TBaseRowColRecordList::Replace(int32_t index, const TCell& cell) {
  const TCell old = GetItem(index);
  OnRemoving(old, index);
  old.Free();
  SetItem(index, cell);
  OnInserted(cell, index);
}

// A slot already at the column is replaced and its record freed. Otherwise the cell goes in at the
// index Find gives, which keeps the columns ascending.
void TBaseRowColRecordList::AddSorted(const TCell& cell) {
  int32_t index;
  if (Find(cell.GetCol(), index))
    Replace(index, cell);
  else
    Insert(index, cell);
}

// Neither OnInserted nor an order check runs, so cells must come in ascending column order.
void TBaseRowColRecordList::Append(const TCell& cell) { Add(cell); }

void TBaseRowColRecordList::Delete(int32_t index) {
  const TCell old = GetItem(index);
  OnRemoving(old, index);
  old.Free();
  TRowSlotList::Delete(index);
}

// OnRemoving still runs, but the record outlives the slot, so the same slot can be put into
// another row.
void TBaseRowColRecordList::Remove(int32_t index) {
  OnRemoving(GetItem(index), index);
  TRowSlotList::Delete(index);
}

// The hooks run last to first while every slot is still in place, so each index passed is still
// that slot's position. Records are freed only after all hooks have run.
void TBaseRowColRecordList::DeleteAll() {
  for (int32_t i = Count() - 1; i >= 0; --i) OnRemoving(GetItem(i), i);
  for (const TCell& c : Items()) c.Free();
  Clear();
}

// Rows.

void TBaseRowColList::SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) const {
  // A row's number is its list's position in rows_; a null entry is a row without a list and
  // writes nothing.
  for (int32_t row = 0; row < Count(); ++row) {
    const TBaseRowColRecordList* list = rows_[row];
    if (list == nullptr) continue;
    if (range.IsNull())
      list->SaveToStream(writer, saveData, row);
    else
      list->SaveRangeToStream(writer, saveData, range, row);
  }
}

int64_t TBaseRowColList::TotalSize() const {
  int64_t n = 0;
  for (const TBaseRowColRecordList* list : rows_)
    if (list != nullptr) n += list->TotalSize();
  return n;
}

int64_t TBaseRowColList::TotalRangeSize(const TXlsCellRange& range) const {
  int64_t n = 0;
  // Each row of the range is read through GetRow without a bounds check, so Top..Bottom must lie
  // below Count().
  for (int32_t row = range.Top; row <= range.Bottom; ++row)
    if (const TBaseRowColRecordList* list = GetRow(row)) n += list->TotalRangeSize(range);
  return n;
}

// Gives the slot count, not the allocated capacity; an index out of range or a null entry gives 0.
// NewRowCapacity uses this as the starting size of the next row.
int32_t TBaseRowColList::RowCapacity(int32_t index) const {
  if (index < 0 || index >= Count()) return 0;
  const TBaseRowColRecordList* list = rows_[index];
  return list ? list->Count() : 0;
}

void TBaseRowColList::InsertRow(int32_t index, TBaseRowColRecordList* list) {
  // The unique_ptr lets InsertRowChecked free the list when the row limit is hit.
  InsertRowChecked(index, std::unique_ptr<TBaseRowColRecordList>(list));
}

void TBaseRowColList::SetRowAt(TBaseRowColRecordList* list, int32_t row) {
  // The list is this table's from here, also when the index cannot grow.
  std::unique_ptr<TBaseRowColRecordList> owned(list);
  // Only replacing an existing entry bumps RowsVersion; padding and appending leave it, since
  // Count() shows them.
  if (row < Count()) RowsChanged();
  while (Count() < row) {
    // Each padding list is released only after Add has stored it, so a throwing Add frees the
    // list.
    std::unique_ptr<TBaseRowColRecordList> blank(CreateRowList(0));
    rows_.Add(blank.get());
    blank.release();
  }
  if (row < Count()) {
    // DetachRow empties the entry and bumps the version. The old list and its records are then
    // deleted before the new list takes the place.
    delete DetachRow(row);
    rows_.SetItem(row, owned.release());
  } else {
    rows_.Add(owned.get());
    owned.release();
  }
}

TBaseRowColRecordList* TBaseRowColList::DetachRow(int32_t index) {
  TBaseRowColRecordList* list = rows_.GetItem(index);
  rows_.SetItem(index, nullptr);
  RowsChanged();
  return list;
}

// OnRemoving runs for each slot, last to first, before the entry leaves rows_ and the later rows
// move up by one.
void TBaseRowColList::DeleteRow(int32_t index) {
  if (TBaseRowColRecordList* list = rows_.GetItem(index))
    for (int32_t i = list->Count() - 1; i >= 0; --i) list->OnRemoving(list->GetItem(i), i);
  rows_.Delete(index);
  RowsChanged();
}

// Source rows go after this table's rows. A null source entry becomes an empty list, and each new
// list is sized to its source row's slot count before its slots are cloned.
void TBaseRowColList::CopyFrom(const TBaseRowColList* source, TSheetInfo* sheetInfo) {
  if (source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  if (source == nullptr) return;
  RowsChanged();
  for (const TBaseRowColRecordList* from : source->rows_) {
    TBaseRowColRecordList* list = CreateRowList(from ? from->Count() : 0);
    rows_.Add(list);
    if (from != nullptr) list->CopyFrom(from, sheetInfo);
  }
}

// Sums each slot's TotalSizeNoHeaders directly rather than going through the row lists' virtual
// TotalSize.
int64_t TBaseRowColList::TotalSizeNoHeaders() const {
  int64_t n = 0;
  for (const TBaseRowColRecordList* list : rows_)
    if (list != nullptr)
      for (const TCell& c : list->Items()) n += c.TotalSizeNoHeaders();
  return n;
}

int64_t TBaseRowColList::TotalSizeFor(const TXlsCellRange& range) const {
  return range.IsNull() ? TotalSize() : TotalRangeSize(range);
}

}  // namespace dzv
