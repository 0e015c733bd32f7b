#pragma once
// A dictionary from text to integer whose keys compare without regard to
// case: sheet names, note authors and database field names are looked up
// through it. Add raises "Duplicated key in uDictionary" for a present key,
// GetItem "Key not found in uDictionary" for a missing one.

#include <cstdint>

#include "engine/core/MicroDictionary.h"
#include "engine/core/StringComparers.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TCaseInsensitiveHashtableStrInt : public TuDictionary<plat::UString, int32_t> {
 public:
  TCaseInsensitiveHashtableStrInt() : TuDictionary<plat::UString, int32_t>(GetCaseInsensitiveComparer()) {}
  explicit TCaseInsensitiveHashtableStrInt(int32_t capacity)
      : TuDictionary<plat::UString, int32_t>(capacity, GetCaseInsensitiveComparer()) {}
};

}  // namespace dzv
