#pragma once
// The contrast of two colours as readability guidelines count it: the
// relative luminance of each sRGB colour, then (lighter + 0.05) / (darker +
// 0.05), from 1 (the same) to 21 (black on white). Colours are 0xAARRGGBB;
// alpha is not looked at.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plat {

inline double RelativeLuminance(uint32_t argb) {
  auto channel = [](uint32_t v) {
    const double s = static_cast<double>(v & 0xFFu) / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

inline double ContrastRatio(uint32_t a, uint32_t b) {
  const double x = RelativeLuminance(a), y = RelativeLuminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace plat
