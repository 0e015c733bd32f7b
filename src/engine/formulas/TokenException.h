#pragma once
// Raised by the reference adjusters for a token they cannot adjust; the
// caller turns it into a message of its own that names the token.

#include <cstdint>

#include "engine/core/DzvMessages.h"

namespace dzv {

class ETokenException : public EDudoZovException {
 public:
  explicit ETokenException(int32_t token) : EDudoZovException("Invalid formula token"), Token(token) {}
  int32_t Token;
};

}  // namespace dzv
