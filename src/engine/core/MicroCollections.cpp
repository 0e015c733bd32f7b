/*
 * Holds the index, overflow and growth rules shared by the engine's lists and stacks.
 */
#include "engine/core/MicroCollections.h"

#include <limits>

namespace dzv {

void RaiseIndexOutOfBounds() { throw EArgumentOutOfRangeException(kIndexOutOfBounds); }

int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) throw plat::EOverflow("Integer overflow");
  return r;
}

int32_t GrowCapacity(int32_t current) {
  if (current == 0) return 4;
  // Example: 0, 4, 8 and so on to 512, then 1024, then 2024 and 3024.
  if (current < 1000) return current * 2;
  return CheckedAdd(current, 1000);
}

}  // namespace dzv
