/*
 * Advances a copy stamp's counter or generation, and raises an overflow exception rather than
 * wrapping past the largest value.
 */
#include "engine/containers/CopyStamp.h"

#include <limits>

#include "platform/rtl/Exception.h"

namespace dzv {

namespace {
[[noreturn]] void RaiseIntOverflow() { throw plat::EOverflow("Integer overflow"); }
}  // namespace

void TCopyStamp::Next() {
  if (Counter == std::numeric_limits<int64_t>::max()) RaiseIntOverflow();
  ++Counter;
}

void TCopyStamp::NextGeneration() {
  if (Generation == std::numeric_limits<int32_t>::max()) RaiseIntOverflow();
  ++Generation;
  // A new generation restarts its counter at zero.
  Counter = 0;
}

}  // namespace dzv
