#pragma once
// Base64 (RFC 4648, standard alphabet, "=" padding, no line breaks).
#include <span>
#include <string>

#include "platform/rtl/UString.h"

namespace plat {

std::string EncodeBase64(std::span<const uint8_t> bytes);

}  // namespace plat
