#pragma once
// A colour in CIE L*a*b* (D65) beside the RGB bytes it was made from: the
// palette keeps one per entry and the nearest-colour search measures in it.

#include <cstdint>

#include "engine/core/UIColor.h"

namespace dzv {

struct TLabColor {
  double L = 0, A = 0, B = 0;
  uint8_t RByte = 0, GByte = 0, BByte = 0;  // the colour it was made from

  void Clear() { *this = TLabColor(); }
  // Alpha is ignored.
  static TLabColor FromColor(TUIColor color);
  static TLabColor FromColorWrapper(TUIColor color) { return FromColor(color); }
  // Weighted squared distance from target to entry: an a* or b* term whose
  // two values do not share a sign counts 100000 times.
  static double DistanceTo(const TLabColor& target, const TLabColor& entry);
};

}  // namespace dzv
