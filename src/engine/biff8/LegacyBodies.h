#pragma once
// Small builders of BIFF8 record bodies for the loaders of the older and
// handheld workbook forms.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// A body of size zero bytes with words put at offsets.
class TBodyBuilder {
 public:
  explicit TBodyBuilder(size_t size) : bytes_(size, 0) {}
  TBodyBuilder& Byte(size_t pos, uint32_t value);
  TBodyBuilder& Word(size_t pos, uint32_t value);
  TBodyBuilder& DWord(size_t pos, uint32_t value);
  // Bytes [from, from + count) of source at pos; what source lacks stays 0.
  TBodyBuilder& Copy(size_t pos, const plat::TBytes& source, size_t from, size_t count);
  TBodyBuilder& Append(const plat::TBytes& more);
  plat::TBytes Take() { return std::move(bytes_); }

 private:
  plat::TBytes bytes_;
};

// A BIFF8 string: a count of lengthSize bytes (1 or 2), the option byte, then
// 8-bit characters when every character fits, else UTF-16.
plat::TBytes Biff8StringBytes(plat::UStringView text, int32_t lengthSize);

// The little-endian word at pos; 0 for bytes past the end.
uint32_t WordAt(const plat::TBytes& body, size_t pos);
uint32_t ByteAt(const plat::TBytes& body, size_t pos);

}  // namespace dzv
