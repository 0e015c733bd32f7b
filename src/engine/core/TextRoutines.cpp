/*
 * Surrogate-aware cut helpers for UTF-16 text; FindWrapPosition uses
 * ShrinkCountToSurrogateBoundary when no white space offers a break.
 */
#include "engine/core/TextRoutines.h"

#include "engine/core/StrUtils.h"

namespace dzv {

bool IsSurrogatePairAt(plat::UStringView text, int32_t index) {
  // The last unit has no partner, so it gives false: size 3, index 2 fails the test.
  if (index < 0 || static_cast<size_t>(index) + 1 >= text.size()) return false;
  const size_t i = static_cast<size_t>(index);
  return plat::IsHighSurrogate(text[i]) && plat::IsLowSurrogate(text[i + 1]);
}

bool IsInsideSurrogatePair(plat::UStringView text, int32_t index, int32_t lowerBound) {
  // For a pair at 4..5, index 5 is inside and index 4 is not.
  return index > lowerBound && index < static_cast<int32_t>(text.size()) && IsSurrogatePairAt(text, index - 1);
}

void ShrinkCountToSurrogateBoundary(plat::UStringView text, int32_t start, int32_t& count) {
  // Computed in 64 bits so start + count cannot overflow int32.
  const int64_t last = int64_t(start) + count - 1;
  if (last > 0 && last < static_cast<int64_t>(text.size()) && IsSurrogatePairAt(text, static_cast<int32_t>(last)))
    --count;
}

void GrowCountToSurrogateBoundary(plat::UStringView text, int32_t start, int32_t& count) {
  const int64_t last = int64_t(start) + count - 1;
  if (last >= 0 && int64_t(start) + count < static_cast<int64_t>(text.size()) &&
      IsSurrogatePairAt(text, static_cast<int32_t>(last)))
    ++count;
}

int32_t FindWrapPosition(plat::UStringView characters, int32_t start, int32_t end, int32_t count) {
  if (count >= end - start) return end - start;
  // Scans back from the last unit that fits, so the latest space wins; "ab cd" with count 4 finds
  // the space at 2 and returns 3.
  for (int32_t i = count - 1; i >= 0; --i) {
    const int64_t at = int64_t(start) + i;
    if (at < static_cast<int64_t>(characters.size()) && CharIsWhiteSpace(characters[static_cast<size_t>(at)]))
      return i + 1;
  }
  // No white space, so the cut falls at count, minus one when it would end on a high surrogate.
  int32_t n = count;
  ShrinkCountToSurrogateBoundary(characters, start, n);
  return n;
}

}  // namespace dzv
