#pragma once
// Sector-sized reads and writes of the compound file code.

#include <cstdint>
#include <span>

#include "platform/rtl/Stream.h"

namespace dzv {

// Reads exactly the span at a position. Missing bytes raise EReadError with
// core message 101 ("End of stream reached with {0} bytes left to read").
void Ole2ReadAt(plat::TStream& stream, int64_t position, std::span<uint8_t> buffer);
// Writes all bytes at the stream's position.
void Ole2Write(plat::TStream& stream, std::span<const uint8_t> bytes);
void Ole2WriteFill(plat::TStream& stream, uint8_t value, int64_t count);

}  // namespace dzv
