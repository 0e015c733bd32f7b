/*
 * Keeps the cell ranges of merged cells and conditional formats, loads them from records, and
 * writes them split over records of at most 513 ranges. It also moves, copies and deletes ranges
 * when rows or columns change. TRangeValuesList holds the TExcelRange entries and does the
 * arithmetic, and TRangeEntry wraps one such list. TMergedCells and TCondFmt add their record
 * layouts; TCondFmt also keeps a bounding AllRange and its CF records, whose formulas are fixed up
 * on insertion. TRangeList owns entries and forwards each operation to all of them. Shifts in one
 * direction pass INT32_MAX as the other direction's position, which no 16-bit coordinate reaches.
 */
#include "legacyxls/XlsRangeLists.h"

#include <algorithm>
#include <climits>
#include <typeinfo>

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsTokenFixups.h"

namespace legacyxls {

namespace xlsrangelists {

// Highest row and column indexes, used as the bounds for moved and copied coordinates.
constexpr int32_t kLastRow = 65535;
constexpr int32_t kLastCol = 255;

// The indexes of a range in one direction: rows, or columns when UseCols.
uint16_t& FirstOf(TExcelRange& r, bool UseCols) { return UseCols ? r.C1 : r.R1; }
uint16_t& LastOf(TExcelRange& r, bool UseCols) { return UseCols ? r.C2 : r.R2; }

// A copied index: "Too many entries" outside 0..max.
uint16_t Checked(int32_t v, int32_t max) {
  if (v < 0 || v > max) RaiseXls(msg::ErrTooManyEntries, {v, max});
  return static_cast<uint16_t>(v);
}

// Only a range wholly inside c counts, so a range straddling the edge of a saved block is left
// out.
bool Inside(const TExcelRange& r, const TXlsCellRange& c) {
  return r.R1 >= c.Top && r.R2 <= c.Bottom && r.C1 >= c.Left && r.C2 <= c.Right;
}

// Writes R1, R2, C1, C2, the same word order ReadRange reads, eight bytes per range.
void WriteRange(TOle2File& s, const TExcelRange& r) {
  s.Write16(r.R1);
  s.Write16(r.R2);
  s.Write16(r.C1);
  s.Write16(r.C2);
}

// The rows (or columns) of a copy: the block's size, the size inserted for
// all copies, and where the source block lies once the insertion is made.
struct TCopyBlock {
  // Example: FirstRow 10, LastRow 12, DestRow 5 and aCount 2 give Block 3 and Inserted 6. Before
  // is false because the insertion lies above the source, so the source now sits at 16..18.
  TCopyBlock(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount, bool UseCols)
      : Block(LastRow - FirstRow + 1),
        Inserted(aCount * Block),
        Before(FirstRow < DestRow),
        SrcFirst(Before ? FirstRow : FirstRow + Inserted),
        SrcLast(SrcFirst + Block - 1),
        Max(UseCols ? kLastCol : kLastRow) {}
  // Each initializer reads the members declared before it, so this declaration order must stay.
  int32_t Block, Inserted;
  bool Before;
  int32_t SrcFirst, SrcLast, Max;
};

// rec and pos come from the caller by reference, so successive calls read successive ranges.
TExcelRange ReadRange(const TBaseRecord*& rec, int64_t& pos) {
  uint8_t b[8];
  ReadRecordBytes(rec, pos, 8, b);
  return {GetWord(b, 0), GetWord(b, 2), GetWord(b, 4), GetWord(b, 6)};
}

}  // namespace xlsrangelists

using namespace xlsrangelists;

// aOtherDataLen counts the bytes each record carries before the range count: 0 for merged cells,
// 12 for a conditional format.
TRangeValuesList::TRangeValuesList(int32_t aMaxRangesPerRecord, uint16_t aOtherDataLen)
    : FMaxRangesPerRecord(aMaxRangesPerRecord), FOtherDataLen(aOtherDataLen) {}

// Reads the count word at aPos, then that many ranges. It appends without clearing, so callers
// clear first.
void TRangeValuesList::Load(const TBaseRecord& aRecord, int64_t aPos) {
  const TBaseRecord* rec = &aRecord;
  uint8_t c[2];
  ReadRecordBytes(rec, aPos, 2, c);
  const uint16_t n = GetWord(c, 0);
  for (uint16_t i = 0; i < n; ++i) FItems.push_back(ReadRange(rec, aPos));
}

// Appends, so ranges already present are kept twice.
void TRangeValuesList::CopyFrom(const TRangeValuesList& RVL) {
  FItems.insert(FItems.end(), RVL.FItems.begin(), RVL.FItems.end());
}

std::vector<TExcelRange> TRangeValuesList::RecordRanges(int32_t Line, const TXlsCellRange* Range) const {
  std::vector<TExcelRange> all;
  for (const TExcelRange& r : FItems)
    if (!Range || Inside(r, *Range)) all.push_back(r);
  const size_t from = static_cast<size_t>(Line) * static_cast<size_t>(FMaxRangesPerRecord);
  if (from >= all.size()) return {};
  const size_t to = std::min(all.size(), from + static_cast<size_t>(FMaxRangesPerRecord));
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Writes only the count and ranges; the caller writes the record header and any other data before
// them.
void TRangeValuesList::SaveToStreamR(TOle2File& DataStream, int32_t Line) const {
  const std::vector<TExcelRange> ranges = RecordRanges(Line, nullptr);
  DataStream.Write16(static_cast<uint16_t>(ranges.size()));
  for (const TExcelRange& r : ranges) WriteRange(DataStream, r);
}

// Gives the number of ranges wholly inside Range, which callers pass as aCount to RepeatCountR and
// RecordSizeR.
int32_t TRangeValuesList::CountRangeRecords(const TXlsCellRange& Range) const {
  return static_cast<int32_t>(std::count_if(FItems.begin(), FItems.end(), [&](const TExcelRange& r) { return Inside(r, Range); }));
}

void TRangeValuesList::SaveRangeToStreamR(TOle2File& DataStream, int32_t Line, int32_t,
                                          const TXlsCellRange& Range) const {
  const std::vector<TExcelRange> ranges = RecordRanges(Line, &Range);
  DataStream.Write16(static_cast<uint16_t>(ranges.size()));
  for (const TExcelRange& r : ranges) WriteRange(DataStream, r);
}

// A record is always counted even for zero ranges. 513 ranges need one record and 514 need two.
int32_t TRangeValuesList::RepeatCountR(int32_t aCount) const {
  return aCount <= 0 ? 1 : (aCount - 1) / FMaxRangesPerRecord + 1;
}

uint16_t TRangeValuesList::RecordSizeR(int32_t Line, int32_t aCount) const {
  const int32_t inRecord = std::min(FMaxRangesPerRecord, std::max(0, aCount - Line * FMaxRangesPerRecord));
  return static_cast<uint16_t>(FOtherDataLen + 2 + 8 * inRecord);
}

int64_t TRangeValuesList::TotalSizeR(int32_t aCount) const {
  // Six bytes of header and count plus the other data per record, plus eight per range. 600 merged
  // ranges take 2 × 6 + 4800 = 4812 bytes.
  return static_cast<int64_t>(RepeatCountR(aCount)) * (FOtherDataLen + 6) + 8 * static_cast<int64_t>(std::max(aCount, 0));
}

void TRangeValuesList::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos,
                                                int32_t aColCount) {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
    TExcelRange& r = *it;
    // Each start is handled before its end, because the end's call is given the start already
    // moved.
    if (r.R1 >= aRowPos) IncWordClamped(r.R1, aRowCount, kLastRow, aRowPos);
    if (r.R2 >= aRowPos) IncWordClamped(r.R2, aRowCount, kLastRow, r.R1);
    if (r.C1 >= aColPos) IncWordClamped(r.C1, aColCount, kLastCol, aColPos);
    if (r.C2 >= aColPos) IncWordClamped(r.C2, aColCount, kLastCol, r.C1);
  }
}

// Copies only ranges wholly inside the source block at its shifted place. Callers shift existing
// ranges first, and n is fixed so the appended copies are not visited again.
void TRangeValuesList::CopyRowsExclusive(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                         bool UseCols) {
  const TCopyBlock b(FirstRow, LastRow, DestRow, aCount, UseCols);
  const int32_t block = b.Block, srcFirst = b.SrcFirst, srcLast = b.SrcLast, max = b.Max;
  const bool before = b.Before;
  const size_t n = FItems.size();
  for (size_t i = 0; i < n; ++i) {
    // Taken by value because push_back may reallocate FItems.
    TExcelRange r = FItems[i];
    if (FirstOf(r, UseCols) < srcFirst || LastOf(r, UseCols) > srcLast) continue;
    for (int32_t k = 0; k < aCount; ++k) {
      // Source 2..3, DestRow 10, aCount 2 gives offsets 8 and 10, so copies land at 10..11 and
      // 12..13. Source 10..12 shifted to 16..18, DestRow 5 gives offsets -8 and -11, so copies
      // land at 8..10 and 5..7.
      const int32_t offset = before ? DestRow - FirstRow + k * block : DestRow - FirstRow - (k + 1) * block;
      TExcelRange c = r;
      IncWordVarChecked(FirstOf(c, UseCols), offset, max);
      IncWordVarChecked(LastOf(c, UseCols), offset, max);
      FItems.push_back(c);
    }
  }
}

// Works on every range that overlaps the source block. MinR1 and MaxR2 widen to cover every range
// stretched or copied so the caller can grow its bounding range.
void TRangeValuesList::CopyRowsInclusive(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                         int32_t& MinR1, int32_t& MaxR2, bool UseCols) {
  const TCopyBlock b(FirstRow, LastRow, DestRow, aCount, UseCols);
  const int32_t block = b.Block, inserted = b.Inserted, srcFirst = b.SrcFirst, srcLast = b.SrcLast, max = b.Max;
  const bool before = b.Before;
  auto follow = [&](int32_t f, int32_t l) {
    MinR1 = std::min(MinR1, f);
    MaxR2 = std::max(MaxR2, l);
  };
  const size_t n = FItems.size();
  for (size_t i = 0; i < n; ++i) {
    TExcelRange& r = FItems[i];
    const int32_t f = FirstOf(r, UseCols), l = LastOf(r, UseCols);
    if (f > srcLast || l < srcFirst) continue;
    if (before) {
      // With the source above the destination, a range reaching past DestRow - 1 was already
      // stretched by the shift. A range ending just above the destination and covering the
      // source's start is stretched over the inserted rows instead of copied.
      if (l > DestRow - 1) continue;
      if (l == DestRow - 1 && f <= srcFirst) {
        LastOf(r, UseCols) = Checked(l + inserted, max);
        follow(f, l + inserted);
        continue;
      }
    } else {
      // Mirror case for a source below the destination: a range starting just after the inserted
      // rows and covering the source's end is extended back to DestRow.
      if (f < DestRow + inserted) continue;
      if (f == DestRow + inserted && l >= srcLast) {
        FirstOf(r, UseCols) = Checked(f - inserted, max);
        follow(f - inserted, l);
        continue;
      }
    }
    const TExcelRange source = r;  // r may move as copies are appended
    // A range covering the whole source becomes one copy spanning all inserted rows.
    if (f <= srcFirst && l >= srcLast) {
      TExcelRange c = source;
      FirstOf(c, UseCols) = Checked(DestRow, max);
      LastOf(c, UseCols) = Checked(DestRow + inserted - 1, max);
      FItems.push_back(c);
      follow(DestRow, DestRow + inserted - 1);
      continue;
    }
    for (int32_t k = 0; k < aCount; ++k) {
      // A partial overlap is copied once per block, trimmed to the same part of it. Source 10..12
      // with range 11..12, DestRow 20 and aCount 2 gives copies 21..22 and 24..25.
      const int32_t cf = DestRow + k * block + std::max(0, f - srcFirst);
      const int32_t cl = DestRow + (k + 1) * block - 1 - std::max(0, srcLast - l);
      TExcelRange c = source;
      FirstOf(c, UseCols) = Checked(cf, max);
      LastOf(c, UseCols) = Checked(cl, max);
      FItems.push_back(c);
      follow(cf, cl);
    }
  }
}

void TRangeValuesList::DeleteRows(int32_t aRow, int32_t aCount, bool Allow1Cell, bool UseCols) {
  // Walks backwards so Delete(i) does not shift entries still to be visited.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TExcelRange& r = FItems[static_cast<size_t>(i)];
    const int32_t f = FirstOf(r, UseCols), l = LastOf(r, UseCols);
    const bool oneAcross = UseCols ? r.R1 == r.R2 : r.C1 == r.C2;
    // Without Allow1Cell, a range one cell across that ends on the first row after the band also
    // goes. Deleting rows 5..6 removes a one-column range over rows 5..7, since only row 7 would
    // remain.
    if (f >= aRow && (l < aRow + aCount || (!Allow1Cell && l == aRow + aCount && oneAcross))) Delete(i);
  }
}

namespace xlsrangelists {
// A range must lie inside the sheet, be ordered, and span more than one cell, so (3,2,3,2) is
// rejected.
bool ValidNewRange(int32_t R1, int32_t C1, int32_t R2, int32_t C2) {
  if (R1 < 0 || R2 < R1 || R2 > kLastRow || C1 < 0 || C2 < C1 || C2 > kLastCol) return false;
  return !(R1 == R2 && C1 == C2);
}
}  // namespace xlsrangelists

// Grows the proposed range to cover each existing range it overlaps, removing those ranges. An
// invalid proposal is left as is and nothing is removed.
void TRangeValuesList::PreAddNewRange(int32_t& R1, int32_t& C1, int32_t& R2, int32_t& C2) {
  if (!ValidNewRange(R1, C1, R2, C2)) return;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TExcelRange r = FItems[static_cast<size_t>(i)];
    // Two ranges overlap only when the larger start is not past the smaller end, in rows and in
    // columns.
    if (std::max<int32_t>(R1, r.R1) > std::min<int32_t>(R2, r.R2)) continue;
    if (std::max<int32_t>(C1, r.C1) > std::min<int32_t>(C2, r.C2)) continue;
    R1 = std::min<int32_t>(R1, r.R1);
    C1 = std::min<int32_t>(C1, r.C1);
    R2 = std::max<int32_t>(R2, r.R2);
    C2 = std::max<int32_t>(C2, r.C2);
    Delete(i);
  }
}

void TRangeValuesList::AddNewRange(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol) {
  // An invalid range is ignored without error. No merging is done here, so PreAddNewRange comes
  // first.
  if (!ValidNewRange(FirstRow, FirstCol, LastRow, LastCol)) return;
  FItems.push_back({static_cast<uint16_t>(FirstRow), static_cast<uint16_t>(LastRow), static_cast<uint16_t>(FirstCol),
                    static_cast<uint16_t>(LastCol)});
}

TRangeEntry::~TRangeEntry() = default;

// A null entry copies to null.
std::unique_ptr<TRangeEntry> TRangeEntry::CopyTo(const TRangeEntry* aEntry) {
  return aEntry ? aEntry->DoCopyTo() : nullptr;
}

// Copies the ranges into a fresh entry from Recreate; TCondFmt adds its own fields on top.
std::unique_ptr<TRangeEntry> TRangeEntry::DoCopyTo() const {
  std::unique_ptr<TRangeEntry> copy = Recreate();
  copy->RangeValuesList->CopyFrom(*RangeValuesList);
  return copy;
}

void TRangeEntry::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                           const TSheetInfo&) {
  RangeValuesList->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount);
}

void TRangeEntry::InsertAndCopyRowsOrCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                          const TSheetInfo& SheetInfo, bool UseCols) {
  // The rows inserted for all copies. Copying rows 10..12 twice inserts 6, and existing ranges at
  // or after DestRow move by that.
  const int32_t n = aCount * (LastRow - FirstRow + 1);
  if (UseCols)
    ArrangeInsertRowsAndCols(INT32_MAX, 0, DestRow, n, SheetInfo);
  else
    ArrangeInsertRowsAndCols(DestRow, n, INT32_MAX, 0, SheetInfo);
}

void TRangeEntry::DeleteRowsOrCols(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, bool UseCols) {
  // Deletion is a shift by a negative count.
  if (UseCols)
    ArrangeInsertRowsAndCols(INT32_MAX, 0, aRow, -aCount, SheetInfo);
  else
    ArrangeInsertRowsAndCols(aRow, -aCount, INT32_MAX, 0, SheetInfo);
}

// Up to 513 ranges per record and no data before the count.
TMergedCells::TMergedCells() { RangeValuesList = std::make_unique<TRangeValuesList>(513, 0); }

void TMergedCells::LoadFromStream(TOle2File&, TRecordHeader&, std::unique_ptr<TBaseRecord> First) {
  // Merged cells are read from the first record alone; the stream and header are not used.
  LoadFromRecord(*First);
}

void TMergedCells::LoadFromRecord(const TBaseRecord& First) {
  // Clears first, so a reload replaces the ranges rather than adding to them.
  Clear();
  RangeValuesList->Load(First, 0);
}

void TMergedCells::SaveToStream(TOle2File& DataStream) const {
  const int32_t n = RangeValuesList->Count();
  if (n == 0) return;
  // Each record gets its own header with the size of that line's body.
  for (int32_t line = 0; line < RangeValuesList->RepeatCountR(n); ++line) {
    DataStream.WriteHeader(kId, RangeValuesList->RecordSizeR(line, n));
    RangeValuesList->SaveToStreamR(DataStream, line);
  }
}

void TMergedCells::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const {
  // Only ranges wholly inside CellRange are counted, sized and written.
  const int32_t n = RangeValuesList->CountRangeRecords(CellRange);
  if (n == 0) return;
  for (int32_t line = 0; line < RangeValuesList->RepeatCountR(n); ++line) {
    DataStream.WriteHeader(kId, RangeValuesList->RecordSizeR(line, n));
    RangeValuesList->SaveRangeToStreamR(DataStream, line, n, CellRange);
  }
}

int64_t TMergedCells::TotalSize() const {
  const int32_t n = RangeValuesList->Count();
  return n == 0 ? 0 : RangeValuesList->TotalSizeR(n);
}

int64_t TMergedCells::TotalRangeSize(const TXlsCellRange& CellRange) const {
  const int32_t n = RangeValuesList->CountRangeRecords(CellRange);
  return n == 0 ? 0 : RangeValuesList->TotalSizeR(n);
}

void TMergedCells::InsertAndCopyRowsOrCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                           const TSheetInfo& SheetInfo, bool UseCols) {
  // Shifts existing ranges first, because CopyRowsExclusive looks for the source at its shifted
  // place.
  TRangeEntry::InsertAndCopyRowsOrCols(FirstRow, LastRow, DestRow, aCount, SheetInfo, UseCols);
  RangeValuesList->CopyRowsExclusive(FirstRow, LastRow, DestRow, aCount, UseCols);
}

void TMergedCells::DeleteRowsOrCols(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, bool UseCols) {
  // Deletes before shifting, because DeleteRows compares against the coordinates from before the
  // deletion.
  RangeValuesList->DeleteRows(aRow, aCount, false, UseCols);
  TRangeEntry::DeleteRowsOrCols(aRow, aCount, SheetInfo, UseCols);
}

bool TMergedCells::CheckCell(int32_t aRow, int32_t aCol, TXlsCellRange& CellBounds) const {
  // Returns the first range holding the cell; CellBounds is left untouched when none does.
  for (int32_t i = 0; i < RangeValuesList->Count(); ++i) {
    const TExcelRange& r = RangeValuesList->Items(i);
    if (aRow >= r.R1 && aRow <= r.R2 && aCol >= r.C1 && aCol <= r.C2) {
      CellBounds = {r.C1, r.R1, r.C2, r.R2};
      return true;
    }
  }
  return false;
}

TXlsCellRange TMergedCells::MergedCell(int32_t i) const {
  const TExcelRange& r = RangeValuesList->Items(i);
  return {r.C1, r.R1, r.C2, r.R2};
}

void TMergedCells::UnMergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol) {
  // Only a range matching all four bounds exactly is removed.
  for (int32_t i = RangeValuesList->Count() - 1; i >= 0; --i) {
    const TExcelRange& r = RangeValuesList->Items(i);
    if (r.R1 == FirstRow && r.C1 == FirstCol && r.R2 == LastRow && r.C2 == LastCol) RangeValuesList->Delete(i);
  }
}

TCFRecord::TCFRecord(uint16_t aId, TRecordBytes aData) : TBaseRecord(aId, std::move(aData)) {
  CfType = GetByte(Data, 0);
  Op = GetByte(Data, 1);
  Cce1 = Word(2);
  Cce2 = Word(4);
  // The body must hold the 6-byte head plus both formulas, which lie at its tail.
  if (Data.size() < 6 + static_cast<size_t>(Cce1) + Cce2) RaiseInvalidRecords();
}

void TCFRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                         const TSheetInfo& SheetInfo) {
  const size_t size = Data.size();
  try {
    // The first formula spans size - Cce1 - Cce2 to size - Cce2 and the second the last Cce2
    // bytes. A token the fixer cannot move becomes ErrBadCF carrying that token.
    if (Cce1 > 0)
      FixTokensInsert(Data, size - Cce1 - Cce2, size - Cce2, false, SheetInfo, aRowPos, aRowCount, aColPos, aColCount,
                      0, 0);
    if (Cce2 > 0)
      FixTokensInsert(Data, size - Cce2, size, false, SheetInfo, aRowPos, aRowCount, aColPos, aColCount, 0, 0);
  } catch (const ETokenException& e) {
    RaiseXls(msg::ErrBadCF, {static_cast<int32_t>(e.Token)});
  }
}

void TCFRecordList::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                             const TSheetInfo& SheetInfo) {
  // Null items are skipped.
  for (int32_t i = 0; i < Count(); ++i)
    if (TCFRecord* r = Items(i)) r->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

// The 12 bytes before the count are the CF count, Flag and AllRange.
TCondFmt::TCondFmt() { RangeValuesList = std::make_unique<TRangeValuesList>(513, 12); }

void TCondFmt::Clear() {
  CFs.Clear();
  RangeValuesList->Clear();
}

std::unique_ptr<TRangeEntry> TCondFmt::DoCopyTo() const {
  std::unique_ptr<TRangeEntry> copy = TRangeEntry::DoCopyTo();
  // Relies on Recreate having made a TCondFmt.
  auto* c = static_cast<TCondFmt*>(copy.get());
  c->Flag = Flag;
  c->AllRange = AllRange;
  c->CFs.CopyFrom(&CFs);
  return copy;
}

void TCondFmt::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First) {
  // Reads the CF count, Flag and AllRange from the first record. It then reads the ranges from
  // offset 12 and loads that many following records as this format's rules.
  Clear();
  const TBaseRecord* rec = First.get();
  int64_t pos = 0;
  uint8_t head[4];
  ReadRecordBytes(rec, pos, 4, head);
  const uint16_t ccf = GetWord(head, 0);
  Flag = GetWord(head, 2);
  AllRange = ReadRange(rec, pos);
  RangeValuesList->Load(*First, 12);
  for (uint16_t i = 0; i < ccf; ++i) {
    std::unique_ptr<TBaseRecord> r = LoadRecord(DataStream, RecordHeader);
    // A record the factory gives no class of its own is kept in its place
    // (LibreOffice writes one of id 0xFFFF for each colour scale, data bar
    // or icon set); the end of the sheet, another conditional format or a
    // record the sheet reads itself is no part of this one.
    const bool unparsed = typeid(*r) == typeid(TBaseRecord) && r->Id != recid::Eof && r->Id != kId;
    if (!dynamic_cast<TCFRecord*>(r.get()) && !unparsed) RaiseXls(msg::ErrBadCondFmt);
    CFs.Add(std::move(r));
  }
}

// Every record repeats the CF count, Flag and AllRange, and is followed by all CF records, so the
// rules are written once per range record.
void TCondFmt::Write(TOle2File& DataStream, int32_t n, const TXlsCellRange* Range) const {
  for (int32_t line = 0; line < RangeValuesList->RepeatCountR(n); ++line) {
    DataStream.WriteHeader(kId, RangeValuesList->RecordSizeR(line, n));
    DataStream.Write16(static_cast<uint16_t>(CFs.Count()));
    DataStream.Write16(Flag);
    WriteRange(DataStream, AllRange);
    if (Range)
      RangeValuesList->SaveRangeToStreamR(DataStream, line, n, *Range);
    else
      RangeValuesList->SaveToStreamR(DataStream, line);
    CFs.SaveToStream(DataStream);
  }
}

void TCondFmt::SaveToStream(TOle2File& DataStream) const {
  const int32_t n = RangeValuesList->Count();
  if (n > 0) Write(DataStream, n, nullptr);
}

void TCondFmt::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const {
  const int32_t n = RangeValuesList->CountRangeRecords(CellRange);
  if (n > 0) Write(DataStream, n, &CellRange);
}

int64_t TCondFmt::TotalSize() const {
  const int32_t n = RangeValuesList->Count();
  if (n == 0) return 0;
  // The CF records are counted once per record written, matching Write.
  return RangeValuesList->TotalSizeR(n) + RangeValuesList->RepeatCountR(n) * CFs.GetTotalSize();
}

int64_t TCondFmt::TotalRangeSize(const TXlsCellRange& CellRange) const {
  const int32_t n = RangeValuesList->CountRangeRecords(CellRange);
  if (n == 0) return 0;
  return RangeValuesList->TotalSizeR(n) + RangeValuesList->RepeatCountR(n) * CFs.GetTotalSize();
}

void TCondFmt::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                        const TSheetInfo& SheetInfo) {
  // Ranges move only when AllRange ends at or after the insertion, but the CF formulas are always
  // fixed up.
  const bool rows = AllRange.R2 >= aRowPos, cols = AllRange.C2 >= aColPos;
  if (rows || cols) RangeValuesList->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount);
  if (rows) {
    if (AllRange.R1 >= aRowPos) IncWordClamped(AllRange.R1, aRowCount, kLastRow, aRowPos);
    // R2 is moved whenever rows are affected and is given the already moved R1 as its other bound.
    IncWordClamped(AllRange.R2, aRowCount, kLastRow, AllRange.R1);
  }
  if (cols) {
    if (AllRange.C1 >= aColPos) IncWordClamped(AllRange.C1, aColCount, kLastCol, aColPos);
    IncWordClamped(AllRange.C2, aColCount, kLastCol, AllRange.C1);
  }
  CFs.ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TCondFmt::InsertAndCopyRowsOrCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                       const TSheetInfo& SheetInfo, bool UseCols) {
  const int32_t lo = UseCols ? AllRange.C1 : AllRange.R1, hi = UseCols ? AllRange.C2 : AllRange.R2;
  // Computed before the shift changes AllRange.
  const bool intersects = !(LastRow < lo || FirstRow > hi);
  TRangeEntry::InsertAndCopyRowsOrCols(FirstRow, LastRow, DestRow, aCount, SheetInfo, UseCols);
  if (!intersects) return;
  int32_t MinR1 = FirstOf(AllRange, UseCols), MaxR2 = LastOf(AllRange, UseCols);
  RangeValuesList->CopyRowsInclusive(FirstRow, LastRow, DestRow, aCount, MinR1, MaxR2, UseCols);
  const int32_t max = UseCols ? kLastCol : kLastRow;
  // AllRange grows to cover every range stretched or copied.
  FirstOf(AllRange, UseCols) = Checked(MinR1, max);
  LastOf(AllRange, UseCols) = Checked(MaxR2, max);
}

void TCondFmt::DeleteRowsOrCols(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, bool UseCols) {
  // Allow1Cell keeps a rule range reduced to one cell.
  RangeValuesList->DeleteRows(aRow, aCount, true, UseCols);
  TRangeEntry::DeleteRowsOrCols(aRow, aCount, SheetInfo, UseCols);
}

void TRangeList::CopyFrom(const TRangeList& aRangeList) {
  // Deep copies each entry; a null entry stays null.
  for (const auto& e : aRangeList.FItems) FItems.push_back(TRangeEntry::CopyTo(e.get()));
}

void TRangeList::DeleteRowsOrCols(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, bool UseCols) {
  for (auto& e : FItems) e->DeleteRowsOrCols(aRow, aCount, SheetInfo, UseCols);
}

void TRangeList::InsertAndCopyRowsOrCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                         const TSheetInfo& SheetInfo, bool UseCols) {
  for (auto& e : FItems) e->InsertAndCopyRowsOrCols(FirstRow, LastRow, DestRow, aCount, SheetInfo, UseCols);
}

void TRangeList::SaveToStream(TOle2File& DataStream) const {
  for (const auto& e : FItems) e->SaveToStream(DataStream);
}

void TRangeList::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const {
  for (const auto& e : FItems) e->SaveRangeToStream(DataStream, CellRange);
}

int64_t TRangeList::TotalSize() const {
  int64_t total = 0;
  for (const auto& e : FItems) total += e->TotalSize();
  return total;
}

int64_t TRangeList::TotalRangeSize(const TXlsCellRange& CellRange) const {
  int64_t total = 0;
  for (const auto& e : FItems) total += e->TotalRangeSize(CellRange);
  return total;
}

}  // namespace legacyxls
