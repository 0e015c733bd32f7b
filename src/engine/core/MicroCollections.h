#pragma once
// The engine's own lists and stacks. Capacity grows geometrically below 1000
// items and by 1000 above, and items past Count stay default-valued.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/Comparers.h"
#include "platform/rtl/Exception.h"

namespace dzv {

class EArgumentOutOfRangeException : public plat::EArgumentError {
 public:
  using EArgumentError::EArgumentError;
};

inline constexpr const char* kIndexOutOfBounds = "Index out of bounds";

// Every index check of the engine ends here.
[[noreturn]] void RaiseIndexOutOfBounds();
// 4, then doubling below 1000, then +1000. Raises EOverflow past Int32.
int32_t GrowCapacity(int32_t current);
// Count arithmetic that raises EOverflow instead of wrapping.
int32_t CheckedAdd(int32_t a, int32_t b);

// A the allocator of the items' storage.
template <typename T, typename A = std::allocator<T>>
class TuList {
 public:
  TuList() = default;
  explicit TuList(int32_t capacity) { items_.resize(static_cast<size_t>(std::max(capacity, 0))); }
  TuList(int32_t capacity, const A& allocator) : items_(allocator) {
    items_.resize(static_cast<size_t>(std::max(capacity, 0)));
  }
  virtual ~TuList() = default;
  TuList(const TuList&) = default;
  TuList& operator=(const TuList&) = default;

  int32_t Count() const { return count_; }
  int32_t GetCapacity() const { return static_cast<int32_t>(items_.size()); }
  void SetCapacity(int32_t capacity) { items_.resize(static_cast<size_t>(std::max(count_, capacity))); }
  void TrimExcess() { items_.resize(static_cast<size_t>(count_)); }

  int32_t Add(T item) {
    if (count_ == GetCapacity()) items_.resize(static_cast<size_t>(GrowCapacity(count_)));
    items_[static_cast<size_t>(count_)] = std::move(item);
    return count_++;
  }

  void Insert(int32_t index, T item) {
    if (index < 0 || index > count_) RaiseIndexOutOfBounds();
    if (count_ == GetCapacity()) items_.resize(static_cast<size_t>(GrowCapacity(count_)));
    std::move_backward(items_.begin() + index, items_.begin() + count_, items_.begin() + count_ + 1);
    items_[static_cast<size_t>(index)] = std::move(item);
    ++count_;
  }

  void Delete(int32_t index) {
    if (index < 0 || index >= count_) RaiseIndexOutOfBounds();
    std::move(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    items_[static_cast<size_t>(--count_)] = T();
  }

  void DeleteRange(int32_t index, int32_t n) {
    if (n == 0) return;
    if (index < 0 || index > count_ || n < 0 || n > count_ - index) RaiseIndexOutOfBounds();
    std::move(items_.begin() + index + n, items_.begin() + count_, items_.begin() + index);
    std::fill(items_.begin() + count_ - n, items_.begin() + count_, T());
    count_ -= n;
  }

  const T& GetItem(int32_t index) const {
    if (index < 0 || index >= count_) RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
  }
  T& GetItem(int32_t index) {
    if (index < 0 || index >= count_) RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
  }
  void SetItem(int32_t index, T item) { GetItem(index) = std::move(item); }
  const T& operator[](int32_t index) const { return GetItem(index); }

  virtual void Clear() {
    items_.clear();
    items_.shrink_to_fit();
    count_ = 0;
  }

  // Trims the storage to Count and hands it out.
  const std::vector<T, A>& ToArray() {
    TrimExcess();
    return items_;
  }
  std::span<const T> Items() const { return std::span<const T>(items_.data(), static_cast<size_t>(count_)); }

  int32_t IndexOf(const T& value, const IEqualityComparer<T>* comparer = nullptr) const {
    for (int32_t i = 0; i < count_; ++i) {
      const T& item = items_[static_cast<size_t>(i)];
      if (comparer ? comparer->Equals(item, value) : DefaultEquals(item, value)) return i;
    }
    return -1;
  }
  // Deletes the first item equal to value; nothing when none is.
  void Remove(const T& value, const IEqualityComparer<T>* comparer = nullptr) {
    const int32_t i = IndexOf(value, comparer);
    if (i >= 0) Delete(i);
  }

  // Appends n copies of value, growing at most once.
  void AddRepeated(const T& value, int32_t n) {
    if (n <= 0) return;
    ReserveFor(n);
    std::fill(items_.begin() + count_, items_.begin() + count_ + n, value);
    count_ += n;
  }
  // Appends the first n values, growing at most once.
  void AddArray(std::span<const T> values, int32_t n) {
    if (n <= 0) return;
    if (static_cast<size_t>(n) > values.size()) RaiseIndexOutOfBounds();
    ReserveFor(n);
    std::copy(values.begin(), values.begin() + n, items_.begin() + count_);
    count_ += n;
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.begin() + count_; }

 protected:
  void ReserveFor(int32_t n) {
    const int32_t needed = CheckedAdd(count_, n);
    if (needed > GetCapacity()) items_.resize(static_cast<size_t>(GrowCapacity(needed)));
  }
  // Sets Count directly; the caller has made room.
  void SetCountRaw(int32_t n) { count_ = n; }
  T& RawItem(int32_t index) { return items_[static_cast<size_t>(index)]; }

 private:
  std::vector<T, A> items_;
  int32_t count_ = 0;
};

template <typename T>
class TFList : public TuList<T> {
 public:
  using TuList<T>::TuList;
};

// A list of objects that frees them when it owns them: on Delete, Remove,
// Clear, shortening SetCount and destruction. Extract hands one back alive.
template <typename T>
class TuObjectList : public TuList<T*> {
  using Base = TuList<T*>;

 public:
  TuObjectList() = default;
  TuObjectList(int32_t capacity, bool ownsObjects) : Base(capacity), notOwning_(!ownsObjects) {}
  TuObjectList(const TuObjectList&) = delete;
  TuObjectList& operator=(const TuObjectList&) = delete;
  ~TuObjectList() override {
    if (!notOwning_) FreeItems(0, this->Count());
  }

  bool OwnsObjects() const { return !notOwning_; }

  // Takes ownership when the list owns its items.
  int32_t Add(T* item) { return Base::Add(item); }
  int32_t Add(std::unique_ptr<T> item) { return Base::Add(item.release()); }

  void Delete(int32_t index) {
    if (!notOwning_) FreeOwnedObject(this->GetItem(index));
    Base::Delete(index);
  }
  void DeleteRange(int32_t index, int32_t n) {
    if (n == 0) return;
    if (index < 0 || index > this->Count() || n < 0 || n > this->Count() - index) RaiseIndexOutOfBounds();
    if (!notOwning_) FreeItems(index, n);
    Base::DeleteRange(index, n);
  }
  // Removes the item from the list without freeing it; the caller takes it.
  T* Extract(int32_t index) {
    T* item = this->GetItem(index);
    Base::Delete(index);
    return item;
  }
  int32_t IndexOf(const T* object) const {
    for (int32_t i = 0; i < this->Count(); ++i)
      if (this->Items()[static_cast<size_t>(i)] == object) return i;
    return -1;
  }
  void Remove(const T* object) {
    const int32_t i = IndexOf(object);
    if (i >= 0) Delete(i);
  }
  // Stores without freeing the item that was there.
  void SetItem(int32_t index, T* item) { Base::SetItem(index, item); }

  // Shortening frees the items cut off when the list owns them.
  void SetCount(int32_t n) {
    if (n < 0) RaiseIndexOutOfBounds();
    const int32_t old = this->Count();
    if (n < old) {
      if (!notOwning_) FreeItems(n, old - n);
      for (int32_t i = n; i < old; ++i) this->RawItem(i) = nullptr;
    } else if (n > this->GetCapacity()) {
      this->SetCapacity(n);
    }
    this->SetCountRaw(n);
  }

  void Clear() override {
    if (!notOwning_) FreeItems(0, this->Count());
    Base::Clear();
  }

  static void FreeOwnedObject(T* object) { std::default_delete<T>()(object); }

 private:
  void FreeItems(int32_t index, int32_t n) {
    for (int32_t i = index; i < index + n; ++i) {
      T* item = this->RawItem(i);
      this->RawItem(i) = nullptr;
      FreeOwnedObject(item);
    }
  }

  bool notOwning_ = false;
};

template <typename T>
using TuVList = TuObjectList<T>;

// An owning list, capacity 4 to start with.
template <typename T>
class TFVList : public TuObjectList<T> {
 public:
  TFVList() : TuObjectList<T>(4, true) {}
  TFVList(int32_t capacity, bool ownsObjects) : TuObjectList<T>(capacity, ownsObjects) {}
};

template <typename T>
class TuStack {
 public:
  int32_t Count() const { return count_; }
  void Push(T item) {
    if (count_ == static_cast<int32_t>(items_.size())) items_.resize(static_cast<size_t>(GrowCapacity(count_)));
    items_[static_cast<size_t>(count_++)] = std::move(item);
  }
  T Pop() {
    if (count_ < 1) RaiseIndexOutOfBounds();
    T item = std::move(items_[static_cast<size_t>(--count_)]);
    items_[static_cast<size_t>(count_)] = T();
    return item;
  }
  const T& Peek() const {
    if (count_ < 1) RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(count_ - 1)];
  }
  void Clear() {
    items_.clear();
    count_ = 0;
  }

 private:
  std::vector<T> items_;
  int32_t count_ = 0;
};

template <typename T>
class TFStack : public TuStack<T> {};

}  // namespace dzv
