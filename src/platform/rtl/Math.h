#pragma once
// The system's rounding: halves go to the even neighbour, decided on the
// exact binary value of the double (1.005 is below 1.005 and rounds down).

#include <cstdint>

namespace plat {

// Round to the nearest integer, halves to even. Throws EOverflow when the
// result does not fit an Int64 (or the value is NaN or infinite).
int64_t Round(double value);

// Rounds to 10^-digits (digits > 0: decimals; digits < 0: tens, hundreds...),
// halves to even on the exact binary value.
double RoundTo(double value, int digits);

// Rounds to 10^-digits with halves away from zero, on the exact binary value.
double RoundHalfAwayFromZero(double value, int digits);

// Truncate toward zero into an Int64; throws EOverflow when out of range.
int64_t Trunc(double value);

}  // namespace plat
