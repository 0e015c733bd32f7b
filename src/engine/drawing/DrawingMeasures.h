#pragma once
// DrawingML measures: a length in EMU and a rectangle in fractions of a
// reference box.

#include <cstdint>

#include "engine/core/DudoZovTypes.h"

namespace dzv {

// Units of TDrawingCoordinate::Create; the suffix is the one DrawingML's
// universal measures use.
enum class TDrawingUnit : int32_t { Emu = 0, Cm = 1, Mm = 2, Inch = 3, Point = 4, Pica = 5, Pi = 6 };

class TDrawingCoordinate {
 public:
  TDrawingCoordinate() = default;

  // value x the unit's factor, halves to even; core error 0 for an unknown unit.
  static TDrawingCoordinate Create(int32_t unit, double value);
  static TDrawingCoordinate Create(TDrawingUnit unit, double value) { return Create(static_cast<int32_t>(unit), value); }
  static TDrawingCoordinate FromEmu(int64_t emu);
  static TDrawingCoordinate FromCm(double v) { return Create(TDrawingUnit::Cm, v); }
  static TDrawingCoordinate FromMm(double v) { return Create(TDrawingUnit::Mm, v); }
  static TDrawingCoordinate FromInches(double v) { return Create(TDrawingUnit::Inch, v); }
  static TDrawingCoordinate FromPoints(double v) { return Create(TDrawingUnit::Point, v); }
  static TDrawingCoordinate FromPicas(double v) { return Create(TDrawingUnit::Pica, v); }
  static TDrawingCoordinate FromPi(double v) { return Create(TDrawingUnit::Pi, v); }
  // 96 pixels to the inch.
  static TDrawingCoordinate FromPixels(double pixels) { return FromPoints(pixels / (4.0 / 3.0)); }
  // "cm", "mm", "in", "pt", "pc", "pi"; empty for EMU.
  static const char16_t* UnitSuffix(TDrawingUnit unit);

  int64_t GetEmu() const { return emu_; }
  double ToPoints() const { return static_cast<double>(emu_) / 12700.0; }
  double ToPixels() const { return ToPoints() * 4.0 / 3.0; }

  bool Equals(const TDrawingCoordinate& o) const { return emu_ == o.emu_; }
  friend bool operator==(const TDrawingCoordinate& a, const TDrawingCoordinate& b) { return a.Equals(b); }
  int32_t CompareTo(const TDrawingCoordinate& o) const;
  int32_t GetHashCode() const;

 private:
  int64_t emu_ = 0;
};

struct TDrawingRelativeRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;

  static TDrawingRelativeRect Create(double left, double top, double right, double bottom) {
    return TDrawingRelativeRect{left, top, right, bottom};
  }
  static TDrawingRelativeRect Empty() { return {}; }
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }

  // Exact: all four values identical.
  bool Equals(const TDrawingRelativeRect& o) const {
    return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
  }
  friend bool operator==(const TDrawingRelativeRect& a, const TDrawingRelativeRect& b) { return a.Equals(b); }
  int32_t CompareTo(const TDrawingRelativeRect& o) const;
  int32_t GetHashCode() const;
};

using TOptionalRelativeRect = Nullable<TDrawingRelativeRect>;

// Absent before present, then the rectangles' order.
int32_t CompareOptionalRect(const TOptionalRelativeRect& a, const TOptionalRelativeRect& b);
// An absent rectangle hashes as the all-zero one.
int32_t HashOptionalRect(const TOptionalRelativeRect& r);
// The value and true, or an all-zero rectangle and false.
bool TryGetValue(const TOptionalRelativeRect& r, TDrawingRelativeRect& value);

}  // namespace dzv
