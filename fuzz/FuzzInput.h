#pragma once
// What the fuzz targets share: the input as bytes or text, and a split of it
// into a few leading fields and the rest.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace fuzz {

inline plat::TBytes Bytes(const uint8_t* data, size_t size) {
  return size ? plat::TBytes(data, data + size) : plat::TBytes();
}

inline std::string_view Chars(const uint8_t* data, size_t size) {
  return size ? std::string_view(reinterpret_cast<const char*>(data), size) : std::string_view();
}

// Reads fixed-size fields off the front; what is missing reads as zero.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  T Take() {
    T value{};
    const size_t n = std::min(sizeof(T), size_);
    if (n) std::memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }
  plat::TBytes RestBytes() const { return Bytes(data_, size_); }
  // The remaining bytes as UTF-8 text.
  plat::UString RestUtf8() const { return plat::FromUtf8(Chars(data_, size_)); }
  // The remaining bytes, one character per byte.
  plat::UString RestLatin1() const { return plat::FromLatin1(Chars(data_, size_)); }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace fuzz
