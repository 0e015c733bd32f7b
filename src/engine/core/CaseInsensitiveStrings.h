#pragma once
// Texts compared with ASCII letters folded to upper case and no other case
// folding: the key comparer of sheet-name lists, database field names and
// the other name tables that must match "sheet1" to "Sheet1" the same way on
// every machine.

#include <cstdint>
#include <memory>

#include "engine/core/Comparers.h"
#include "engine/core/MicroDictionary.h"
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

// Text to integer with keys that ignore ASCII case.
class TCaseInsensitiveHashtableStrInt : public TFDictionary<plat::UString, int32_t> {
 public:
  TCaseInsensitiveHashtableStrInt() : TFDictionary(GetCaseInsensitiveStringComparer()) {}
};

}  // namespace dzv
