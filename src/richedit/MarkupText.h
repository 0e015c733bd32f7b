#pragma once
// Small text helpers of the RTF and HTML readers and writers.

#include <cstdint>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/UString.h"

namespace richedit {

// A whole number as decimal digits.
inline plat::UString Num(int64_t v) { return plat::IntToStr(v); }

// A color as "#RRGGBB".
inline plat::UString Hex6(plat::TAlphaColor c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  plat::UString s = u"#";
  for (int shift = 20; shift >= 0; shift -= 4) s += static_cast<char16_t>(kDigits[(c >> shift) & 15]);
  return s;
}

inline bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace richedit
