// Range operations on the notes of a sheet: a NOTE record begins with its
// row and its column, which follow the cells as the cell table's do.

#include <functional>

#include "engine/biff8/PassThroughParts.h"
#include "engine/core/DzvConsts.h"

namespace dzv {

namespace {

constexpr int32_t kNoteId = 0x001C;

// Anything that is not a NOTE record, or whose body is under 4 bytes, gives null, so the row and
// column reads in EditNotes stay in range.
TxBaseRecord* NoteAt(TMiscRecordList& records, int32_t index) {
  auto* note = dynamic_cast<TxBaseRecord*>(records[index]);
  return note != nullptr && note->Id == kNoteId && note->DataSize() >= 4 ? note : nullptr;
}

// Visits every note from the last: edit gets its row and column and answers
// false when the note goes.
void EditNotes(TMiscRecordList& records, const std::function<bool(int32_t& row, int32_t& col)>& edit) {
  // Walking from the end means Delete(i) shifts only entries that were already visited.
  for (int32_t i = records.Count() - 1; i >= 0; --i) {
    TxBaseRecord* note = NoteAt(records, i);
    if (note == nullptr) continue;
    int32_t row = note->GetUInt16(0), col = note->GetUInt16(2);
    // A note is dropped when edit refuses it or when its new position falls outside the sheet.
    if (!edit(row, col) || row < 0 || row > DzvConsts::MaxRow() || col < 0 || col > DzvConsts::MaxColumn()) {
      records.Delete(i);
      continue;
    }
    note->SetUInt16(0, static_cast<uint16_t>(row));
    note->SetUInt16(2, static_cast<uint16_t>(col));
  }
}

}  // namespace

void TNoteList::InsertRange(const TXlsCellRange& band, int32_t rowCount, int32_t colCount) {
  // The products are taken in 64 bits. Example: inserting 2 copies of a 3-row band shifts the
  // notes below by 6 rows.
  const int64_t rows = int64_t(rowCount) * band.RowCount(), cols = int64_t(colCount) * band.ColCount();
  EditNotes(Records, [&](int32_t& row, int32_t& col) {
    if (rows > 0 && row >= band.Top && band.HasCol(col)) {
      if (row + rows > DzvConsts::MaxRow()) return false;
      row += static_cast<int32_t>(rows);
    }
    if (cols > 0 && col >= band.Left && band.HasRow(row)) {
      if (col + cols > DzvConsts::MaxColumn()) return false;
      col += static_cast<int32_t>(cols);
    }
    return true;
  });
}

void TNoteList::DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount) {
  const int64_t rows = rowCount > 0 ? int64_t(rowCount) * range.RowCount() : 0;
  const int64_t cols = colCount > 0 ? int64_t(colCount) * range.ColCount() : 0;
  EditNotes(Records, [&](int32_t& row, int32_t& col) {
    if (rows > 0 && row >= range.Top && range.HasCol(col)) {
      // Example: with top 10 and 4 rows deleted, notes in rows 10 to 13 go, and a note at row 20
      // moves to 16.
      if (row < range.Top + rows) return false;
      row -= static_cast<int32_t>(rows);
    }
    if (cols > 0 && col >= range.Left && range.HasRow(row)) {
      if (col < range.Left + cols) return false;
      col -= static_cast<int32_t>(cols);
    }
    return true;
  });
}

void TNoteList::MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol) {
  const TXlsCellRange dest = range.Offset(newRow, newCol);
  EditNotes(Records, [&](int32_t& row, int32_t& col) {
    if (range.HasRowCol(row, col)) {
      row += newRow - range.Top;
      col += newCol - range.Left;
      return true;
    }
    // A note already in the destination, and not part of the moved block, is overwritten and
    // dropped.
    return !dest.HasRowCol(row, col);
  });
}

void TNoteList::ClearRange(const TXlsCellRange& range) {
  EditNotes(Records, [&](int32_t& row, int32_t& col) { return !range.HasRowCol(row, col); });
}

}  // namespace dzv
