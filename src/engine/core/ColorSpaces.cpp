/*
 * Converts between 8-bit RGB, HSL and linear-light scRGB, and applies the spreadsheet tint rule to
 * HSL luminance. Inputs are clamped before the sRGB transfer curves, and bytes come from rounding
 * a clamped unit value. THSLColor holds both its HSL numbers and its bytes, set together by Create
 * or FromColor. Tinting goes RGB to HSL, moves the luminance, then goes back to RGB.
 */
#include "engine/core/ColorSpaces.h"

#include <cmath>

#include "engine/core/DzvMath.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {
// Lexicographic: the first pair that differs decides, so colours order by hue, then saturation,
// then luminance (or R, G, B).
double Compare3(double a1, double a2, double b1, double b2, double c1, double c2) {
  if (int32_t r = CompareDouble(a1, a2)) return r;
  if (int32_t r = CompareDouble(b1, b2)) return r;
  return CompareDouble(c1, c2);
}
}  // namespace

uint8_t UnitToByte(double x) {
  if (!(x <= 1)) x = 1;
  if (x < 0) x = 0;
  return static_cast<uint8_t>(MathRound(x * 255));
}

uint8_t LinearUnitToByte(double x) {
  if (!(x >= 0)) x = 0;
  if (x > 1) x = 1;
  return static_cast<uint8_t>(MathRound(x * 255));
}

double ClampUnit(double x) {
  if (std::isnan(x)) return 0;
  return x < 0 ? 0 : (x > 1 ? 1 : x);
}

double ClampSignedUnit(double x) {
  if (std::isnan(x)) return -1;
  return x < -1 ? -1 : (x > 1 ? 1 : x);
}

// Example: 0.5 is above the 0.04045 cutoff, so it takes the power branch, ((0.5 + 0.055) /
// 1.055)^2.4 ≈ 0.214.
double SrgbToLinear(double x) {
  x = ClampUnit(x);
  return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double x) {
  x = ClampUnit(x);
  return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

// Negative hues are lifted by whole turns first, because fmod keeps the sign of its first
// argument; -30 becomes 330 and 720 becomes 0.
double NormalizeHue(double hue) {
  if (!std::isfinite(hue)) return 0;
  while (hue < 0) hue += 360;
  return std::fmod(hue, 360);
}

void RgbToHsl(uint8_t r, uint8_t g, uint8_t b, double& hue, double& saturation, double& luminance) {
  const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
  const double mx = std::fmax(R, std::fmax(G, B)), mn = std::fmin(R, std::fmin(G, B));
  luminance = (mx + mn) / 2;
  const double d = mx - mn;
  // Grey (max equals min) gets hue and saturation 0, which also avoids dividing by d below.
  if (!(d > 1e-323)) {
    hue = saturation = 0;
    return;
  }
  saturation = luminance < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  // Hue follows the largest channel, and the red branch needs the +360 and fmod to stay in 0..360:
  // (255,0,255) gives (0 - 1) · 60 + 360 = 300.
  if (mx == R)
    hue = std::fmod((G - B) * 60 / d + 360, 360);
  else if (mx == G)
    hue = (B - R) * 60 / d + 120;
  else
    hue = (R - G) * 60 / d + 240;
}

void THSLColor::ToRgbBytes(double hue, double saturation, double luminance, uint8_t& r, uint8_t& g, uint8_t& b) {
  const double S = saturation, L = luminance;
  const double q = L < 0.5 ? L * (1 + S) : L + S - L * S;
  const double p = 2 * L - q;
  const double h = hue / 360;
  // Each channel's t is the hue shifted by a third of a turn, and one wrap is enough for hues in
  // 0..360. With L 0.5 and S 1, q is 1 and p is 0, so hue 0 gives red q, green p and blue p, which
  // is 255, 0, 0.
  auto component = [p, q](double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  r = UnitToByte(component(h + 1.0 / 3));
  g = UnitToByte(component(h));
  b = UnitToByte(component(h - 1.0 / 3));
}

THSLColor THSLColor::Create(double hue, double saturation, double luminance) {
  THSLColor c;
  c.Hue = NormalizeHue(hue);
  c.Saturation = ClampUnit(saturation);
  c.Luminance = ClampUnit(luminance);
  ToRgbBytes(c.Hue, c.Saturation, c.Luminance, c.R, c.G, c.B);
  return c;
}

THSLColor THSLColor::FromColor(TUIColor col) {
  THSLColor c;
  c.R = col.GetR();
  c.G = col.GetG();
  c.B = col.GetB();
  RgbToHsl(c.R, c.G, c.B, c.Hue, c.Saturation, c.Luminance);
  return c;
}

// Compares only the HSL numbers, not the bytes; GetHashCode hashes the same three values.
int32_t THSLColor::CompareTo(const THSLColor& o) const {
  return static_cast<int32_t>(Compare3(Hue, o.Hue, Saturation, o.Saturation, Luminance, o.Luminance));
}

int32_t THSLColor::GetHashCode() const { return HashVarRecArray({Hue, Saturation, Luminance}); }

TScRGBColor TScRGBColor::FromColor(TUIColor c) {
  return TScRGBColor{SrgbToLinear(c.GetR() / 255.0), SrgbToLinear(c.GetG() / 255.0), SrgbToLinear(c.GetB() / 255.0)};
}

TUIColor TScRGBColor::ToColor() const {
  return TUIColor::FromRgb(LinearUnitToByte(LinearToSrgb(R)), LinearUnitToByte(LinearToSrgb(G)),
                           LinearUnitToByte(LinearToSrgb(B)));
}

int32_t TScRGBColor::CompareTo(const TScRGBColor& o) const {
  return static_cast<int32_t>(Compare3(R, o.R, G, o.G, B, o.B));
}

int32_t TScRGBColor::GetHashCode() const { return HashVarRecArray({R, G, B}); }

// Example: L 0.6 with tint -0.25 gives 0.45; with tint 0.5 it gives 0.6 + 0.5 · 0.4 = 0.8.
double ApplyTintToLuminance(double luminance, double tint) {
  const double L = ClampUnit(luminance), t = ClampSignedUnit(tint);
  return t < 0 ? L * (1 + t) : L + t * (1 - L);
}

// Inverse of the rule above: 0.6 to 0.45 gives -0.25 and 0.6 to 0.8 gives 0.5. The near-zero tests
// return 0 instead of dividing by zero.
double TintBetweenLuminances(double p1, double p2) {
  p1 = ClampUnit(p1);
  p2 = ClampUnit(p2);
  if (p1 == p2) return 0;
  if (p1 >= p2) return std::fabs(p1) < 1e-323 ? 0 : p2 / p1 - 1;
  return std::fabs(1 - p1) < 1e-323 ? 0 : (p2 - p1) / (1 - p1);
}

TUIColor ApplyTintToColor(TUIColor c, double tint) {
  if (tint == 0) return c;
  double h = 0, s = 0, l = 0;
  RgbToHsl(c.GetR(), c.GetG(), c.GetB(), h, s, l);
  uint8_t r = 0, g = 0, b = 0;
  THSLColor::ToRgbBytes(h, s, ApplyTintToLuminance(l, tint), r, g, b);
  return TUIColor::FromRgb(r, g, b);
}

// Hue only enters sin and cos, so 350 against 10 gives the same result as 20 apart. The 0.1 power
// lifts low saturations towards 1, and the result is a weighted squared distance.
double HueSaturationDistance(double h1, double s1, double h2, double s2) {
  const double d = std::fabs(h1 - h2) * M_PI / 180;
  const double a = std::pow(s1, 0.1), b = std::pow(s2, 0.1);
  const double x = b * std::sin(d), y = a - b * std::cos(d);
  return 100 * x * x + 32 * y * y;
}

}  // namespace dzv
