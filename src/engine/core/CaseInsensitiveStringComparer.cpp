/*
 * Orders and hashes UTF-16 texts with only a-z folded to A-Z. One shared comparer is created when
 * CaseInsensitiveComparerModule starts and dropped when it stops.
 */
#include "engine/core/CaseInsensitiveStringComparer.h"

#include <algorithm>

#include "engine/core/EngineModule.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/Hashing.h"

namespace dzv {

// The first unequal folded character decides. On an equal prefix the shorter text comes first, so
// "ab" sorts before "ABC".
int32_t TCaseInsensitiveStringComparer::Compare(plat::UStringView a, plat::UStringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Folding before hashing gives texts that Compare calls equal the same hash.
int32_t TCaseInsensitiveStringComparer::GetHashCode(const plat::UString& key) const {
  plat::UString upper(key);
  for (char16_t& c : upper) c = AsciiUpper(c);
  return HashString(upper);
}

namespace {
std::unique_ptr<std::shared_ptr<const TCaseInsensitiveStringComparer>> shared;
}  // namespace

TEngineModule CaseInsensitiveComparerModule{
    "case-insensitive comparer",
    [] {
      shared = std::make_unique<std::shared_ptr<const TCaseInsensitiveStringComparer>>(
          std::make_shared<const TCaseInsensitiveStringComparer>());
    },
    [] { shared.reset(); }};

std::shared_ptr<const TCaseInsensitiveStringComparer> GetCaseInsensitiveStringComparer() {
  return StartedObject(shared, CaseInsensitiveComparerModule);
}

}  // namespace dzv
