#pragma once
// Cut positions that respect surrogate pairs, and the break search of word
// wrap. Indexes are 0-based code-unit positions.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// A high surrogate at index followed by a low one; false outside the text.
bool IsSurrogatePairAt(plat::UStringView text, int32_t index);
// index > lowerBound, index inside the text, and a pair starts at index - 1.
bool IsInsideSurrogatePair(plat::UStringView text, int32_t index, int32_t lowerBound);
// One fewer when the last unit of start..start+count-1 opens a pair.
void ShrinkCountToSurrogateBoundary(plat::UStringView text, int32_t start, int32_t& count);
// One more when the last unit of start..start+count-1 opens a pair.
void GrowCountToSurrogateBoundary(plat::UStringView text, int32_t start, int32_t& count);
// How many characters of the run start..end-1 go on one line when count
// fit: the whole run when it fits, else up to and including the last white
// space among the first count, else count without splitting a pair.
int32_t FindWrapPosition(plat::UStringView characters, int32_t start, int32_t end, int32_t count);

}  // namespace dzv
