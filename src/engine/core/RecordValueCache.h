#pragma once
// The value index of a de-duplicated record list (cell formats, differential
// formats): one entry per distinct value, pointing at one record of that
// value. The list's insert and delete hooks keep it up to date; positions
// after a removed record move down, after an inserted one up.

#include <cstdint>
#include <memory>

#include "engine/core/Comparers.h"
#include "engine/core/MicroDictionary.h"

namespace dzv {

// Records compared and hashed by their own value.
template <typename T>
class TRecordValueComparer final : public IEqualityComparer<const T*> {
 public:
  bool Equals(const T* const& a, const T* const& b) const override { return ObjEquals(a, b); }
  int32_t GetHashCode(const T* const& key) const override { return key ? key->GetHashCode() : 0; }
};

template <typename T>
class TRecordValueCache {
 public:
  TRecordValueCache() : cache_(std::make_shared<TRecordValueComparer<T>>()) {}

  // The index of a listed record equal to record, or -1.
  int32_t Find(const T& record) const {
    const int32_t* found = cache_.Find(&record);
    return found ? *found : -1;
  }
  void Set(const T* record, int32_t index) { cache_.SetItem(record, index); }

  // Insert hook: a record inserted before the end moves the ones after it.
  template <typename TList>
  void Inserted(const TList& list, const T* record, int32_t index) {
    if (index < list.Count() - 1) ShiftIndexes(index, 1);
    // Shifting moved the new record's own slot too: put it right.
    cache_.SetItem(record, index);
  }
  // Delete hook, run before the record leaves (or is overwritten).
  template <typename TList>
  void Deleted(const TList& list, const T* record, int32_t index) {
    if (cache_.Count() == 0) return;
    RemoveAndRefind(list, record, index, true);
    ShiftIndexes(index + 1, -1);
  }
  // Takes a record's entry out, handing it to another listed record of the
  // same value (the first from index 0, skipping index) when there is one.
  template <typename TList>
  void RemoveAndRefind(const TList& list, const T* record, int32_t index, bool afterDelete) {
    const int32_t* held = cache_.Find(record);
    if (!held || *held != index) return;
    cache_.Remove(record);
    for (int32_t i = 0; i < list.Count(); ++i) {
      if (i == index) continue;
      const T* other = list.GetItem(i);
      if (other && other->Equals(record)) {
        cache_.SetItem(other, afterDelete && i > index ? i - 1 : i);
        return;
      }
    }
  }

 private:
  void ShiftIndexes(int32_t from, int32_t delta) {
    for (const auto& key : cache_.Keys()) {
      const int32_t v = cache_.GetItem(key);
      if (v >= from) cache_.SetItem(key, v + delta);
    }
  }

  TuDictionary<const T*, int32_t> cache_;
};

}  // namespace dzv
