/*
 * TuDictionary keeps two arrays: buckets_ holds the head slot of each chain, and entries_ holds
 * the entries, linked through Next. Freed slots form a second chain through the same Next field,
 * headed by freeList_. count_ + freeCount_ is the number of slots ever used, and iteration and
 * Clear stop there. Lookups hash with the comparer, clear bit 31 and pick the bucket by modulo.
 * TFVDictionary turns on OwnsValues and DisposeValue, so Remove, overwriting SetItem, Clear and
 * destruction delete the values.
 */
#pragma once
// The engine's hash dictionary: separate chaining through an entries array,
// freed slots reused before the array grows, so enumeration follows slot
// order (insertion order until a removal frees a slot). A dictionary made
// without a capacity takes its first buckets with its first entry (many are
// made and stay empty).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Comparers.h"
#include "engine/core/MicroCollections.h"
#include "platform/rtl/Exception.h"

namespace dzv {

inline constexpr const char* kDuplicatedKey = "Duplicated key in uDictionary";
inline constexpr const char* kKeyNotFound = "Key not found in uDictionary";
[[noreturn]] void RaiseDuplicatedKey();
[[noreturn]] void RaiseKeyNotFound();

// max(17, capacity * 1.5 + 1 rounded half to even).
int32_t DictionaryBucketCount(int32_t capacity);

template <typename K, typename V>
class TuDictionary {
 public:
  struct Entry {
    int32_t HashCode = -1;  // key hash with bit 31 cleared; -1 = free slot
    // The next slot in the same bucket chain, or in the free list once the slot is freed; -1 ends
    // either chain.
    int32_t Next = -1;
    K Key{};
    V Value{};
  };

  TuDictionary() : TuDictionary(0, nullptr) {}
  explicit TuDictionary(TComparerRef<K> comparer) : TuDictionary(0, std::move(comparer)) {}
  // A null comparer falls back to DefaultComparer<K>(). A capacity of 0 or less leaves buckets_
  // empty until the first insert.
  TuDictionary(int32_t capacity, TComparerRef<K> comparer)
      : comparer_(comparer ? std::move(comparer) : DefaultComparer<K>()) {
    if (capacity > 0) InitBuckets(capacity);
  }
  TuDictionary(const TuDictionary&) = delete;
  TuDictionary& operator=(const TuDictionary&) = delete;
  virtual ~TuDictionary() = default;

  // Subclasses that own their values override both; the base never disposes anything.
  virtual bool OwnsValues() const { return false; }
  virtual void DisposeValue(V& /*value*/) {}

  int32_t Count() const { return count_; }
  int32_t BucketCount() const {
    // Before the first insert, reports the 17 buckets that InitBuckets(0) would make.
    return buckets_.empty() ? DictionaryBucketCount(0) : static_cast<int32_t>(buckets_.size());
  }
  const IEqualityComparer<K>& Comparer() const { return *comparer_; }

  void Add(const K& key, V value) { Insert(key, std::move(value), true); }
  void SetItem(const K& key, V value) { Insert(key, std::move(value), false); }

  const V& GetItem(const K& key) const {
    // A missing key raises; TryGetValue and Find are the forms that do not raise.
    const int32_t i = FindEntry(key).Index;
    if (i < 0) RaiseKeyNotFound();
    return entries_[static_cast<size_t>(i)].Value;
  }
  bool TryGetValue(const K& key, V& value) const {
    const int32_t i = FindEntry(key).Index;
    if (i < 0) {
      // On a miss, value is reset to V(), so a caller never keeps a stale value.
      value = V();
      return false;
    }
    value = entries_[static_cast<size_t>(i)].Value;
    return true;
  }
  // Null when absent: lookups that need no copy of the value.
  const V* Find(const K& key) const {
    const int32_t i = FindEntry(key).Index;
    return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].Value;
  }
  bool ContainsKey(const K& key) const { return FindEntry(key).Index >= 0; }

  void Remove(const K& key) {
    const Found f = FindEntry(key);
    if (f.Index < 0) return;
    Entry& e = entries_[static_cast<size_t>(f.Index)];
    // Unlinks the entry: through the bucket head when it is first in its chain, or else through
    // the previous entry's Next.
    if (f.Previous < 0)
      buckets_[static_cast<size_t>(f.Bucket)] = e.Next;
    else
      entries_[static_cast<size_t>(f.Previous)].Next = e.Next;
    // The freed slot goes on top of the free list, so the next insert reuses the last slot freed.
    // Its key and value are reset so they let go of what they held.
    e.HashCode = -1;
    e.Next = freeList_;
    e.Key = K();
    if (OwnsValues()) DisposeValue(e.Value);
    e.Value = V();
    freeList_ = f.Index;
    ++freeCount_;
    --count_;
  }

  void Clear() {
    if (OwnsValues()) {
      // Covers live and freed slots; freed ones carry HashCode -1 and had their values disposed on
      // removal.
      const int32_t used = count_ + freeCount_;
      for (int32_t i = 0; i < used; ++i) {
        Entry& e = entries_[static_cast<size_t>(i)];
        if (e.HashCode >= 0) DisposeValue(e.Value);
      }
    }
    count_ = 0;
    freeList_ = -1;
    freeCount_ = 0;
    // Swapping with empty vectors frees the storage, so the next insert starts again at 17
    // buckets.
    std::vector<int32_t>().swap(buckets_);
    std::vector<Entry>().swap(entries_);
  }

  // Slot-order views over live entries.
  class Iterator {
   public:
    Iterator(const TuDictionary* d, int32_t i) : d_(d), i_(i) { Skip(); }
    const Entry& operator*() const { return d_->entries_[static_cast<size_t>(i_)]; }
    const Entry* operator->() const { return &**this; }
    Iterator& operator++() {
      ++i_;
      Skip();
      return *this;
    }
    bool operator!=(const Iterator& o) const { return i_ != o.i_; }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }

   private:
    void Skip() {
      // Slots at or past count_ + freeCount_ were never used. end() starts at that index, so
      // begin() equals end() on an empty dictionary.
      const int32_t used = d_->count_ + d_->freeCount_;
      while (i_ < used && d_->entries_[static_cast<size_t>(i_)].HashCode < 0) ++i_;
      if (i_ > used) i_ = used;
    }
    const TuDictionary* d_;
    int32_t i_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, count_ + freeCount_); }

  std::vector<K> Keys() const {
    std::vector<K> out;
    out.reserve(static_cast<size_t>(count_));
    for (const Entry& e : *this) out.push_back(e.Key);
    return out;
  }
  std::vector<V> Values() const {
    std::vector<V> out;
    out.reserve(static_cast<size_t>(count_));
    for (const Entry& e : *this) out.push_back(e.Value);
    return out;
  }

 private:
  struct Found {
    int32_t Index = -1, Hash = 0, Previous = -1, Bucket = 0;
  };

  Found FindEntry(const K& key) const {
    Found f;
    // With no buckets nothing was ever inserted. Insert creates buckets before it calls this, so
    // the Hash and Bucket left at 0 are never used.
    if (buckets_.empty()) return f;
    // Clearing bit 31 keeps the hash non-negative, so -1 can mark free slots and the modulo cannot
    // go negative. Example: -5 (0xFFFFFFFB) becomes 0x7FFFFFFB.
    f.Hash = comparer_->GetHashCode(key) & 0x7FFFFFFF;
    f.Bucket = f.Hash % BucketCount();
    for (int32_t i = buckets_[static_cast<size_t>(f.Bucket)]; i >= 0; i = entries_[static_cast<size_t>(i)].Next) {
      const Entry& e = entries_[static_cast<size_t>(i)];
      if (e.HashCode == f.Hash && comparer_->Equals(e.Key, key)) {
        f.Index = i;
        return f;
      }
      // Remembers the entry before a match so that Remove can unlink it.
      f.Previous = i;
    }
    return f;
  }

  void InitBuckets(int32_t capacity) {
    const int32_t n = DictionaryBucketCount(capacity);
    buckets_.assign(static_cast<size_t>(n), -1);
    // entries_ is sized like buckets_, so the table holds one entry per bucket before it grows.
    entries_.resize(static_cast<size_t>(n));
  }

  void Resize() {
    // Grows from the current bucket count by the same rule: 17 becomes 26 (26.5 rounds half to
    // even) and then 40. Resizing entries_ keeps the existing entries in their slots. Every chain
    // is rebuilt, because a bucket is the hash modulo the new count.
    InitBuckets(BucketCount());
    const int32_t n = BucketCount();
    // Called only when no slot is free, so slots 0 to count_-1 are exactly the live entries.
    for (int32_t i = 0; i < count_; ++i) {
      Entry& e = entries_[static_cast<size_t>(i)];
      if (e.HashCode < 0) continue;
      int32_t& head = buckets_[static_cast<size_t>(e.HashCode % n)];
      e.Next = head;
      head = i;
    }
  }

  void Insert(const K& key, V value, bool add) {
    // The first insert creates the buckets.
    if (buckets_.empty()) InitBuckets(0);
    Found f = FindEntry(key);
    if (f.Index >= 0) {
      if (add) RaiseDuplicatedKey();
      Entry& e = entries_[static_cast<size_t>(f.Index)];
      // SameValue is false for every V that is not a pointer, so an owned old value of such a type
      // is always disposed.
      if (OwnsValues() && !SameValue(e.Value, value)) DisposeValue(e.Value);
      // The key is replaced too, so with a comparer that ignores case the newest spelling is the
      // one kept.
      e.Key = key;
      e.Value = std::move(value);
      return;
    }
    int32_t slot;
    if (freeCount_ < 1) {
      if (static_cast<int32_t>(entries_.size()) == count_) {
        Resize();
        // The bucket count has changed, so the bucket is taken again from the unchanged hash.
        f.Bucket = f.Hash % BucketCount();
      }
      // With no free slot, the next fresh slot is count_, the number of slots used so far.
      slot = count_;
    } else {
      slot = freeList_;
      freeList_ = entries_[static_cast<size_t>(slot)].Next;
      --freeCount_;
    }
    // Raises EOverflow rather than wrapping past Int32.
    count_ = CheckedAdd(count_, 1);
    Entry& e = entries_[static_cast<size_t>(slot)];
    e.HashCode = f.Hash;
    e.Next = buckets_[static_cast<size_t>(f.Bucket)];
    e.Key = key;
    e.Value = std::move(value);
    buckets_[static_cast<size_t>(f.Bucket)] = slot;
  }

  static bool SameValue(const V& a, const V& b) {
    if constexpr (std::is_pointer_v<V>)
      return a == b;
    else
      return false;
  }

  int32_t count_ = 0;
  std::vector<int32_t> buckets_;
  int32_t freeList_ = -1;
  int32_t freeCount_ = 0;
  std::vector<Entry> entries_;
  TComparerRef<K> comparer_;
};

template <typename K, typename V>
class TFDictionary : public TuDictionary<K, V> {
 public:
  using TuDictionary<K, V>::TuDictionary;
};

// A hash dictionary under another name: enumeration follows slot order, not key order.
template <typename K, typename V>
class TSortedList : public TFDictionary<K, V> {
 public:
  using TFDictionary<K, V>::TFDictionary;
};

// A dictionary that owns its values (not its keys): frees them when they are
// overwritten, removed, cleared or the dictionary goes. Overwriting a key
// with the object it already holds keeps that object alive.
template <typename K, typename T>
class TFVDictionary : public TFDictionary<K, T*> {
  using Base = TFDictionary<K, T*>;

 public:
  TFVDictionary() = default;
  explicit TFVDictionary(TComparerRef<K> comparer, bool ownsValues = true)
      : Base(std::move(comparer)), notOwning_(!ownsValues) {}
  TFVDictionary(int32_t capacity, TComparerRef<K> comparer, bool ownsValues = true)
      : Base(capacity, std::move(comparer)), notOwning_(!ownsValues) {}
  // Clearing here rather than in the base matters: during the base destructor, calls to OwnsValues
  // and DisposeValue no longer reach this class's overrides.
  ~TFVDictionary() override { Base::Clear(); }

  bool OwnsValues() const override { return !notOwning_; }
  // The slot is set to null before the delete, so the entry never holds a pointer to an object
  // being destroyed.
  void DisposeValue(T*& value) override {
    T* v = value;
    value = nullptr;
    std::default_delete<T>()(v);
  }

  void Add(const K& key, std::unique_ptr<T> value) {
    // The unique_ptr lets go only after Base::Add returns, so a duplicate key that raises still
    // frees the value.
    Base::Add(key, value.get());
    value.release();
  }
  void SetItem(const K& key, std::unique_ptr<T> value) {
    Base::SetItem(key, value.get());
    value.release();
  }
  using Base::Add;
  using Base::SetItem;

 private:
  bool notOwning_ = false;
};

}  // namespace dzv
