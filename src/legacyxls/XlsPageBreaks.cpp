/*
 * Keeps one direction's manual breaks in a vector sorted by key on demand. SetItems, Add and
 * CopyFrom only mark it unsorted, and Find, SaveToStream and RangeIndexes sort before they search
 * or write. Breaks read from a file are merged one at a time at the index Find gives, and the
 * whole list is written back as one record with that direction's id.
 */
#include "legacyxls/XlsPageBreaks.h"

#include <algorithm>
#include <cstring>

namespace legacyxls::pagebreaks {

template <class Twin>
const typename Twin::Data& TPageBreakList<Twin>::Items(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseXls(msg::ErrLogicalError);
  return FItems[static_cast<size_t>(index)];
}

template <class Twin>
void TPageBreakList<Twin>::SetItems(int32_t index, const Data& d) {
  if (index < 0 || index >= Count()) RaiseXls(msg::ErrLogicalError);
  FItems[static_cast<size_t>(index)] = d;
  // A new key may break the order, so the next Find sorts again.
  FSorted = false;
}

template <class Twin>
void TPageBreakList<Twin>::Add(const Data& d) {
  FItems.push_back(d);
  FSorted = false;
}

template <class Twin>
void TPageBreakList<Twin>::Insert(int32_t index, const Data& d) {
  if (index < 0 || index > Count()) RaiseXls(msg::ErrLogicalError);
  // Leaves FSorted alone: callers insert at the index Find returned, which keeps the order. An
  // index equal to Count appends.
  FItems.insert(FItems.begin() + index, d);
}

template <class Twin>
void TPageBreakList<Twin>::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(), [](Data a, Data b) { return Twin::Key(a) < Twin::Key(b); });
  FSorted = true;
}

template <class Twin>
bool TPageBreakList<Twin>::Find(int32_t aItem, int32_t& Index) {
  // lower_bound gives the first key not below aItem, so with keys 3, 7, 9 a search for 8 gives
  // Index 2 and false.
  if (!FSorted) Sort();
  auto it = std::lower_bound(FItems.begin(), FItems.end(), aItem,
                             [](Data a, int32_t k) { return Twin::Key(a) < k; });
  Index = static_cast<int32_t>(it - FItems.begin());
  return it != FItems.end() && Twin::Key(*it) == aItem;
}

template <class Twin>
void TPageBreakList<Twin>::AddRecord(std::unique_ptr<typename Twin::Record> aRecord) {
  const int32_t n = aRecord->Count();
  for (int32_t i = 0; i < n; ++i) {
    Data d = aRecord->BreakData(i);
    int32_t index = 0;
    // A key already present is skipped before the limit check, so duplicates do not count against
    // MaxPageBreaks.
    if (Find(Twin::Key(d), index)) continue;
    // One record holds the whole list when saved: a file may not bring more
    // breaks than a sheet can hold.
    if (Count() >= MaxPageBreaks) RaiseXls(msg::ErrTooManyPageBreaks);
    Insert(index, d);
  }
}

template <class Twin>
void TPageBreakList<Twin>::AddBreak(int32_t aKey) {
  // The limit is checked before the lookup, so a full list raises even for a key it already holds.
  if (Count() > MaxPageBreaks - 1) RaiseXls(msg::ErrTooManyPageBreaks);
  int32_t index = 0;
  if (!Find(aKey, index)) Insert(index, Twin::New(static_cast<uint16_t>(aKey)));
}

template <class Twin>
void TPageBreakList<Twin>::DeleteBreak(int32_t aKey) {
  int32_t index = 0;
  if (Find(aKey, index)) FItems.erase(FItems.begin() + index);
}

template <class Twin>
bool TPageBreakList<Twin>::HasPageBreak(int32_t aKey) {
  int32_t index = 0;
  return Find(aKey, index);
}

template <class Twin>
void TPageBreakList<Twin>::CopyFrom(const TPageBreakList* aBreakList) {
  // Breaks are appended with Add, so keys already present are not merged.
  if (!aBreakList) return;
  for (const Data& d : aBreakList->FItems) Add(d);
}

template <class Twin>
void TPageBreakList<Twin>::WriteRecord(TOle2File& DataStream, int32_t from, int32_t to) const {
  if (to <= from) return;
  // Two bytes of count and six per break, so three breaks make a 20-byte body.
  plat::TBytes body(2 + 6 * static_cast<size_t>(to - from), 0);
  SetWord(body, 0, static_cast<uint16_t>(to - from));
  for (int32_t i = from; i < to; ++i) {
    static_assert(sizeof(Data) == 6);
    uint16_t w[3];
    // Relies on Data being exactly three 16-bit fields in key, first, last order.
    std::memcpy(w, &FItems[static_cast<size_t>(i)], sizeof w);
    for (int32_t f = 0; f < 3; ++f) SetWord(body, 2 + 6 * static_cast<size_t>(i - from) + 2 * f, w[f]);
  }
  TBaseRecord(Twin::RecordId, std::move(body)).SaveToStream(DataStream);
}

template <class Twin>
void TPageBreakList<Twin>::SaveToStream(TOle2File& DataStream) {
  if (FItems.empty()) return;
  Sort();
  WriteRecord(DataStream, 0, Count());
}

template <class Twin>
void TPageBreakList<Twin>::RangeIndexes(const TXlsCellRange& CellRange, int32_t& from, int32_t& to) {
  const int32_t First = Twin::First(CellRange), Last = Twin::Last(CellRange);
  // After sorting, from is the first break at or after First and to is one past the last at or
  // before Last. With keys 2, 5, 9 and rows 4..9, from is 1 and to is 3.
  Sort();
  from = 0;
  while (from < Count() && Twin::Key(FItems[static_cast<size_t>(from)]) < First) ++from;
  to = from;
  while (to < Count() && Twin::Key(FItems[static_cast<size_t>(to)]) <= Last) ++to;
}

template <class Twin>
void TPageBreakList<Twin>::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) {
  int32_t from = 0, to = 0;
  RangeIndexes(CellRange, from, to);
  WriteRecord(DataStream, from, to);
}

template <class Twin>
int64_t TPageBreakList<Twin>::TotalRangeSize(const TXlsCellRange& CellRange) {
  int32_t from = 0, to = 0;
  RangeIndexes(CellRange, from, to);
  // Six bytes of record header and count plus six per break, as WriteRecord emits.
  return to > from ? 6 + 6 * static_cast<int64_t>(to - from) : 0;
}

template <class Twin>
void TPageBreakList<Twin>::InsertKeys(int32_t DestKey, int32_t aCount) {
  for (Data& d : FItems)
    if (Twin::Key(d) >= DestKey) IncWordVarChecked(Twin::Key(d), aCount, Twin::Bound);
}

template <class Twin>
void TPageBreakList<Twin>::DeleteKeys(int32_t DestKey, int32_t aCount) {
  // Walks backwards so an erase does not shift entries still to be visited. With DestKey 5 and
  // aCount 2, breaks on 5 and 6 go and a break on 9 becomes 7.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    Data& d = FItems[static_cast<size_t>(i)];
    if (Twin::Key(d) < DestKey) continue;
    if (Twin::Key(d) < DestKey + aCount)
      FItems.erase(FItems.begin() + i);
    else
      Twin::Key(d) = static_cast<uint16_t>(Twin::Key(d) - aCount);
  }
}

template class TPageBreakList<THorizontal>;
template class TPageBreakList<TVertical>;

}  // namespace legacyxls::pagebreaks
