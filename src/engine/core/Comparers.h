#pragma once
// Equality comparers: what the engine's dictionaries and list searches use to
// compare and hash their keys.

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/Hashing.h"

namespace dzv {

template <typename K>
class IEqualityComparer {
 public:
  virtual ~IEqualityComparer() = default;
  virtual bool Equals(const K& a, const K& b) const = 0;
  virtual int32_t GetHashCode(const K& key) const = 0;
};

template <typename K>
using TComparerRef = std::shared_ptr<const IEqualityComparer<K>>;

// The hash a key type has by default.
template <typename K>
int32_t DefaultHashOf(const K& key) {
  if constexpr (std::is_same_v<K, bool>) {
    return HashBoolean(key);
  } else if constexpr (std::is_integral_v<K> && sizeof(K) <= 4) {
    return static_cast<int32_t>(key);
  } else if constexpr (std::is_integral_v<K>) {
    return HashInt64(static_cast<int64_t>(key));
  } else if constexpr (std::is_floating_point_v<K>) {
    return HashDouble(static_cast<double>(key));
  } else if constexpr (std::is_same_v<K, plat::UString>) {
    return HashString(key);
  } else if constexpr (std::is_same_v<K, plat::TBytes>) {
    return HashBytes(key);
  } else if constexpr (std::is_pointer_v<K>) {
    if constexpr (std::is_base_of_v<TDudoZovObject, std::remove_cv_t<std::remove_pointer_t<K>>>) {
      return key ? key->GetHashCode() : 0;
    } else {
      return HashInt64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(key)));
    }
  } else if constexpr (requires { key.GetHashCode(); }) {
    return key.GetHashCode();
  } else {
    // A type without a hash of its own: dictionaries of it are given a comparer.
    return 0;
  }
}

template <typename K>
bool DefaultEquals(const K& a, const K& b) {
  if constexpr (std::is_pointer_v<K> &&
                std::is_base_of_v<TDudoZovObject, std::remove_cv_t<std::remove_pointer_t<K>>>) {
    return ObjEquals(a, b);
  } else if constexpr (std::is_floating_point_v<K>) {
    return a == b || (a != a && b != b);
  } else {
    return a == b;
  }
}

template <typename K>
class TDefaultEqualityComparer final : public IEqualityComparer<K> {
 public:
  bool Equals(const K& a, const K& b) const override { return DefaultEquals(a, b); }
  int32_t GetHashCode(const K& key) const override { return DefaultHashOf(key); }
};

// Declared here, defined with the string comparers: dictionaries keyed by
// strings compare ordinally unless told otherwise.
TComparerRef<plat::UString> GetCaseSensitiveComparer();

template <typename K>
TComparerRef<K> DefaultComparer() {
  if constexpr (std::is_same_v<K, plat::UString>) {
    return GetCaseSensitiveComparer();
  } else {
    static const TComparerRef<K> instance = std::make_shared<TDefaultEqualityComparer<K>>();
    return instance;
  }
}

}  // namespace dzv
