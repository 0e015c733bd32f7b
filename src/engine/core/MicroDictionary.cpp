/*
 * Holds the dictionary's error raisers and its bucket sizing rule.
 */
#include "engine/core/MicroDictionary.h"

#include <algorithm>

#include "platform/rtl/Math.h"

namespace dzv {

void RaiseDuplicatedKey() { throw plat::Exception(kDuplicatedKey); }
void RaiseKeyNotFound() { throw plat::Exception(kKeyNotFound); }

int32_t DictionaryBucketCount(int32_t capacity) {
  // Capacity 10 gives 16, which the floor lifts to 17; capacity 20 gives 31.
  const int64_t wanted = plat::Round(static_cast<double>(capacity) * 1.5 + 1.0);
  if (wanted > 0x7FFFFFFF) throw plat::EOverflow("Integer overflow");
  return static_cast<int32_t>(std::max<int64_t>(17, wanted));
}

}  // namespace dzv
