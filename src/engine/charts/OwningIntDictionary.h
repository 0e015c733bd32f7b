#pragma once
// A dictionary from a 32-bit key to objects it owns: a value stored over a
// key frees the one it replaces, and the dictionary frees all of them when it
// goes. Keys enumerate in ascending order.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace dzv {

template <typename T>
class TOwningIntDictionary {
 public:
  TOwningIntDictionary() = default;
  TOwningIntDictionary(const TOwningIntDictionary&) = delete;
  TOwningIntDictionary& operator=(const TOwningIntDictionary&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  std::vector<int32_t> Keys() const {
    std::vector<int32_t> keys;
    keys.reserve(items_.size());
    for (const auto& item : items_) keys.push_back(item.first);
    return keys;
  }

 protected:
  // None is ignored.
  void Store(int32_t key, std::unique_ptr<T> value) {
    if (value) items_[key] = std::move(value);
  }
  // The value itself, or none.
  T* Find(int32_t key) const {
    const auto it = items_.find(key);
    return it == items_.end() ? nullptr : it->second.get();
  }
  // Clones of other's values under the same keys.
  void CopyFrom(const TOwningIntDictionary& other) {
    for (const auto& [key, value] : other.items_) items_[key] = value->Clone();
  }

 private:
  std::map<int32_t, std::unique_ptr<T>> items_;
};

}  // namespace dzv
