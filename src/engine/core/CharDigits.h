#pragma once
// The value of a decimal digit character, of any script.

#include <cstdint>

namespace dzv {

// 0-9 for a character CharIsDigit accepts (ASCII digits, and above 255 the
// Unicode decimal digits); -1 for others.
int32_t CharDigitValue(char16_t c);

}  // namespace dzv
