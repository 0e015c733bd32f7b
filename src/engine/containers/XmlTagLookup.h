#pragma once
// The lookup behind the generated tag contexts (scripts/gen-xml-tags): a
// context is a table of its names sorted by hash; a text is hashed once,
// found by its hash and confirmed by one comparison, without allocating.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/core/Hashing.h"
#include "platform/rtl/UString.h"

namespace dzv {

struct TXmlTagEntry {
  int32_t Hash;
  int32_t Token;
  const char16_t* Name;
};

template <size_t N>
int32_t LookupXmlTag(const TXmlTagEntry (&table)[N], plat::UStringView name) {
  const int32_t hash = StrSwitchHash(name);
  const TXmlTagEntry* end = table + N;
  const TXmlTagEntry* found =
      std::lower_bound(table, end, hash, [](const TXmlTagEntry& e, int32_t h) { return e.Hash < h; });
  if (found == end || found->Hash != hash || plat::UStringView(found->Name) != name) return 0;
  return found->Token;
}

}  // namespace dzv
