/*
 * Applies DrawingML colour transforms and orders single transforms and lists of them. Apply
 * decodes the colour both into linear-light channels and into HSL. Each transform changes one of
 * those forms, or the alpha, or the raw bytes for gamma. The result is re-encoded from the form
 * that changed, and the input alpha is kept unless alpha itself was changed. In a list, each
 * transform works on the result of the one before it.
 */
#include "engine/core/ColorTransform.h"

#include <cmath>

#include "engine/core/DzvMath.h"
#include "engine/core/ColorSpaces.h"

namespace dzv {
namespace {

using T = TColorTransformType;

// Callers round first. NaN and negative values give 0, and values above 255 give 255.
uint8_t ClampByte(double v) {
  if (!(v >= 0)) return 0;
  return v > 255 ? 255 : static_cast<uint8_t>(v);
}

}  // namespace

TUIColor TColorTransform::Apply(TUIColor c) const {
  const double v = Value;
  const uint8_t alpha = c.GetA();
  TScRGBColor lin = TScRGBColor::FromColor(c);
  double h = 0, s = 0, l = 0;
  RgbToHsl(c.GetR(), c.GetG(), c.GetB(), h, s, l);
  // Records which form a case changed, so that the second switch re-encodes from that form only.
  enum { Linear, Hsl, Alpha, Bytes, None } rebuild = None;
  uint8_t newAlpha = alpha;
  auto each = [&](auto f) {
    lin.R = f(lin.R);
    lin.G = f(lin.G);
    lin.B = f(lin.B);
    rebuild = Linear;
  };
  switch (ColorTransformType) {
    // Tint blends each linear channel towards 1, so with v 0.25 a channel of 0.2 becomes 0.8.
    // Shade scales towards 0.
    case T::Tint: each([v](double x) { return x * v + 1 - v; }); break;
    case T::Shade: each([v](double x) { return x * v; }); break;
    case T::Inv: each([](double x) { return 1 - x; }); break;
    // A hue above 360 is wrapped later by THSLColor::Create, so 300 + 180 becomes 120.
    case T::Comp: h += 180, rebuild = Hsl; break;
    case T::Gray: s = 0, rebuild = Hsl; break;
    case T::Alpha: newAlpha = ClampByte(MathRound(v * 255)), rebuild = Alpha; break;
    // The offset is a fraction of full alpha: 255 with v -0.25 gives 191.25, which rounds to 191.
    case T::AlphaOff: newAlpha = ClampByte(MathRound((alpha / 255.0 + v) * 255)), rebuild = Alpha; break;
    case T::AlphaMod: newAlpha = ClampByte(MathRound(alpha * v)), rebuild = Alpha; break;
    case T::Hue: h = v, rebuild = Hsl; break;
    // Unlike Comp and HueMod, the offset is clamped rather than wrapped, and Create then turns 360
    // into 0.
    case T::HueOff:
      h += v;
      if (h < 0) h = 0;
      if (h >= 360) h = 360;
      rebuild = Hsl;
      break;
    case T::HueMod: h *= v, rebuild = Hsl; break;
    case T::Sat: s = v, rebuild = Hsl; break;
    case T::SatOff: s += v, rebuild = Hsl; break;
    case T::SatMod: s *= v, rebuild = Hsl; break;
    case T::Lum: l = v, rebuild = Hsl; break;
    case T::LumOff: l += v, rebuild = Hsl; break;
    case T::LumMod: l *= v, rebuild = Hsl; break;
    case T::Red: lin.R = v, rebuild = Linear; break;
    case T::RedOff: lin.R += v, rebuild = Linear; break;
    case T::RedMod: lin.R *= v, rebuild = Linear; break;
    case T::Green: lin.G = v, rebuild = Linear; break;
    case T::GreenOff: lin.G += v, rebuild = Linear; break;
    case T::GreenMod: lin.G *= v, rebuild = Linear; break;
    case T::Blue: lin.B = v, rebuild = Linear; break;
    case T::BlueOff: lin.B += v, rebuild = Linear; break;
    case T::BlueMod: lin.B *= v, rebuild = Linear; break;
    case T::Gamma:
    case T::InvGamma: rebuild = Bytes; break;
  }
  switch (rebuild) {
    case Linear: {
      const TScRGBColor clamped{ClampUnit(lin.R), ClampUnit(lin.G), ClampUnit(lin.B)};
      return TUIColor::WithAlpha(alpha, clamped.ToColor());
    }
    case Hsl: return TUIColor::WithAlpha(alpha, THSLColor::Create(h, s, l).ToColor());
    case Alpha: return TUIColor::WithAlpha(newAlpha, c);
    // Gamma treats each byte as linear and encodes it, so 128 becomes about 188. InvGamma decodes
    // instead, which darkens.
    case Bytes: {
      auto map = [this](uint8_t x) {
        return ColorTransformType == T::Gamma ? LinearUnitToByte(LinearToSrgb(x / 255.0))
                                              : LinearUnitToByte(SrgbToLinear(x / 255.0));
      };
      return TUIColor::FromArgbComponents(alpha, map(c.GetR()), map(c.GetG()), map(c.GetB()));
    }
    // Reached only for a value outside the listed enumerators, in which case the colour comes back
    // unchanged.
    case None: break;
  }
  return c;
}

int32_t TColorTransform::CompareTo(const TColorTransform& o) const {
  if (ColorTransformType != o.ColorTransformType) return ColorTransformType < o.ColorTransformType ? -1 : 1;
  return CompareDouble(Value, o.Value);
}

// Order matters, and an empty list returns c.
TUIColor ApplyColorTransforms(const TColorTransformList& transforms, TUIColor c) {
  for (const TColorTransform& t : transforms) c = t.Apply(c);
  return c;
}

int32_t CompareColorTransforms(const TColorTransformList& a, const TColorTransformList& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i)
    if (int32_t r = a[i].CompareTo(b[i])) return r;
  return 0;
}

}  // namespace dzv
