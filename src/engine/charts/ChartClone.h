#pragma once
// Copies of the owned option objects of the chart API: none stays none, and
// an object whose Clone answers with a base class is copied as its own class.

#include <memory>

namespace dzv {

template <typename T>
std::unique_ptr<T> CloneOwned(const T* source) {
  if (source == nullptr) return nullptr;
  auto copy = source->Clone();
  return std::unique_ptr<T>(static_cast<T*>(copy.release()));
}

template <typename T>
std::unique_ptr<T> CloneOwned(const std::unique_ptr<T>& source) {
  return CloneOwned(source.get());
}

// A clone of a shared chart object behind its interface, or none.
template <typename I>
std::shared_ptr<I> CloneShared(const std::shared_ptr<I>& source) {
  return source ? source->Clone() : nullptr;
}

}  // namespace dzv
