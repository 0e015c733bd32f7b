#pragma once
// What several drawing record sources share: property ids of the shape
// options, record ids and the writing of a 32-bit field.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// Shape option property ids.
inline constexpr int32_t kPictureTransparent = 0x0107;
inline constexpr int32_t kHyperlink = 0x0382;

// The shape type of a form control.
inline constexpr int32_t kControlShapeType = 201;

inline constexpr int32_t kContinueId = 0x003C;

// Appends v little-endian.
inline void Put32(plat::TBytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace dzv
