#pragma once
// Owning lists of records that keep the total size they will occupy in the
// stream: every change goes through the list, so the total follows; a
// record whose size changes inside a list is followed by AdaptSize.

#include <cstdint>
#include <memory>
#include <vector>

namespace legacyxls {

class TBaseRecord;
class TOle2File;

class TBaseRecordList {
 public:
  TBaseRecordList();
  virtual ~TBaseRecordList();
  TBaseRecordList(const TBaseRecordList&) = delete;
  TBaseRecordList& operator=(const TBaseRecordList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // The record at index (may be null); "List index out of bounds" outside.
  TBaseRecord* Item(int32_t index) const;
  int32_t Add(std::unique_ptr<TBaseRecord> aRecord);
  void Insert(int32_t Index, std::unique_ptr<TBaseRecord> aRecord);
  // Replaces (and releases) the record at index.
  void SetItem(int32_t index, std::unique_ptr<TBaseRecord> aRecord);
  // Removes and releases the record at index.
  void Delete(int32_t index);
  // Removes the record at index and hands it over.
  std::unique_ptr<TBaseRecord> Extract(int32_t index);
  void Clear();
  // Room for Capacity records without growing.
  void Reserve(int32_t Capacity) { FItems.reserve(static_cast<size_t>(Capacity)); }

  virtual int64_t GetTotalSize() const { return FTotalSize; }
  virtual void SaveToStream(TOle2File& DataStream) const;
  void AdaptSize(int64_t Delta) { FTotalSize += Delta; }
  // Appends a copy of every record of aBaseRecordList (none when null).
  void CopyFrom(const TBaseRecordList* aBaseRecordList);

 protected:
  void CheckIndex(int64_t index, int64_t count) const;
  // The items themselves, for lists that reorder them (sizes do not change).
  std::vector<std::unique_ptr<TBaseRecord>>& ItemSlots() { return FItems; }

 private:
  std::vector<std::unique_ptr<TBaseRecord>> FItems;
  int64_t FTotalSize = 0;
};

// A list whose records are all of class T.
template <class T>
class TTypedRecordList : public TBaseRecordList {
 public:
  T* Items(int32_t index) const { return static_cast<T*>(Item(index)); }
  int32_t Add(std::unique_ptr<T> aRecord) { return TBaseRecordList::Add(std::move(aRecord)); }
  void Insert(int32_t Index, std::unique_ptr<T> aRecord) { TBaseRecordList::Insert(Index, std::move(aRecord)); }
  void SetItem(int32_t index, std::unique_ptr<T> aRecord) { TBaseRecordList::SetItem(index, std::move(aRecord)); }
};

// Where a drawing stream is cut into records: each break's record id, the
// length of the data before it and the running total.
class TBreakList {
 public:
  explicit TBreakList(int32_t aZeroPos);
  void Add(int32_t aId, int32_t aSize);
  void AddToZeroPos(int32_t Delta) { FZeroPos += Delta; }
  // Output position of the current break: each earlier break put a 4-byte
  // header in front of its data.
  int32_t AcumSize() const;
  int32_t CurrentId() const;
  // Length of the record that starts at the current break.
  int32_t CurrentSize() const;
  void IncCurrent() { ++FCurrentPos; }
  int32_t CurrentPos() const { return FCurrentPos; }
  int32_t ZeroPos() const { return FZeroPos; }

 private:
  struct TBreakEntry {
    int32_t Id, Size, AcumSize;
  };
  std::vector<TBreakEntry> FEntries;
  int32_t FCurrentPos = 0;
  int32_t FZeroPos;
};

}  // namespace legacyxls
