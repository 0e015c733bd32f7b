/*
 * Gives lookup caches an equality and a hash that agree with each other. Strings are compared by
 * StrEquals with option 3 and hashed ignoring case. Every other value defers to
 * TFormulaValue::Equals and to a hash chosen by its kind.
 */
#include "engine/core/LookupValue.h"

#include "engine/core/Hashing.h"
#include "engine/core/StrUtils.h"

namespace dzv {
namespace {

// The kind of a value, or -1 for a value that is no single element.
int32_t KindOf(const TFormulaValue& v) {
  if (v.IsArray() && !v.IsSingle()) return -1;
  // A value of array kind that IsArray denies is hashed as an empty value.
  if (v.Kind == TFormulaValue::kArray && !v.IsArray()) return static_cast<int32_t>(TFormulaValueKind::Empty);
  return static_cast<int32_t>(v.GetValueKind());
}

}  // namespace

bool LookupValueEquals(const TFormulaValue& a, const TFormulaValue& b) {
  if (!a.IsString()) return a.Equals(b);
  // A string only ever equals another string.
  return b.IsString() && StrEquals(a.GetAsString(), b.GetAsString(), 3);
}

int32_t LookupValueHash(const TFormulaValue& v) {
  switch (KindOf(v)) {
    case 0: return 0;
    case 1: return HashDouble(v.GetAsNumber());
    case 2: return HashDouble(v.GetAsDateTime());
    case 3: return HashStringIgnoreCase(v.GetAsString());
    case 4: return HashBoolean(v.GetAsBoolean());
    case 5: return HashInt64(v.GetAsError());
    // Kinds 6 to 10 hash to fixed negative numbers, so values of one such kind all share a bucket
    // and rely on Equals. Multi-cell arrays (KindOf -1) fall to the default and hash 0, like empty
    // values.
    case 6: return -1;
    case 7: return -2;
    case 8: return -3;
    case 9: return -4;
    case 10: return -5;
    default: return 0;
  }
}

int32_t TLookupCacheKey::GetHashCode() const {
  const int32_t fields[] = {A, B, C, D, E};
  return HashCombineInts(fields);
}

}  // namespace dzv
