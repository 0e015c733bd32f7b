#pragma once
// Picture filter effects, found by name (in any letter case) through
// TFilterManager. Each filter declares its parameters in a TFilterRec (name,
// description, default, minimum, maximum); a value set is clamped into the
// declared range. The picture goes in as "Input" and comes out as "Output"
// (both names in any case); alpha is kept, the colour channels c (0..1) are
// computed as follows, and written back as round(c × 255):
//
//   Contrast      Brightness b (-1..1, 0), Contrast k (0..2, 1.5):
//                 c' = clamp((c - 0.5) × k + 0.5 + b)
//   HueAdjust     Hue h (-1..1, 0): the colour turned about the grey axis by
//                 h × 180 degrees, with the luminance-keeping hue rotation
//                 matrix (weights 0.213, 0.715, 0.072)
//   Invert        c' = 1 - c (no parameter)
//   EmBoss        Amount a (0..1, 0.5), Width w (1..10, 3): with L the
//                 luminance 0.299 R + 0.587 G + 0.114 B and n = round(w),
//                 grey = clamp(0.5 + 2 a × (L(x - n, y - n) - L(x + n, y + n))),
//                 coordinates held inside the picture
//   PaperSketch   brushSize s (0.6..10, 3): B the box mean of L over radius
//                 r = max(1, round(s)); grey = clamp(1 + 4 × (L - B)), so
//                 lines show where the picture is darker than around it
//   PencilStroke  brushSize s (1..19, 5): I the box mean of 1 - L over radius
//                 r = max(1, round(s)); grey = min(1, L / max(1/255, 1 - I))
//                 (a colour dodge of the picture by its blurred negative)
//   Toon          Levels n (3..15, 5): m = round(n); c' = round(c × (m - 1)) /
//                 (m - 1), so each channel takes at most m values
//
// round() is to the nearest integer, halves up.

#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat {

// An unknown filter, parameter or value name.
DVX_DECLARE_EXCEPTION(EFilterException, Exception);

enum class TFilterValueType { Float, Bitmap };

struct TFilterValueRec {
  UString Name;
  UString Desc;
  TFilterValueType ValueType = TFilterValueType::Float;
  float Default = 0, Min = 0, Max = 0;
};

struct TFilterRec {
  UString Name;
  UString Desc;
  std::vector<TFilterValueRec> Values;  // parameters, in declared order
};

class TFilter {
 public:
  virtual ~TFilter() = default;

  const TFilterRec& FilterAttr() const { return rec_; }
  // Sets a parameter (clamped into its range); throws for an unknown name.
  void SetFilterValuesAsFloat(UStringView name, float value);
  float FilterValuesAsFloat(UStringView name) const;
  // "Input": the picture to filter (copied).
  void SetFilterValuesAsBitmap(UStringView name, const TBitmap& bitmap);
  // "Output": the filtered input; an empty input gives an empty picture.
  TBitmap GetFilterValuesAsBitmap(UStringView name) const;

  // The whole run in one call.
  TBitmap Apply(const TBitmap& input) const;

 protected:
  explicit TFilter(TFilterRec rec);
  float Param(size_t index) const { return values_[index]; }
  // Writes the filtered `in` into `out` (same size, ARGB).
  virtual void Run(const TBitmap& in, TBitmap& out) const = 0;

 private:
  size_t IndexOf(UStringView name) const;

  TFilterRec rec_;
  std::vector<float> values_;
  TBitmap input_;
};

class TFilterManager {
 public:
  // A new filter of that name (any case), its parameters at their defaults;
  // throws EFilterException for an unknown name.
  static std::unique_ptr<TFilter> FilterByName(UStringView name);
  // The attribute record of the filter class of that name.
  static TFilterRec FilterAttr(UStringView name);
  // Every filter name, in a fixed order.
  static std::vector<UString> FilterNames();
};

}  // namespace plat
