#pragma once
// Order and hash helpers that the drawing model's value classes share.

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/DzvMath.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFillStyle;

template <class E>
int32_t CompareEnum(E a, E b) {
  return CompareInt(static_cast<int32_t>(a), static_cast<int32_t>(b));
}

// Two texts by their code units: -1, 0 or 1.
inline int32_t Ordinal(const plat::UString& a, const plat::UString& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Absent before present, then cmp of the two values.
template <class T, class Cmp>
int32_t CompareNullable(const Nullable<T>& a, const Nullable<T>& b, Cmp cmp) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
  return cmp(a.GetValue(), b.GetValue());
}

// Two fills by content: equal when both are absent or Equals holds; else the
// first fill's CompareTo, and a present fill before an absent one.
int32_t CompareFillContents(const std::shared_ptr<IFillStyle>& a, const std::shared_ptr<IFillStyle>& b);

}  // namespace dzv
