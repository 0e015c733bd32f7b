#pragma once
// RK numbers: the 32-bit form BIFF8 cells use for numbers that fit it. Bit 0
// divides the decoded number by 100; bit 1 marks a signed 30-bit integer in
// bits 2-31, else bits 2-31 are the top 30 bits of an IEEE double whose
// other bits are 0.

#include <cstdint>

namespace dzv {

double RKToNumber(uint32_t rk);
// The RK form of a number, the plain form before the x 100 one and the IEEE
// form before the integer one. A x 100 form is taken only when it decodes to
// the same double. Infinite, NaN and numbers above 1e300 in size have none;
// -0 is stored as 0.
bool TryNumberToRK(double number, uint32_t& rk);
inline bool IsRKNumber(double number) {
  uint32_t rk;
  return TryNumberToRK(number, rk);
}

}  // namespace dzv
