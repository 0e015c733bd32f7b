/*
 * Keeps one TColInfo per column in FItems, sorted by column only on demand: Add clears Sorted and
 * Sort sets it. Find, AddRecord and the save and size paths sort before they search. AddRecord
 * expands each COLINFO record into single columns. SaveSlice merges runs of equal neighbouring
 * columns back into records, either writing them or, with no stream, only counting their bytes, so
 * the sizes match what is written. Column inserts shift entries, and CopyCols duplicates them at
 * new columns.
 */
#include "legacyxls/XlsColInfo.h"

#include <algorithm>

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsOtherRecords.h"
#include "platform/rtl/Format.h"

namespace legacyxls {

TColInfoDat TColInfoRecord::D() const {
  return {Word(0), Word(2), Word(4), Word(6), Word(8), Word(10)};
}

TColInfo& TColInfoList::GetItems(int32_t index) {
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  return FItems[static_cast<size_t>(index)];
}

const TColInfo& TColInfoList::GetItems(int32_t index) const {
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  return FItems[static_cast<size_t>(index)];
}

void TColInfoList::SetItems(int32_t index, const TColInfo& Value) { GetItems(index) = Value; }

int32_t TColInfoList::Add(const TColInfo& aRecord) {
  FItems.push_back(aRecord);
  // A new entry may be out of order, so the next search sorts again.
  Sorted = false;
  return Count() - 1;
}

// Sorted is left as is, so callers must insert at the index Find returned to keep the order.
void TColInfoList::Insert(int32_t Index, const TColInfo& aRecord) {
  if (Index < 0 || Index > Count()) plat::RaiseListIndexError(Index);
  FItems.insert(FItems.begin() + Index, aRecord);
}

void TColInfoList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) plat::RaiseListIndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

void TColInfoList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TColInfo& a, const TColInfo& b) { return a.Column < b.Column; });
  Sorted = true;
}

bool TColInfoList::Find(int32_t aItem, int32_t& Index) {
  if (!Sorted) Sort();
  // Index is the first entry not below aItem. For columns 2, 5, 9: Find(5) gives true and 1,
  // Find(6) gives false and 2, and Find(12) gives false and 3.
  const auto it = std::lower_bound(FItems.begin(), FItems.end(), aItem,
                                   [](const TColInfo& c, int32_t col) { return c.Column < col; });
  Index = static_cast<int32_t>(it - FItems.begin());
  return it != FItems.end() && it->Column == aItem;
}

void TColInfoList::AddRecord(std::unique_ptr<TColInfoRecord> R) {
  const TColInfoDat d = R->D();
  // Columns past 256 are never written (a run is cut there), so a record
  // reaching to 65535 makes no more entries than one reaching to 256; and a
  // column given twice keeps one entry, the later settings.
  const int32_t last = std::min<int32_t>(d.LastColumn, kMaxColumn);
  if (!Sorted) Sort();
  // A record whose FirstColumn is above the clipped last column adds nothing. First 10 and last
  // 65535 add columns 10 to 256, which is 247 entries.
  for (int32_t c = d.FirstColumn; c <= last; ++c) {
    const TColInfo info(static_cast<uint16_t>(c), d.Width, d.XF, d.Options);
    int32_t index = 0;
    // Appending past the last column skips the binary search and keeps the list sorted.
    if (FItems.empty() || c > FItems.back().Column) {
      FItems.push_back(info);
    } else if (Find(c, index)) {
      FItems[static_cast<size_t>(index)] = info;
    } else {
      Insert(index, info);
    }
  }
}

void TColInfoList::CopyFrom(const TColInfoList& aColInfoList) {
  if (&aColInfoList == this) return;
  FItems = aColInfoList.FItems;
  Sorted = aColInfoList.Sorted;
}

int64_t TColInfoList::SaveSlice(TOle2File* DataStream, int32_t first, int32_t last) const {
  int64_t total = 0;
  for (int32_t i = first; i < last;) {
    const TColInfo& start = FItems[static_cast<size_t>(i)];
    // The list is sorted, so the first column at 256 or above ends the slice.
    if (start.Column >= kMaxColumn) break;
    int32_t end = i;
    // A run grows while the next entry has equal width, format and options and is the very next
    // column. Columns 3, 4, 5 and 7, all equal, give two records: 3-5 and 7.
    while (end + 1 < last && FItems[static_cast<size_t>(end) + 1].IsEqual(start) &&
           FItems[static_cast<size_t>(end) + 1].Column == FItems[static_cast<size_t>(end)].Column + 1)
      ++end;
    if (DataStream) {
      DataStream->WriteHeader(TColInfoRecord::kId, 12);
      DataStream->Write16(start.Column);
      DataStream->Write16(std::min<uint16_t>(FItems[static_cast<size_t>(end)].Column, kMaxColumn));
      DataStream->Write16(start.Width);
      DataStream->Write16(start.XF);
      DataStream->Write16(start.Options);
      DataStream->Write16(0);
    }
    // Each record counts 16 bytes: a 4-byte header and the 12-byte body.
    total += 16;
    i = end + 1;
  }
  return total;
}

void TColInfoList::RangeSlice(const TXlsCellRange& CellRange, int32_t& first, int32_t& last) {
  Sort();
  // first is the first entry at or after Left, and last is one past the last entry at or before
  // Right. Columns 2, 5, 9 with range 4 to 9 give 1 and 3; a Right below Left gives an empty
  // slice.
  first = static_cast<int32_t>(std::lower_bound(FItems.begin(), FItems.end(), CellRange.Left,
                                                [](const TColInfo& c, int32_t col) { return c.Column < col; }) -
                               FItems.begin());
  last = static_cast<int32_t>(std::upper_bound(FItems.begin(), FItems.end(), CellRange.Right,
                                               [](int32_t col, const TColInfo& c) { return col < c.Column; }) -
                              FItems.begin());
  if (last < first) last = first;
}

void TColInfoList::SaveToStream(TOle2File& DataStream) {
  Sort();
  SaveSlice(&DataStream, 0, Count());
}

void TColInfoList::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) {
  int32_t first = 0, last = 0;
  RangeSlice(CellRange, first, last);
  SaveSlice(&DataStream, first, last);
}

int64_t TColInfoList::TotalSize() {
  Sort();
  return SaveSlice(nullptr, 0, Count());
}

int64_t TColInfoList::TotalRangeSize(const TXlsCellRange& CellRange) {
  int32_t first = 0, last = 0;
  RangeSlice(CellRange, first, last);
  return SaveSlice(nullptr, first, last);
}

void TColInfoList::CalcGuts(TGutsRecord& Guts) const {
  int32_t level = 0;
  // The column outline level is the highest over all entries, or 0 when there are none.
  for (const TColInfo& c : FItems) level = std::max(level, c.GetColOutlineLevel());
  Guts.SetColLevel(level);
}

void TColInfoList::ArrangeInsertCols(int32_t DestCol, int32_t aColCount, const TSheetInfo& SheetInfo) {
  if (SheetInfo.FormulaSheet != SheetInfo.InsSheet) return;
  Sort();
  // Walks back from the highest column and stops at the first one below DestCol. Columns 2, 5, 9
  // with an insert of 3 at 5 become 2, 8, 12. Columns pushed to 256 or beyond stay in the list,
  // but SaveSlice never writes them.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TColInfo& c = FItems[static_cast<size_t>(i)];
    if (c.Column < DestCol) break;
    c.Column = static_cast<uint16_t>(c.Column + aColCount);
  }
}

void TColInfoList::CopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aColCount,
                            const TSheetInfo&) {
  Sort();
  // Copy k of the block lands at DestCol plus k block widths. FirstCol 2, LastCol 3, DestCol 10
  // and two copies put column 2 at 10 and 12, and column 3 at 11 and 13.
  for (int32_t k = 0; k < aColCount; ++k) {
    for (int32_t i = 0; i < Count(); ++i) {
      // Taken by value because the Delete and Insert below move the vector's elements.
      const TColInfo c = FItems[static_cast<size_t>(i)];
      if (c.Column > LastCol) break;
      if (c.Column < FirstCol) continue;
      const int64_t target = int64_t{DestCol} + (c.Column - FirstCol) + int64_t{LastCol - FirstCol + 1} * k;
      // Targets outside 0 to 256, and a copy onto the column itself, are skipped.
      if (target < 0 || target > kMaxColumn || target == c.Column) continue;
      int32_t index = 0;
      if (Find(static_cast<int32_t>(target), index)) {
        // An existing entry at the target is replaced. i moves with each delete and insert, so it
        // keeps pointing at the same source entry.
        Delete(index);
        if (index < i) --i;
      }
      Insert(index, TColInfo(static_cast<uint16_t>(target), c.Width, c.XF, c.Options));
      if (index <= i) ++i;
    }
  }
}

}  // namespace legacyxls
