#pragma once
// Fixed keyword tables keyed by the string-switch hash: a text maps to its
// small id, any other text to 0. The keyword itself is confirmed, so a text
// whose hash collides with a keyword's never takes its id.

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "engine/core/Hashing.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TSwitchTable {
 public:
  TSwitchTable(std::initializer_list<std::pair<const char16_t*, int32_t>> entries) {
    for (const auto& e : entries) map_.emplace(StrSwitchHash(e.first), e);
  }
  int32_t Find(plat::UStringView text) const {
    const auto it = map_.find(StrSwitchHash(text));
    return it != map_.end() && text == it->second.first ? it->second.second : 0;
  }

 private:
  std::unordered_map<int32_t, std::pair<const char16_t*, int32_t>> map_;
};

}  // namespace dzv
