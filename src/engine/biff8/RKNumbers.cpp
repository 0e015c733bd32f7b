#include "engine/biff8/RKNumbers.h"

#include <bit>
#include <cmath>

namespace dzv {

double RKToNumber(uint32_t rk) {
  double d;
  if (rk & 2) {
    d = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    d = std::bit_cast<double>(static_cast<uint64_t>(rk & ~uint32_t{3}) << 32);
  }
  return (rk & 1) ? d / 100 : d;
}

bool TryNumberToRK(double number, uint32_t& rk) {
  if (!std::isfinite(number) || std::fabs(number) > 1e300) return false;
  if (number == 0) number = 0;  // -0 becomes +0
  for (uint32_t i = 0; i < 2; ++i) {
    // The product is taken in extended precision and rounded once to double.
    const double y = static_cast<double>(static_cast<long double>(number) * (1 + 99 * i));
    if (!std::isfinite(y)) return false;
    const uint64_t bits = std::bit_cast<uint64_t>(y);
    uint32_t candidate;
    if ((bits & 0x3FFFFFFFFull) == 0) {
      candidate = static_cast<uint32_t>(bits >> 32) + i;
    } else if (y == std::trunc(y) && y >= -536870912.0 && y <= 536870911.0) {
      candidate = static_cast<uint32_t>(static_cast<int32_t>(y) * 4 + 2) + i;
    } else {
      continue;
    }
    // A product that only rounds to a whole number would come back a unit
    // in the last place off.
    if (i == 1 && RKToNumber(candidate) != number) continue;
    rk = candidate;
    return true;
  }
  return false;
}

}  // namespace dzv
