/*
 * Converts an sRGB colour to L*a*b*: each byte is linearised, mapped to XYZ with the sRGB matrix,
 * divided by the D65 white and passed through the CIE f function. Palette matches are scored by a
 * squared distance that penalises sign changes in a* and b*.
 */
#include "engine/core/LabColor.h"

#include <cmath>

#include "engine/core/ColorSpaces.h"

namespace dzv {
namespace {

// D65 reference white in XYZ, the divisors for x, y and z.
constexpr double kXn = 0.9505, kYn = 1.0, kZn = 1.089;

double LabF(double t) {
  // NaN takes the cube-root branch so it carries through. Black gives t=0, f=16/116, so L =
  // 116*16/116 - 16 = 0.
  if (t > 0.008856 || std::isnan(t)) return std::cbrt(t);
  return 7.787 * t + 16.0 / 116.0;
}

// A zero product also takes the penalty, so a neutral target with a*=0 is pushed away from every
// entry on that axis.
double Weight(double target, double entry) { return target * entry > 0 ? 1.0 : 100000.0; }

double Square(double x) { return x * x; }

}  // namespace

TLabColor TLabColor::FromColor(TUIColor color) {
  TLabColor lab;
  lab.RByte = color.GetR();
  lab.GByte = color.GetG();
  lab.BByte = color.GetB();
  const double r = SrgbToLinear(lab.RByte / 255.0);
  const double g = SrgbToLinear(lab.GByte / 255.0);
  const double b = SrgbToLinear(lab.BByte / 255.0);
  const double x = 0.412453 * r + 0.35758 * g + 0.180423 * b;
  const double y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
  const double z = 0.019334 * r + 0.119193 * g + 0.950227 * b;
  const double fy = LabF(y / kYn);
  lab.L = 116 * fy - 16;
  lab.A = 500 * (LabF(x / kXn) - fy);
  lab.B = 200 * (fy - LabF(z / kZn));
  return lab;
}

double TLabColor::DistanceTo(const TLabColor& target, const TLabColor& entry) {
  return Square(entry.L - target.L) + Weight(target.A, entry.A) * Square(entry.A - target.A) +
         Weight(target.B, entry.B) * Square(entry.B - target.B);
}

}  // namespace dzv
