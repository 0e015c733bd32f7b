#pragma once
// Colour-space arithmetic: HSL, scRGB (linear light), sRGB gamma and the
// spreadsheet tint rule.

#include <cstdint>

#include "engine/core/UIColor.h"

namespace dzv {

// Clamp to 0..1 and round x * 255, halves to even (NaN gives 255).
uint8_t UnitToByte(double x);
// The same with NaN giving 0.
uint8_t LinearUnitToByte(double x);
double ClampUnit(double x);        // NaN gives 0
double ClampSignedUnit(double x);  // NaN gives -1
double SrgbToLinear(double x);
double LinearToSrgb(double x);
double NormalizeHue(double hue);

struct THSLColor {
  double Hue = 0;
  double Saturation = 0;
  double Luminance = 0;
  uint8_t R = 0, G = 0, B = 0;

  // Hue normalised to 0..360, saturation and luminance clamped.
  static THSLColor Create(double hue, double saturation, double luminance);
  // Keeps the colour's own bytes.
  static THSLColor FromColor(TUIColor c);
  TUIColor ToColor() const { return TUIColor::FromRgb(R, G, B); }
  static void ToRgbBytes(double hue, double saturation, double luminance, uint8_t& r, uint8_t& g, uint8_t& b);

  int32_t CompareTo(const THSLColor& o) const;
  int32_t GetHashCode() const;
  friend bool operator==(const THSLColor& a, const THSLColor& b) { return a.CompareTo(b) == 0; }
};

void RgbToHsl(uint8_t r, uint8_t g, uint8_t b, double& hue, double& saturation, double& luminance);

struct TScRGBColor {
  double R = 0, G = 0, B = 0;
  static TScRGBColor Create(double r, double g, double b) { return TScRGBColor{r, g, b}; }
  static TScRGBColor FromColor(TUIColor c);
  TUIColor ToColor() const;
  int32_t CompareTo(const TScRGBColor& o) const;
  int32_t GetHashCode() const;
  friend bool operator==(const TScRGBColor& a, const TScRGBColor& b) { return a.CompareTo(b) == 0; }
};

// Spreadsheet tint: negative darkens towards black, positive lightens towards white.
double ApplyTintToLuminance(double luminance, double tint);
// The tint that turns luminance p1 into p2.
double TintBetweenLuminances(double p1, double p2);
// The tinted colour (opaque), or c unchanged when the tint is 0.
TUIColor ApplyTintToColor(TUIColor c, double tint);
double HueSaturationDistance(double h1, double s1, double h2, double s2);

}  // namespace dzv
