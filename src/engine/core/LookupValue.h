#pragma once
// Equality and hash of the values that lookup caches key on: texts match
// ignoring case (locale-aware), everything else as formula values.

#include <cstdint>

#include "engine/core/Comparers.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/FormulaValue.h"

namespace dzv {

bool LookupValueEquals(const TFormulaValue& a, const TFormulaValue& b);
int32_t LookupValueHash(const TFormulaValue& v);

class TLookupCacheValueComparer final : public TRefCountObject, public IEqualityComparer<TFormulaValue> {
 public:
  bool Equals(const TFormulaValue& a, const TFormulaValue& b) const override { return LookupValueEquals(a, b); }
  int32_t GetHashCode(const TFormulaValue& v) const override { return LookupValueHash(v); }
  using TRefCountObject::Equals;
  using TRefCountObject::GetHashCode;
};

// Five fields whose meaning the lookup functions define.
struct TLookupCacheKey {
  int32_t A = 0, B = 0, C = 0, D = 0, E = 0;
  static TLookupCacheKey Create(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    return TLookupCacheKey{a, b, c, d, e};
  }
  friend bool operator==(const TLookupCacheKey&, const TLookupCacheKey&) = default;
  int32_t GetHashCode() const;
};

}  // namespace dzv
