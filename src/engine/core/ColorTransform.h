#pragma once
// DrawingML colour transforms (tint, shade, lumMod ...), applied in list order.

#include <cstdint>
#include <vector>

#include "engine/core/UIColor.h"

namespace dzv {

enum class TColorTransformType : int32_t {
  Tint, Shade, Comp, Inv, Gray, Alpha, AlphaOff, AlphaMod, Hue, HueOff, HueMod, Sat, SatOff, SatMod,
  Lum, LumOff, LumMod, Red, RedOff, RedMod, Green, GreenOff, GreenMod, Blue, BlueOff, BlueMod, Gamma, InvGamma,
};

// Values are fractions (1.0 = 100 %), hue and hueOff degrees.
struct TColorTransform {
  TColorTransformType ColorTransformType = TColorTransformType::Tint;
  double Value = 0;

  static TColorTransform Create(TColorTransformType type, double value) { return TColorTransform{type, value}; }
  TUIColor Apply(TUIColor c) const;
  // Kind, then value.
  int32_t CompareTo(const TColorTransform& o) const;
  friend bool operator==(const TColorTransform& a, const TColorTransform& b) { return a.CompareTo(b) == 0; }
};

using TColorTransformList = std::vector<TColorTransform>;

TUIColor ApplyColorTransforms(const TColorTransformList& transforms, TUIColor c);
// An empty list first, then the shorter, then transform by transform.
int32_t CompareColorTransforms(const TColorTransformList& a, const TColorTransformList& b);

}  // namespace dzv
