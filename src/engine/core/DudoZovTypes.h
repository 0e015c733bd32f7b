#pragma once
// Root classes of the spreadsheet engine, optional values, the cell key and
// the small object routines that go with them.

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace dzv {

// Root of the engine's plain classes: owned by exactly one owner.
class TDudoZovObject {
 public:
  TDudoZovObject() = default;
  TDudoZovObject(const TDudoZovObject&) = default;
  TDudoZovObject& operator=(const TDudoZovObject&) = default;
  virtual ~TDudoZovObject() = default;

  // Identity unless a value class says otherwise.
  virtual bool Equals(const TDudoZovObject* other) const { return this == other; }
  virtual int32_t GetHashCode() const;
  // The class name without namespace, as messages show it.
  virtual plat::UString ClassName() const;
};

// Root of the shared objects: lives as long as a std::shared_ptr to it does.
class TRefCountObject : public TDudoZovObject, public std::enable_shared_from_this<TRefCountObject> {};

// Base of every event argument class.
class EventArgs : public TDudoZovObject {};

// Value equality of two possibly empty objects.
inline bool ObjEquals(const TDudoZovObject* a, const TDudoZovObject* b) {
  if (a == nullptr) return b == nullptr;
  return a->Equals(b);
}
template <typename A, typename B>
bool ObjEqualsIntf(const std::shared_ptr<A>& a, const std::shared_ptr<B>& b) {
  return ObjEquals(a.get(), b.get());
}

template <typename T>
void DzvFreeAndNil(std::unique_ptr<T>& p) {
  std::unique_ptr<T> old = std::move(p);
}
// Frees what target held and moves source's object into it.
template <typename T>
void DzvMoveOwnership(std::unique_ptr<T>& target, std::unique_ptr<T>& source) {
  if (&target == &source) return;
  target = std::move(source);
}

// The message of a value read from an empty Nullable.
inline constexpr const char* kNullableNoValue = "Invalid operation, Nullable type has no value";

template <typename T>
class Nullable {
 public:
  Nullable() = default;
  Nullable(T value) : value_(value), hasValue_(true) {}  // NOLINT: implicit as in the system
  static Nullable Null() { return Nullable(); }

  bool GetHasValue() const { return hasValue_; }
  bool IsNull() const { return !hasValue_; }
  T GetValue() const {
    if (!hasValue_) throw plat::EInvalidOperation(kNullableNoValue);
    return value_;
  }
  T GetValueOrDefault() const { return hasValue_ ? value_ : T(); }

  friend bool operator==(const Nullable& a, const Nullable& b) {
    if (a.hasValue_ != b.hasValue_) return false;
    return !a.hasValue_ || a.value_ == b.value_;
  }

 private:
  T value_ = T();
  bool hasValue_ = false;
};

// Key of the cell-keyed dictionaries and caches.
struct TCellRowAndCol {
  int32_t Row = 0;
  int32_t Col = 0;
  static TCellRowAndCol Create(int32_t row, int32_t col) { return {row, col}; }
  friend bool operator==(const TCellRowAndCol&, const TCellRowAndCol&) = default;
  int32_t GetHashCode() const;
};

}  // namespace dzv
