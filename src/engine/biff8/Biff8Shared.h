#pragma once
// What several record sources of the .xls engine share: record ids, message
// numbers and sizes, and the writing of a 16-bit field.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

inline constexpr int32_t kEofId = 0x000A;
inline constexpr int32_t kObjId = 0x005D;

inline constexpr int32_t kSectionNotLoadedMessage = 29;
inline constexpr int32_t kFilePassMessage = 54;

// The height of a row without a height of its own, in twips.
inline constexpr int32_t kDefaultRowHeight = 255;

// Appends the low 16 bits of value, little-endian.
inline void PutU16(plat::TBytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace dzv
