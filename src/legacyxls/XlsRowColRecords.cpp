/*
 * Row and column records whose first two words are a row and a column: they check their body,
 * shift when rows or columns are inserted, and move when copied. Join writes or measures the cells
 * of a TCellRecordList, letting a run of cells share one record through the CanJoinNext and
 * SaveFirstMul/SaveMidMul/SaveLastMul hooks. TRowRecordList keeps each ROW record in the slot
 * equal to its row number, with null slots for rows that have none. Deleting or copying rows keeps
 * slot positions and stored row numbers in step.
 */
#include "legacyxls/XlsRowColRecords.h"

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsOtherRecords.h"

namespace legacyxls {

TBaseRowColRecord::TBaseRowColRecord(uint16_t aId, TRecordBytes aData) : TBaseRecord(aId, std::move(aData)) {
  // The row word at 0 and the column word at 2 need four bytes; a shorter body raises at
  // construction.
  CheckBody();
}

void TBaseRowColRecord::CheckBody() const {
  if (Data.size() < 4) RaiseXls(msg::ErrInvalidRecordId, {static_cast<int64_t>(Id)});
}

void TBaseRowColRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos,
                                                 int32_t aColCount, const TSheetInfo& SheetInfo) {
  CheckBody();
  // Only a record on the sheet being changed moves; a negative InsSheet changes nothing.
  if (SheetInfo.InsSheet < 0 || SheetInfo.FormulaSheet != SheetInfo.InsSheet) return;
  // Rows at or after aRowPos move by aRowCount, which is negative when rows are deleted.
  if (Row() >= aRowPos) IncWordChecked(Data, 0, aRowCount, kMaxRow);
  if (Column() >= aColPos) IncWordChecked(Data, 2, aColCount, kMaxCol);
}

void TBaseRowColRecord::ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset) {
  CheckBody();
  // The sums are cut to 16 bits without a range check.
  SetRow(static_cast<uint16_t>(Row() + RowOffset));
  SetColumn(static_cast<uint16_t>(Column() + ColOffset));
}

// The flag is not used; the size is the record's own.
int64_t TBaseRowColRecord::FixTotalSize(bool) const { return TotalSize(); }

std::unique_ptr<TCellRecord> TCellRecord::CreateFromData(uint16_t aId, uint16_t aDataSize, int32_t aRow,
                                                         int32_t aCol, int32_t aXF) {
  // The body is at least 6 bytes so that row, column and XF fit.
  plat::TBytes body(std::max<uint16_t>(aDataSize, 6));
  SetWord(body, 0, static_cast<uint16_t>(aRow));
  SetWord(body, 2, static_cast<uint16_t>(aCol));
  SetWord(body, 4, static_cast<uint16_t>(aXF));
  return std::make_unique<TCellRecord>(aId, std::move(body));
}

// A plain cell never joins, so Join writes it whole; the Mul methods matter only for classes that
// override CanJoinNext.
bool TCellRecord::CanJoinNext(const TCellRecord*, int32_t) const { return false; }
void TCellRecord::SaveFirstMul(TOle2File& Workbook, uint16_t) const { SaveToStream(Workbook); }
void TCellRecord::SaveMidMul(TOle2File&) const {}
void TCellRecord::SaveLastMul(TOle2File&) const {}

TRowRecord::TRowRecord(uint16_t aId, TRecordBytes aData) : TBaseRowColRecord(aId, std::move(aData)) {
  // The word at offset 8 is cleared on every ROW built from a body of ten bytes or more.
  if (Data.size() >= 10) SetWordAt(8, 0);
}

std::unique_ptr<TRowRecord> TRowRecord::CreateStandard(int32_t Row) {
  plat::TBytes body(16);
  SetWord(body, 0, static_cast<uint16_t>(Row));
  SetWord(body, 6, 255);
  SetByte(body, 13, 1);
  SetWord(body, 14, 15);
  return std::make_unique<TRowRecord>(kId, std::move(body));
}

// 15 is also what CreateStandard stores at offset 14; only the low 12 bits are kept as the index.
uint16_t TRowRecord::XF() const { return IsFormatted() ? static_cast<uint16_t>(Word(14) & 0x0FFF) : 15; }

void TRowRecord::SetXF(uint16_t Value) {
  SetByte(Data, 12, GetByte(Data, 12) | 0x80);
  SetByte(Data, 13, GetByte(Data, 13) | 0x01);
  SetWordAt(14, Value);
}

void TRowRecord::ManualHeight() { SetByte(Data, 12, GetByte(Data, 12) | 0x40); }
void TRowRecord::AutoHeight() { SetByte(Data, 12, GetByte(Data, 12) & ~0x40); }

void TRowRecord::Hide(bool Value) {
  const uint8_t b = GetByte(Data, 12);
  SetByte(Data, 12, Value ? (b | 0x20) : (b & ~0x20));
}

void TRowRecord::SetRowOutlineLevel(int32_t Level) {
  // Only the low three bits are kept: level 9 is stored as 1.
  SetByte(Data, 12, static_cast<uint8_t>((GetByte(Data, 12) & ~0x07) | (Level & 0x07)));
}

void TRowRecord::SaveRangeToStream(TOle2File& DataStream, int32_t aMinCol, int32_t aMaxCol) const {
  // A copy is changed, so the stored record keeps its columns. Words 2 and 4 hold the first and
  // one-past-last column: 0..20 saved for columns 5..9 becomes 5..10.
  TRecordBytes body = Data;
  if (GetWord(body, 2) < aMinCol) SetWord(body, 2, static_cast<uint16_t>(aMinCol));
  if (GetWord(body, 4) > aMaxCol + 1) SetWord(body, 4, static_cast<uint16_t>(aMaxCol + 1));
  SaveDataToStream(DataStream, body);
}

int64_t TCellRecordList::Join(TOle2File* DataStream, const TXlsCellRange& CellRange, bool NeedsRecalc) const {
  const int32_t n = Count();
  // The cells that take part, in order: empty items and columns outside
  // the range are passed over, so the "next cell" of each is the next one
  // written.
  std::vector<const TCellRecord*> cells;
  cells.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const TCellRecord* c = TTypedRecordList::Items(i);
    if (!c) continue;
    // If the first cell present lies outside the range's rows, the list is treated as outside:
    // nothing is written and 0 is returned.
    if (cells.empty() && (c->Row() < CellRange.Top || c->Row() > CellRange.Bottom)) return 0;
    if (c->Column() < CellRange.Left || c->Column() > CellRange.Right) continue;
    cells.push_back(c);
  }
  int64_t total = 0;
  const size_t m = cells.size();
  auto next = [&](size_t i) { return i + 1 < m ? cells[i + 1] : nullptr; };
  for (size_t i = 0; i < m;) {
    const TCellRecord* c = cells[i];
    if (!c->CanJoinNext(next(i), CellRange.Right)) {
      if (DataStream) c->SaveToStream(*DataStream);
      // With no DataStream, Join only measures.
      total += c->FixTotalSize(NeedsRecalc);
      ++i;
      continue;
    }
    // Suppose cells A, B and C, where A and B can join their next. A's first size, B's middle size
    // and C's last size are summed and written as one group, and the loop resumes after C.
    size_t last = i + 1;
    int64_t size = c->TotalSizeFirst();
    while (last < m && cells[last]->CanJoinNext(next(last), CellRange.Right)) size += cells[last++]->TotalSizeMid();
    // A cell that promised a successor always has one: last < m.
    size += cells[last]->TotalSizeLast();
    total += size;
    if (DataStream) {
      // The group's total size is passed to the first cell as a 16-bit value.
      c->SaveFirstMul(*DataStream, static_cast<uint16_t>(size));
      for (size_t k = i + 1; k < last; ++k) cells[k]->SaveMidMul(*DataStream);
      cells[last]->SaveLastMul(*DataStream);
    }
    i = last + 1;
  }
  return total;
}

std::unique_ptr<TRowRecord> TRowRecordList::AddRecord(std::unique_ptr<TRowRecord> aRecord) {
  // The slot is the row number. A row already present is refused by handing the record back, and
  // any gap before a new row is filled with null slots.
  const int32_t index = aRecord->GetRow();
  if (index < Count()) {
    if (Item(index)) return aRecord;
    SetItem(index, std::move(aRecord));
    return nullptr;
  }
  while (Count() < index) TBaseRecordList::Add(nullptr);
  TBaseRecordList::Add(std::move(aRecord));
  return nullptr;
}

TRowRecord* TRowRecordList::Items(int32_t index) const {
  auto* r = TTypedRecordList::Items(index);
  // Missing rows raise here; code that must pass over null slots uses TTypedRecordList::Items.
  if (!r) RaiseXls(msg::ErrMissingRow, {index});
  return r;
}

void TRowRecordList::AddRow(int32_t Index) {
  if (!HasRow(Index)) AddRecord(TRowRecord::CreateStandard(Index));
}

// A row with no record has height 0.
int32_t TRowRecordList::RowHeight(int32_t aRow) const { return HasRow(aRow) ? Items(aRow)->Height() : 0; }

void TRowRecordList::SetRowHeight(int32_t aRow, int32_t Height) {
  // The row is created first so a height can be set on a row that had none, and an explicit height
  // is marked manual.
  AddRow(aRow);
  TRowRecord* r = Items(aRow);
  r->SetHeight(static_cast<uint16_t>(Height));
  r->ManualHeight();
}

void TRowRecordList::AutoRowHeight(int32_t aRow, bool Value) {
  if (!HasRow(aRow)) return;
  if (Value)
    Items(aRow)->AutoHeight();
  else
    Items(aRow)->ManualHeight();
}

// A row with no record counts as auto height.
bool TRowRecordList::IsAutoRowHeight(int32_t aRow) const { return !HasRow(aRow) || Items(aRow)->IsAutoHeight(); }

void TRowRecordList::DeleteRows(int32_t aRow, int32_t aRowCount, const TSheetInfo& SheetInfo) {
  const int32_t end = std::min(aRow + aRowCount, Count());
  // Deleting from the end keeps the indices still to delete valid. Deleting rows 2 and 3 removes
  // slots 3 then 2, and the row that was 4 now sits in slot 2.
  for (int32_t i = end - 1; i >= aRow; --i) Delete(i);
  // The erase moved the slots; this renumbers the stored rows to match, so that former row 4 reads
  // 2.
  for (int32_t i = std::max(aRow, 0); i < Count(); ++i)
    if (TRowRecord* r = TTypedRecordList::Items(i)) r->ArrangeInsertRowsAndCols(aRow, -aRowCount, 0, 0, SheetInfo);
}

void TRowRecordList::InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                       const TSheetInfo& SheetInfo) {
  const int32_t n = LastRow - FirstRow + 1;
  // Stored row numbers from DestRow on grow by n * aCount first, so each copy is renumbered from
  // the source's already raised value.
  for (int32_t i = std::max(DestRow, 0); i < Count(); ++i)
    if (TRowRecord* r = TTypedRecordList::Items(i))
      r->ArrangeInsertRowsAndCols(DestRow, n * aCount, 0, 0, SheetInfo);
  int32_t Index = DestRow;
  int32_t shift = 0;
  for (int32_t k = 0; k < aCount; ++k) {
    for (int32_t r = FirstRow; r <= LastRow; ++r) {
      std::unique_ptr<TRowRecord> copy;
      const int32_t src = r + shift;
      // A source row with no record inserts a null slot.
      if (src >= 0 && src < Count())
        if (const TRowRecord* s = TTypedRecordList::Items(src)) {
          copy.reset(static_cast<TRowRecord*>(TBaseRecord::CopyTo(s).release()));
          copy->ArrangeCopyRowsAndCols(Index - copy->GetRow(), 0);
        }
      while (Count() < Index) TBaseRecordList::Add(nullptr);
      Insert(Index, std::move(copy));
      ++Index;
      // When the source lies at or after DestRow, each insertion pushes it down one slot, and
      // shift keeps src on it. Copying rows 5..6 to 2 once: the copy of 5 goes to slot 2, row 6 is
      // then in slot 7, and src = 6 + 1 = 7.
      if (FirstRow >= DestRow) ++shift;
    }
  }
}

int64_t TRowRecordList::TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc) const {
  int64_t total = 0;
  for (int32_t i = CellRange.Top; i <= CellRange.Bottom; ++i) {
    // Every row of the range must have a record.
    if (!HasRow(i)) RaiseXls(msg::ErrMissingRow, {i});
    total += Items(i)->FixTotalSize(NeedsRecalc);
  }
  return total;
}

void TRowRecordList::CalcGuts(TGutsRecord& Guts) const {
  int32_t level = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (const TRowRecord* r = TTypedRecordList::Items(i)) level = std::max(level, r->Options() & 0x07);
  Guts.SetRowLevel(level);
}

}  // namespace legacyxls
