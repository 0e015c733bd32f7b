// Inserting, copying, deleting, moving and clearing ranges of the row-indexed
// slot lists. Rows and columns are 0-based; a range is full width when it
// spans every column and full height when it spans every row.

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/biff8/RowColLists.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Gives a - b, or throws plat::EOverflow when the result leaves int32_t, so offsets and counts
// never wrap.
int32_t CheckedSub(int32_t a, int32_t b) {
  int32_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) throw plat::EOverflow("Integer overflow");
  return r;
}

// Gives a * b under the same overflow rule, for products such as copies times range height.
int32_t CheckedMul(int32_t a, int32_t b) {
  int32_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) throw plat::EOverflow("Integer overflow");
  return r;
}

// Modes 1 and 3 take only formulas and notes, and 2 takes nothing. Every other mode, 0, 4 and 5
// among them, takes every slot.
bool CopyModeTakes(TRangeCopyMode mode, const TCell& cell) {
  switch (mode) {
    case 1:
    case 3:
      return cell.IsFormulaOrNote();
    case 2:
      return false;
    default:
      return true;
  }
}

// The new slot of a copy: a blank with the XF in formats-only mode for cell
// records, else a clone.
TCell CopySlot(const TCell& cell, TRangeCopyMode mode, TSheetInfo* sheetInfo, int32_t newCol) {
  // In mode 5 a non-cell record, such as a note, is still cloned whole; only cell records are
  // reduced to a blank.
  if (mode == 5 && cell.IsCellRecord()) return TCell::CreateBlank(newCol, cell.GetXF());
  return cell.CloneAtCol(sheetInfo, newCol);
}

// Puts cell into list at its column: a slot there is replaced (freed once).
void PutSlot(TBaseRowColRecordList& list, const TCell& cell) { list.AddSorted(cell); }

// Puts cell into list unless a slot already holds its column; then the
// moving one is freed.
void PutSlotKeepingOld(TBaseRowColRecordList& list, const TCell& cell) {
  // When the column is free, Find's index is where the cell belongs, so Insert keeps the row
  // sorted.
  int32_t index;
  if (list.Find(cell.GetCol(), index))
    cell.Free();
  else
    list.Insert(index, cell);
}

}  // namespace

// Ranges that reach past the sheet's edges also count as spanning.
bool SpansAllColumns(const TXlsCellRange& r) { return r.Left <= 0 && r.Right >= DzvConsts::MaxColumn(); }
bool SpansAllRows(const TXlsCellRange& r) { return r.Top <= 0 && r.Bottom >= DzvConsts::MaxRow(); }

void TBaseRowColList::InsertRowChecked(int32_t index, std::unique_ptr<TBaseRowColRecordList> list) {
  // Worked out in 64 bits so that Count() + 1 cannot overflow. The table holds at most MaxRow + 1
  // rows, and on the error the unique_ptr frees the list.
  const int64_t limit = static_cast<int64_t>(DzvConsts::MaxRow()) + 1;
  if (static_cast<int64_t>(Count()) + 1 > limit)
    DzvRaiseXlsError(XlsMsg::ErrTooManyRows, {static_cast<int64_t>(Count()) + 1, limit});
  // The list is released only after Insert has stored it, so a throwing Insert frees it as well.
  rows_.Insert(index, list.get());
  list.release();
  RowsChanged();
}

TBaseRowColRecordList& TBaseRowColList::EnsureRow(int32_t row) {
  // A row past the end, or one with a null entry, gets a new empty list; SetRowAt pads any missing
  // rows before it.
  if (row < Count()) {
    if (TBaseRowColRecordList* list = GetRow(row)) return *list;
  }
  SetRowAt(CreateRowList(0), row);
  return *GetRow(row);
}

void TBaseRowColList::DeleteSlotsIn(int32_t row, int32_t left, int32_t right) {
  TBaseRowColRecordList* list = row < Count() ? GetRow(row) : nullptr;
  if (list == nullptr) return;
  // Find gives the first slot whose column is at least left, whether or not left is present, and
  // the scan then runs on while columns stay at most right. Example: with columns 1,4,6,9, left 3
  // and right 6, first is 1 and last is 3, so indices 2 and then 1 are deleted.
  int32_t first;
  list->Find(left, first);
  int32_t last = first;
  while (last < list->Count() && list->GetItem(last).GetCol() <= right) ++last;
  // Deleting from the end keeps the indices still to be deleted valid; Delete calls OnRemoving and
  // frees each record.
  for (int32_t i = last - 1; i >= first; --i) list->Delete(i);
}

void TBaseRowColList::ShiftColumns(int32_t top, int32_t bottom, int32_t left, int32_t delta) {
  if (delta == 0) return;
  // Rows are clipped to 0..Count()-1, so a range reaching past the table shifts only the rows that
  // exist.
  const int32_t last = std::min(bottom, Count() - 1);
  for (int32_t r = std::max(0, top); r <= last; ++r) {
    TBaseRowColRecordList* list = GetRow(r);
    if (list == nullptr) continue;
    int32_t first;
    // Only slots at column left or beyond move, all by the same delta, so their order among
    // themselves is kept.
    list->Find(left, first);
    for (int32_t i = list->Count() - 1; i >= first; --i) {
      // Worked out in 64 bits; the error reports 1-based numbers, col + 1 against MaxColumn + 1.
      const int64_t col = static_cast<int64_t>(list->GetItem(i).GetCol()) + delta;
      if (col < 0 || col > DzvConsts::MaxColumn())
        DzvRaiseXlsError(XlsMsg::ErrTooManyColumns, {col + 1, static_cast<int64_t>(DzvConsts::MaxColumn()) + 1});
      list->SetCol(i, static_cast<int32_t>(col));
    }
  }
}

void TBaseRowColList::ArrangeInsertRange(const TXlsCellRange& range, int32_t /*rowCount*/, int32_t colCount,
                                         TSheetInfo* sheetInfo) {
  // Only column counts within one non-negative sheet shift slots here, and rowCount is unused by
  // this version. Example: range columns 2..4 with colCount 2 move every slot at column 2 or
  // beyond in rows Top..Bottom right by 6. The negative colCount that DeleteRange passes moves
  // them left instead.
  if (colCount == 0 || sheetInfo == nullptr) return;
  if (sheetInfo->SourceSheet != sheetInfo->DestSheet || sheetInfo->SourceSheet < 0) return;
  ShiftColumns(range.Top, range.Bottom, range.Left, CheckedMul(colCount, range.ColCount()));
}

// The insertion adjusts the formulas of the sheet, those of the source among
// them; a copy is of the range as it was copied, so its formulas are cloned
// first and the copies are made from these clones (as a paste that shifts
// the cells gives them).
class TBaseRowColList::TCopySource {
 public:
  TCopySource(const TBaseRowColList& list, const TXlsCellRange& range, TRangeCopyMode copyMode,
              TSheetInfo* sheetInfo) {
    // Mode 2 copies nothing, so no clones are taken.
    if (copyMode == 2) return;
    // Only formula and note slots inside the range are cloned, keyed by their row and column
    // before anything has moved.
    const int32_t last = std::min(range.Bottom, list.Count() - 1);
    for (int32_t row = std::max(0, range.Top); row <= last; ++row) {
      const TBaseRowColRecordList* from = list.GetRow(row);
      if (from == nullptr) continue;
      for (const TCell& cell : from->Items())
        if (range.HasCol(cell.GetCol()) && cell.IsFormulaOrNote())
          formulas_.emplace(std::make_pair(row, cell.GetCol()), cell.Clone(sheetInfo));
    }
  }
  ~TCopySource() {
    // The clones serve only as templates, because CopySlot clones again, so they are freed with
    // this object.
    for (const auto& [position, cell] : formulas_) cell.Free();
  }
  TCopySource(const TCopySource&) = delete;
  TCopySource& operator=(const TCopySource&) = delete;

  // The slot to copy for the source cell first at (row, col) and now found
  // as cell.
  const TCell& Of(int32_t row, int32_t col, const TCell& cell) const {
    // A position without a saved clone falls back to the slot as it is found now.
    const auto found = formulas_.find(std::make_pair(row, col));
    return found == formulas_.end() ? cell : found->second;
  }

 private:
  std::map<std::pair<int32_t, int32_t>, TCell> formulas_;
};

void TBaseRowColList::InsertAndCopyRange(const TXlsCellRange& range, TDzvInsertMode insertMode, int32_t destRow,
                                         int32_t destCol, int32_t rowCopies, int32_t colCopies,
                                         TRangeCopyMode copyMode, TSheetInfo* sheetInfo) {
  // Rows and columns cannot both be copied in one call.
  if (rowCopies > 0 && colCopies > 0) DzvRaiseXlsError(XlsMsg::InternalError);
  RowsChanged();
  const TXlsCellRange inserted = range.OffsetForInsertMode(destRow, destCol, insertMode);
  // The snapshot is taken before ArrangeInsertRange, which may shift the source's slots, so it
  // reads the range at its old place.
  const TCopySource copied(*this, range, copyMode, sheetInfo);
  ArrangeInsertRange(inserted, rowCopies, colCopies, sheetInfo);
  if (rowCopies > 0) InsertRowCopies(range, destRow, destCol, rowCopies, copyMode, sheetInfo, copied);
  if (colCopies > 0) InsertColCopies(range, destRow, destCol, colCopies, copyMode, sheetInfo, copied, inserted);
}

void TBaseRowColList::InsertRowCopies(const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                      int32_t rowCopies, TRangeCopyMode copyMode, TSheetInfo* sheetInfo,
                                      const TCopySource& copied) {
  const int32_t height = range.RowCount();
  const int32_t total = CheckedMul(rowCopies, height);
  // down means the copies go in at or above the source, so every inserted row pushes the source
  // one row further down; shift tracks that distance. Example: rows 5..6 copied twice to row 3.
  // The first copy reads rows 5 and 7, and the second reads rows 7 and 9.
  const bool down = range.Top >= destRow;
  const bool fullWidth = SpansAllColumns(range);
  const int32_t colOffset = CheckedSub(destCol, range.Left);
  int32_t shift = 0;
  int32_t dest = destRow;
  for (int32_t copy = 0; copy < rowCopies; ++copy) {
    for (int32_t r = range.Top; r <= range.Bottom; ++r) {
      const int32_t source = CheckedAdd(r, shift);
      // When both the source and the destination lie past the end of the table, this copy has
      // nothing left to read or push down. dest and shift then skip its remaining rows.
      if (source >= Count() && dest >= Count()) {
        const int32_t remaining = range.Bottom - r + 1;
        dest = CheckedAdd(dest, remaining);
        if (down) shift = CheckedAdd(shift, remaining);
        break;
      }
      const TBaseRowColRecordList* from = source < Count() ? GetRow(source) : nullptr;
      std::unique_ptr<TBaseRowColRecordList> list(CreateRowList(from ? from->Count() : 0));
      if (copyMode != 2 && from != nullptr) {
        // Only a full-width copy takes the source row's record along.
        if (fullWidth) list->CopyRowRecordFrom(from, sheetInfo, true);
        for (const TCell& cell : from->Items()) {
          if (!range.HasCol(cell.GetCol()) || !CopyModeTakes(copyMode, cell)) continue;
          // Formulas and notes come from the snapshot, keyed by the original row r; other slots
          // come from the shifted source row.
          const TCell made = CopySlot(copied.Of(r, cell.GetCol(), cell), copyMode, sheetInfo,
                                      CheckedAdd(cell.GetCol(), colOffset));
          // ArrangeCopyRange is given the column offset and the row distance dest - r from the
          // original row.
          made.ArrangeCopyRange(range, r, sheetInfo, colOffset, CheckedSub(dest, r));
          PutSlot(*list, made);
        }
      }
      // An empty row past the end is not added, and the unique_ptr frees it. Otherwise empty lists
      // pad up to dest, and the list is inserted there, pushing the later rows down.
      if (list->HasData() || dest < Count()) {
        while (Count() < dest) AddRow(CreateRowList(0));
        InsertRowChecked(dest, std::move(list));
      }
      dest = CheckedAdd(dest, 1);
      if (down) shift = CheckedAdd(shift, 1);
    }
  }
  // Inserting whole row lists also pushed down the slots outside the copied columns. Those move
  // back up by total, so only the destination columns gain rows.
  if (!fullWidth) GiveBackOutside(CheckedAdd(destRow, total), total, destCol, destCol + range.ColCount() - 1);
}

void TBaseRowColList::GiveBackOutside(int32_t firstRow, int32_t count, int32_t left, int32_t right) {
  // Each row from firstRow on gives its slots outside left..right to the row count places above
  // it, along with its row record through TakeRowRecordFrom. A null row clears that row's record
  // instead.
  for (int32_t r = firstRow; r < Count(); ++r) {
    TBaseRowColRecordList* from = GetRow(r);
    if (from == nullptr) {
      if (TBaseRowColRecordList* to = GetRow(r - count)) to->TakeRowRecordFrom(nullptr);
      continue;
    }
    TBaseRowColRecordList& to = EnsureRow(r - count);
    to.TakeRowRecordFrom(from);
    // Slots go last to first so that Remove keeps the remaining indices valid. A slot already at
    // the target column stays, and the moving one is freed.
    for (int32_t i = from->Count() - 1; i >= 0; --i) {
      const TCell cell = from->GetItem(i);
      if (cell.GetCol() >= left && cell.GetCol() <= right) continue;
      from->Remove(i);
      PutSlotKeepingOld(to, cell);
    }
  }
  while (Count() > 0 && (GetRow(Count() - 1) == nullptr || !GetRow(Count() - 1)->HasData())) DeleteRow(Count() - 1);
}

void TBaseRowColList::InsertColCopies(const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                      int32_t colCopies, TRangeCopyMode copyMode, TSheetInfo* sheetInfo,
                                      const TCopySource& copied, const TXlsCellRange& inserted) {
  // Mode 2 copies nothing.
  if (copyMode == 2) return;
  const int32_t width = range.ColCount();
  const int32_t total = CheckedMul(colCopies, width);
  // Rows are clipped to the table; dest advances by one for each source column, across all copies.
  const int32_t lastRow = std::min(range.Bottom, Count() - 1);
  int32_t dest = destCol;
  for (int32_t copy = 0; copy < colCopies; ++copy) {
    for (int32_t c = range.Left; c <= range.Right; ++c, dest = CheckedAdd(dest, 1)) {
      for (int32_t row = std::max(0, range.Top); row <= lastRow; ++row) {
        const TBaseRowColRecordList* from = GetRow(row);
        if (from == nullptr) continue;
        // The insertion shifted the source right in the rows it covered.
        const int32_t shifted = inserted.HasRow(row) && c >= inserted.Left ? CheckedAdd(c, total) : c;
        int32_t index;
        // Missing slots are skipped. Example: columns 2..3 copied once to column 2 in the same
        // rows make total 2. The insertion moved the source to columns 4..5, so the slot copied to
        // column 2 is read at column 4.
        if (!from->Find(shifted, index)) continue;
        const TCell cell = from->GetItem(index);
        if (!CopyModeTakes(copyMode, cell)) continue;
        // The snapshot is looked up by the column c as it was before the insertion.
        const TCell made = CopySlot(copied.Of(row, c, cell), copyMode, sheetInfo, dest);
        made.ArrangeCopyRange(range, row, sheetInfo, CheckedSub(dest, c), CheckedSub(destRow, range.Top));
        // Destination rows are made as needed, and a slot already at dest is replaced and freed.
        PutSlot(EnsureRow(CheckedAdd(destRow, row - range.Top)), made);
      }
    }
  }
}

void TBaseRowColList::DeleteRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo* sheetInfo,
                                  int32_t colCount) {
  RowsChanged();
  const bool fullWidth = SpansAllColumns(range);
  // rowsGone is rowCount range heights; a zero or negative rowCount deletes no rows.
  const int32_t rowsGone = rowCount > 0 ? CheckedMul(rowCount, range.RowCount()) : 0;
  if (rowsGone > 0) {
    const int32_t last = std::min(CheckedAdd(range.Top, rowsGone - 1), Count() - 1);
    // A partial-width deletion empties the range's columns in place and later shifts the slots
    // below up. A full-width one tells OnRowsDeleted first, then removes whole row lists bottom up
    // so the indices stay valid.
    if (!fullWidth) {
      for (int32_t r = range.Top; r <= last; ++r) DeleteSlotsIn(r, range.Left, range.Right);
    } else if (last >= range.Top) {
      OnRowsDeleted(range.Top, last - range.Top + 1);
      for (int32_t r = last; r >= range.Top; --r) DeleteRow(r);
    }
  }
  if (colCount > 0) {
    // The deleted columns run from Left over colCount range widths. Example: Left 2, width 2 and
    // colCount 1 delete columns 2..3.
    const int32_t right = CheckedAdd(range.Left, CheckedMul(colCount, range.ColCount()) - 1);
    const int32_t last = std::min(range.Bottom, Count() - 1);
    for (int32_t r = std::max(0, range.Top); r <= last; ++r) DeleteSlotsIn(r, range.Left, right);
  }
  // Negative counts close the gap. This runs after the deletions, so only slots right of the gap
  // move into it; in the example above, a slot at column 5 ends at 3.
  ArrangeInsertRange(range, -std::max(rowCount, 0), -std::max(colCount, 0), sheetInfo);
  // Below the deleted rows, only the range's columns move up by rowsGone; the other columns keep
  // their rows.
  if (rowsGone > 0 && !fullWidth) ShiftUpInsideColumns(CheckedAdd(range.Top, rowsGone), rowsGone, range.Left, range.Right);
}

void TBaseRowColList::ShiftUpInsideColumns(int32_t firstRow, int32_t count, int32_t left, int32_t right) {
  for (int32_t r = firstRow; r < Count(); ++r) {
    TBaseRowColRecordList* from = GetRow(r);
    if (from == nullptr) continue;
    int32_t first;
    from->Find(left, first);
    int32_t last = first;
    while (last < from->Count() && from->GetItem(last).GetCol() <= right) ++last;
    // No target row list is made when nothing would move.
    if (last == first) continue;
    TBaseRowColRecordList& to = EnsureRow(r - count);
    // Slots go last to first so that Remove keeps the indices valid. A slot already in the target
    // row stays, and the moving one is freed.
    for (int32_t i = last - 1; i >= first; --i) {
      const TCell cell = from->GetItem(i);
      from->Remove(i);
      PutSlotKeepingOld(to, cell);
    }
  }
}

void TBaseRowColList::MoveRange(const TXlsCellRange& range, int32_t newRow, bool adjustAfter, TSheetInfo* sheetInfo,
                                int32_t newCol) {
  RowsChanged();
  // Whole row lists move only when the range spans every column and stays at column 0; otherwise
  // slots move one by one. With adjustAfter a single AfterMoveRange call follows; without it,
  // MoveSlots calls ArrangeMovedSlot for each slot it moves.
  if (SpansAllColumns(range) && newCol == 0)
    MoveWholeRows(range, newRow);
  else
    MoveSlots(range, newRow, newCol, adjustAfter, sheetInfo);
  if (adjustAfter) AfterMoveRange(range, newRow, sheetInfo, newCol);
}

void TBaseRowColList::MoveSlots(const TXlsCellRange& range, int32_t newRow, int32_t newCol, bool adjustAfter,
                                TSheetInfo* sheetInfo) {
  const int32_t rowOffset = CheckedSub(newRow, range.Top);
  const int32_t colOffset = CheckedSub(newCol, range.Left);
  const int32_t destLeft = newCol;
  const int32_t destRight = CheckedAdd(range.Right, colOffset);
  // Moving down walks from the bottom and moving up walks from the top. That way a row in the
  // overlap is emptied as a source before it is written as a target.
  const bool fromBottom = rowOffset > 0;
  const int32_t first = fromBottom ? range.Bottom : range.Top;
  const int32_t step = fromBottom ? -1 : 1;
  std::vector<TCell> moving;
  for (int32_t s = first; fromBottom ? s >= range.Top : s <= range.Bottom; s += step) {
    const int32_t t = CheckedAdd(s, rowOffset);
    TBaseRowColRecordList* rowS = s < Count() ? GetRow(s) : nullptr;
    // A target row is made only when there is a source row to move.
    if (rowS != nullptr && (t >= Count() || GetRow(t) == nullptr)) SetRowAt(CreateRowList(0), t);
    TBaseRowColRecordList* rowT = t < Count() ? GetRow(t) : nullptr;
    if (rowT == nullptr) continue;
    // Slots in the destination columns are deleted and freed, except those inside the source
    // range, which have yet to move. Example: columns 0..3 moved right by 2 in the same rows. The
    // slots at 2 and 3 stay as sources, and those at 4 and 5 are deleted.
    for (int32_t i = rowT->Count() - 1; i >= 0; --i) {
      const int32_t col = rowT->GetItem(i).GetCol();
      if (col < destLeft || col > destRight) continue;
      if (range.HasRow(t) && range.HasCol(col)) continue;
      rowT->Delete(i);
    }
    // A missing source row still clears the destination, since its empty cells move too.
    if (rowS == nullptr) continue;
    moving.clear();
    // Source slots are removed without freeing their records and shifted by colOffset. Each is
    // then put into the target, replacing any slot already there.
    for (int32_t i = rowS->Count() - 1; i >= 0; --i) {
      const TCell cell = rowS->GetItem(i);
      if (!range.HasCol(cell.GetCol())) continue;
      rowS->Remove(i);
      moving.push_back(cell.OffsetCol(colOffset));
    }
    for (const TCell& cell : moving) {
      PutSlot(*rowT, cell);
      if (!adjustAfter) ArrangeMovedSlot(cell, range, newRow, newCol, sheetInfo);
    }
  }
}

void TBaseRowColList::MoveWholeRows(const TXlsCellRange& range, int32_t newRow) {
  const int32_t rowOffset = CheckedSub(newRow, range.Top);
  // A zero offset moves nothing.
  if (rowOffset == 0) return;
  const bool fromBottom = rowOffset > 0;
  const int32_t first = fromBottom ? range.Bottom : range.Top;
  const int32_t step = fromBottom ? -1 : 1;
  for (int32_t s = first; fromBottom ? s >= range.Top : s <= range.Bottom; s += step) {
    const int32_t t = CheckedAdd(s, rowOffset);
    // Each source entry is replaced by an empty list so that the rows below keep their places. An
    // absent source whose target lies past the end is skipped rather than padding rows.
    TBaseRowColRecordList* moved = s < Count() ? DetachRow(s) : nullptr;
    if (s < Count()) rows_.SetItem(s, CreateRowList(0));
    RowsChanged();
    if (moved == nullptr && t >= Count()) continue;
    // SetRowAt deletes the list already at t, and pads with empty rows when t lies past the end.
    SetRowAt(moved != nullptr ? moved : CreateRowList(0), t);
  }
}

void TBaseRowColList::ClearRange(const TXlsCellRange& range) {
  // Rows are clipped to the table; the slots inside the range are deleted, with OnRemoving, and
  // freed.
  const int32_t last = std::min(range.Bottom, Count() - 1);
  for (int32_t r = std::max(0, range.Top); r <= last; ++r) DeleteSlotsIn(r, range.Left, range.Right);
}

void TBaseRowColList::ClearRangeValues(const TXlsCellRange& range) {
  const int32_t last = std::min(range.Bottom, Count() - 1);
  for (int32_t r = std::max(0, range.Top); r <= last; ++r) {
    TBaseRowColRecordList* list = GetRow(r);
    if (list == nullptr) continue;
    // Replace keeps the slot at index i, so the forward walk stays valid. Any non-blank slot in
    // the columns, of whatever kind, becomes a blank with its column and XF.
    for (int32_t i = 0; i < list->Count(); ++i) {
      const TCell cell = list->GetItem(i);
      if (!range.HasCol(cell.GetCol()) || cell.IsBlank()) continue;
      list->Replace(i, TCell::CreateBlank(cell.GetCol(), cell.GetXF()));
    }
  }
}

void TBaseRowColList::ClearRangeFormats(const TXlsCellRange& range) {
  const int32_t last = std::min(range.Bottom, Count() - 1);
  for (int32_t r = std::max(0, range.Top); r <= last; ++r) {
    TBaseRowColRecordList* list = GetRow(r);
    if (list == nullptr) continue;
    // Walked from the end because Delete shifts the later slots. Blanks go, cell records keep
    // their value with XF 0, and other slots are left alone.
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
      const TCell cell = list->GetItem(i);
      if (!range.HasCol(cell.GetCol())) continue;
      if (cell.IsBlank())
        list->Delete(i);
      else if (cell.IsCellRecord())
        list->SetXF(i, 0);
    }
  }
}

}  // namespace dzv
