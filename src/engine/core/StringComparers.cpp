/*
 * Implements the engine's ordinal string comparer and hands out two instances, one case-sensitive
 * and one ignoring case. They are created when the string comparers engine module starts and
 * released when it stops. The ignore-case variant lower-cases both texts with the platform routine
 * before ordering, equality and hashing. Keys that Equals treats as equal therefore hash alike.
 */
#include "engine/core/StringComparers.h"

#include "engine/core/EngineModule.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {

// Orders units by their low byte first, then their high byte, matching UTF-16LE byte order.
// Example: 0x0100 sorts before 0x0041 because its low byte 0x00 is smaller.
int32_t CompareBytes(plat::UStringView a, plat::UStringView b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const int lo = static_cast<int>(a[i] & 0xFF) - static_cast<int>(b[i] & 0xFF);
    if (lo != 0) return lo;
    return static_cast<int>(a[i] >> 8) - static_cast<int>(b[i] >> 8);
  }
  return static_cast<int32_t>(a.size()) - static_cast<int32_t>(b.size());
}

}  // namespace

int32_t TDzvOrdinalStringComparer::Compare(plat::UStringView a, plat::UStringView b) const {
  if (caseSensitive_) return CompareBytes(a, b);
  return CompareBytes(plat::LowerCase(a), plat::LowerCase(b));
}

bool TDzvOrdinalStringComparer::Equals(const plat::UString& a, const plat::UString& b) const {
  if (caseSensitive_) return a == b;
  // The exact match is tried first, which spares the two lower-cased copies.
  if (a == b) return true;
  return plat::LowerCase(a) == plat::LowerCase(b);
}

int32_t TDzvOrdinalStringComparer::GetHashCode(const plat::UString& key) const {
  return caseSensitive_ ? HashStringSwitch(key) : HashStringSwitch(plat::LowerCase(key));
}

namespace {
struct TStringComparers {
  TStringComparerRef Ordinal = std::make_shared<TDzvOrdinalStringComparer>(true);
  TStringComparerRef OrdinalIgnoreCase = std::make_shared<TDzvOrdinalStringComparer>(false);
};
// Exists only between the module's start and stop callbacks; the getters reach it through
// StartedObject together with the module.
std::unique_ptr<TStringComparers> comparers;
}  // namespace

TEngineModule StringComparersModule{
    "string comparers", [] { comparers = std::make_unique<TStringComparers>(); }, [] { comparers.reset(); }};

TStringComparerRef GetOrdinalComparer() { return StartedObject(comparers, StringComparersModule).Ordinal; }
TStringComparerRef GetOrdinalIgnoreCaseComparer() {
  return StartedObject(comparers, StringComparersModule).OrdinalIgnoreCase;
}
TStringComparerRef GetCaseInsensitiveComparer() { return GetOrdinalIgnoreCaseComparer(); }
TComparerRef<plat::UString> GetCaseSensitiveComparer() { return GetOrdinalComparer(); }

}  // namespace dzv
