#pragma once
// Small helpers several sources of the engine core share: ASCII character
// tests, the range check error and a three-way comparison.

#include <cstdint>

#include "platform/rtl/Exception.h"

namespace dzv {

inline bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
inline char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

[[noreturn]] inline void RangeError() { throw plat::ERangeError("Range check error"); }

// -1, 0 or 1 as a is below, equal to or above b.
inline int32_t Cmp(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace dzv
