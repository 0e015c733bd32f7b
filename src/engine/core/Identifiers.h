#pragma once
// GUIDs in their three textual forms, and base64.

#include <cstdint>
#include <span>

#include "platform/rtl/UString.h"

namespace dzv {

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
};

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case.
plat::UString GuidToString(const TGUID& guid);
// The same in braces.
plat::UString GuidToBracedString(const TGUID& guid);
// 32 upper-case digits, no dashes.
plat::UString GuidToHex32(const TGUID& guid);
bool GuidEquals(const TGUID& a, const TGUID& b);

// Standard alphabet, "=" padding, CR LF after every 76 characters (also after
// the last line when it is full).
void Base64Write(plat::UString& out, std::span<const uint8_t> bytes);
plat::UString BytesToBase64(std::span<const uint8_t> bytes);

}  // namespace dzv
