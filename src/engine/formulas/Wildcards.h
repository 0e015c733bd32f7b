#pragma once
// Spreadsheet wildcards on UTF-16 code units: "*" any run of characters,
// "?" exactly one, "~" makes the next character literal.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// How "~" is read. Mode 1: "~" before any character makes it literal, a
// final "~" is dropped. Mode 0: only "~*" and "~?" are escapes.
enum : int32_t { TildeOnlyWildcards = 0, TildeAnyChar = 1 };

// The 0-based position of the first match at or after start, or -1 (SEARCH,
// "contains" rules). Tilde mode 1.
int32_t SearchWithWildcards(plat::UStringView pattern, plat::UStringView text, int32_t start, int32_t kind);
// Whether the whole text matches (criteria of lookups and conditional aggregates).
bool MatchWithWildcards(plat::UStringView pattern, plat::UStringView text, int32_t kind, int32_t tildeMode);
// The walk behind both: wholeText asks the last segment to end the text,
// anchored asks the first one to start at start. position is where the
// match begins (-1 when unset).
bool WildcardMatch(plat::UStringView pattern, plat::UStringView text, int32_t start, int32_t tildeMode,
                   int32_t& position, int32_t kind, bool wholeText, bool anchored);

}  // namespace dzv
