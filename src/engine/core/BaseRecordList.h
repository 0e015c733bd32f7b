#pragma once
// The owning list of records. Subclasses keep indexes over their records up
// to date through the insert hook (after a record came in) and the delete
// hook (before a record leaves).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/BaseRecord.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

template <typename T>
class TBaseRecordList : public TDudoZovObject {
 public:
  TBaseRecordList() = default;
  TBaseRecordList(const TBaseRecordList&) = delete;
  TBaseRecordList& operator=(const TBaseRecordList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T* GetItem(int32_t index) const { return items_[CheckIndex(index)].get(); }
  T* operator[](int32_t index) const { return GetItem(index); }
  bool GetSorted() const { return sorted_; }

  // Overwrites: the delete hook runs for the old record, the insert hook for the new one.
  void SetItem(int32_t index, std::unique_ptr<T> record) {
    const size_t i = CheckIndex(index);
    if (items_[i]) OnDelete(items_[i].get(), index);
    items_[i] = std::move(record);
    if (items_[i]) OnInsert(items_[i].get(), index);
  }
  int32_t Add(std::unique_ptr<T> record) {
    items_.push_back(std::move(record));
    const int32_t index = Count() - 1;
    sorted_ = false;
    if (items_.back()) OnInsert(items_.back().get(), index);
    return index;
  }
  void Insert(int32_t index, std::unique_ptr<T> record) {
    if (index < 0 || index > Count()) RaiseIndexOutOfBounds();
    items_.insert(items_.begin() + index, std::move(record));
    if (items_[static_cast<size_t>(index)]) OnInsert(items_[static_cast<size_t>(index)].get(), index);
  }
  void Delete(int32_t index) { Extract(index); }
  // Takes a record out and leaves its slot empty; the delete hook runs.
  std::unique_ptr<T> TakeLeavingSlot(int32_t index) {
    const size_t i = CheckIndex(index);
    if (items_[i]) OnDelete(items_[i].get(), index);
    return std::move(items_[i]);
  }
  // Takes a record out without freeing it; the delete hook runs.
  std::unique_ptr<T> Extract(int32_t index) {
    const size_t i = CheckIndex(index);
    if (items_[i]) OnDelete(items_[i].get(), index);
    std::unique_ptr<T> record = std::move(items_[i]);
    items_.erase(items_.begin() + index);
    return record;
  }
  virtual void Clear() {
    for (int32_t i = Count() - 1; i >= 0; --i)
      if (items_[static_cast<size_t>(i)]) OnDelete(items_[static_cast<size_t>(i)].get(), i);
    items_.clear();
  }

  virtual int64_t TotalSize() const {
    int64_t n = 0;
    for (const auto& r : items_)
      if (r) n += r->TotalSize();
    return n;
  }
  virtual int64_t TotalSizeNoHeaders() const {
    int64_t n = 0;
    for (const auto& r : items_)
      if (r) n += r->TotalSizeNoHeaders();
    return n;
  }

  // Orders by CompareTo; records that compare equal keep their order.
  virtual void Sort() {
    std::stable_sort(items_.begin(), items_.end(), [](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
      if (!a || !b) return !a && b;
      return a->CompareTo(b.get()) < 0;
    });
    sorted_ = true;
  }

  // Appends a clone of every record of source; a list into itself is message 0.
  virtual void CopyFrom(const TBaseRecordList* source, TSheetInfo* sheetInfo) {
    if (source == this) DzvRaiseXlsError(XlsMsg::InternalError);
    if (source == nullptr) return;
    const int32_t n = source->Count();
    for (int32_t i = 0; i < n; ++i) {
      const T* r = source->items_[static_cast<size_t>(i)].get();
      items_.push_back(CloneItem(r, sheetInfo));
      if (items_.back()) OnInsert(items_.back().get(), Count() - 1);
    }
  }

  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) const {
    for (const auto& r : items_)
      if (r) r->SaveToStream(writer, saveData, row);
  }
  virtual void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) const {
    for (const auto& r : items_)
      if (r) r->SaveToPxl(pxl, saveData);
  }

 protected:
  virtual std::unique_ptr<T> CloneItem(const T* record, TSheetInfo* sheetInfo) const {
    return record ? CloneRecordAs(*record, sheetInfo) : nullptr;
  }
  virtual void OnInsert(T* /*record*/, int32_t /*index*/) {}
  virtual void OnDelete(T* /*record*/, int32_t /*index*/) {}

 private:
  size_t CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
    return static_cast<size_t>(index);
  }

  std::vector<std::unique_ptr<T>> items_;
  bool sorted_ = true;
};

// The list of records of any class.
class TMiscRecordList : public TBaseRecordList<TBaseRecord> {};

}  // namespace dzv
