/*
 * Owning record lists that keep FTotalSize, the bytes their records will take in the stream, in
 * step with every add, insert, replace and removal. Empty slots count as zero. TBreakList records
 * where a drawing stream is cut and turns a cut into an output position.
 */
#include "legacyxls/XlsRecordLists.h"

#include "legacyxls/XlsBaseRecords.h"
#include "platform/rtl/Format.h"

namespace legacyxls {

TBaseRecordList::TBaseRecordList() = default;
TBaseRecordList::~TBaseRecordList() = default;

// The caller passes the limit. Insert uses Count()+1 so that index Count(), an append, is
// accepted.
void TBaseRecordList::CheckIndex(int64_t index, int64_t count) const {
  if (index < 0 || index >= count) plat::RaiseListIndexError(index);
}

TBaseRecord* TBaseRecordList::Item(int32_t index) const {
  CheckIndex(index, Count());
  return FItems[static_cast<size_t>(index)].get();
}

int32_t TBaseRecordList::Add(std::unique_ptr<TBaseRecord> aRecord) {
  // A null record is allowed: it adds nothing to the total and SaveToStream skips it.
  const int64_t size = aRecord ? aRecord->TotalSize() : 0;
  FItems.push_back(std::move(aRecord));
  FTotalSize += size;
  return Count() - 1;
}

void TBaseRecordList::Insert(int32_t Index, std::unique_ptr<TBaseRecord> aRecord) {
  CheckIndex(Index, Count() + 1);
  const int64_t size = aRecord ? aRecord->TotalSize() : 0;
  FItems.insert(FItems.begin() + Index, std::move(aRecord));
  FTotalSize += size;
}

void TBaseRecordList::SetItem(int32_t index, std::unique_ptr<TBaseRecord> aRecord) {
  CheckIndex(index, Count());
  auto& slot = FItems[static_cast<size_t>(index)];
  // The old record's size leaves the total before the move releases it. Replacing a 30-byte record
  // by a 20-byte one lowers the total by 10.
  if (slot) FTotalSize -= slot->TotalSize();
  slot = std::move(aRecord);
  if (slot) FTotalSize += slot->TotalSize();
}

void TBaseRecordList::Delete(int32_t index) { Extract(index); }

std::unique_ptr<TBaseRecord> TBaseRecordList::Extract(int32_t index) {
  CheckIndex(index, Count());
  std::unique_ptr<TBaseRecord> r = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  // The size is read from the record moved out, so a null slot subtracts nothing.
  if (r) FTotalSize -= r->TotalSize();
  return r;
}

void TBaseRecordList::Clear() {
  FItems.clear();
  FTotalSize = 0;
}

void TBaseRecordList::SaveToStream(TOle2File& DataStream) const {
  for (const auto& r : FItems)
    if (r) r->SaveToStream(DataStream);
}

void TBaseRecordList::CopyFrom(const TBaseRecordList* aBaseRecordList) {
  if (!aBaseRecordList) return;
  const int32_t n = aBaseRecordList->Count();  // a list copied into itself copies what it held
  for (int32_t i = 0; i < n; ++i) Add(TBaseRecord::CopyTo(aBaseRecordList->Item(i)));
}

TBreakList::TBreakList(int32_t aZeroPos) : FZeroPos(aZeroPos) {}

void TBreakList::Add(int32_t aId, int32_t aSize) {
  // AcumSize is a running total: sizes 10 and 20 give entries holding 10 and 30.
  const int32_t acum = FEntries.empty() ? aSize : FEntries.back().AcumSize + aSize;
  FEntries.push_back({aId, aSize, acum});
}

int32_t TBreakList::AcumSize() const {
  if (FCurrentPos < 0 || FCurrentPos >= static_cast<int32_t>(FEntries.size())) RaiseXls(msg::ErrLogicalError);
  // With FZeroPos 100 and entries of 10 and 30, position 1 gives 30 + 100 + 4 = 134.
  return FEntries[static_cast<size_t>(FCurrentPos)].AcumSize + FZeroPos + 4 * FCurrentPos;
}

int32_t TBreakList::CurrentId() const {
  if (FCurrentPos < 0 || FCurrentPos >= static_cast<int32_t>(FEntries.size())) RaiseXls(msg::ErrLogicalError);
  return FEntries[static_cast<size_t>(FCurrentPos)].Id;
}

int32_t TBreakList::CurrentSize() const {
  // The size comes from the next entry, so the last break has none and raises.
  if (FCurrentPos < 0 || FCurrentPos + 1 >= static_cast<int32_t>(FEntries.size())) RaiseXls(msg::ErrLogicalError);
  return FEntries[static_cast<size_t>(FCurrentPos) + 1].Size;
}

}  // namespace legacyxls
