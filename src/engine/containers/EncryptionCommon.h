#pragma once
// What the encryption and decryption sources of the containers share: their
// message numbers and the little-endian writing of a 32-bit field.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

inline constexpr int32_t kMsgInvalidPassword = 52;
inline constexpr int32_t kMsgUnsupportedEncryption = 54;

inline void AppendUInt32(plat::TBytes& bytes, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

}  // namespace dzv
