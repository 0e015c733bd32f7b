#pragma once
// Texts compared with ASCII letters folded to upper case and no other case
// folding, the same on every machine: the comparer of database field names.

#include <cstdint>
#include <memory>

#include "engine/core/Comparers.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TCaseInsensitiveStringComparer final : public IEqualityComparer<plat::UString> {
 public:
  // Ordinal order of the two texts after folding a-z to A-Z.
  static int32_t Compare(plat::UStringView a, plat::UStringView b);
  bool Equals(const plat::UString& a, const plat::UString& b) const override { return Compare(a, b) == 0; }
  // HashString of the text with ASCII letters upper-cased.
  int32_t GetHashCode(const plat::UString& key) const override;
};

// The one shared instance.
std::shared_ptr<const TCaseInsensitiveStringComparer> GetCaseInsensitiveStringComparer();

}  // namespace dzv
