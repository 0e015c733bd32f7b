/*
 * Declares the stop types of DrawingML and cell gradients and the cell gradient hierarchy. A stop
 * pairs a position with a colour and orders by position, then colour. TExcelGradient holds the
 * ordered stops, and its two final subclasses add a rotation angle or four rectangle bounds, with
 * Clone copying the whole object through its copy constructor.
 */
#pragma once
// Gradient stops of DrawingML fills and the optional gradient of a cell fill.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/ExcelColor.h"

namespace dzv {

// Position 0..1 (core error 5 naming "Position" otherwise).
struct TDrawingGradientStop {
  double Position = 0;
  TDrawingColor Color;
  static TDrawingGradientStop Create(double position, const TDrawingColor& color);
  int32_t CompareTo(const TDrawingGradientStop& o) const;
  int32_t GetHashCode() const;
  friend bool operator==(const TDrawingGradientStop& a, const TDrawingGradientStop& b) { return a.CompareTo(b) == 0; }
};

// Orders gradient stops when a gradient is sorted.
struct TDrawingGradientStopComparer {
  // Strict less-than built on CompareTo, so it can order stops for std::sort or ordered
  // containers: position first, then colour.
  bool operator()(const TDrawingGradientStop& a, const TDrawingGradientStop& b) const { return a.CompareTo(b) < 0; }
};

// The numeric values seed the gradients' hashes.
enum class TGradientType : int32_t { Linear = 0, Rectangular = 1 };

struct TGradientStop {
  // Kept within 0..1 by Create and SetPosition, which raise core error 5 naming "Position".
  double Position = 0;
  TExcelColor Color;
  static TGradientStop Create(double position, const TExcelColor& color);
  void SetPosition(double position);
  int32_t CompareTo(const TGradientStop& o) const;
  int32_t GetHashCode() const;
  // Equality means CompareTo returns 0, so it rests on TExcelColor::Compare, not on the colour's
  // operator==, under which any two automatic colours are equal.
  friend bool operator==(const TGradientStop& a, const TGradientStop& b) { return a.CompareTo(b) == 0; }
};

class TExcelGradient : public TRefCountObject {
 public:
  // Returns a copy; edits to it reach the gradient only when passed back to SetStops.
  std::vector<TGradientStop> GetStops() const { return stops_; }
  void SetStops(const std::vector<TGradientStop>& stops) { stops_ = stops; }
  // A negative count empties the list; added stops take position 0 and a default, automatic
  // colour.
  void SetStopCount(int32_t count) { stops_.resize(count < 0 ? 0 : static_cast<size_t>(count)); }
  virtual TGradientType GradientType() const = 0;
  // Each subclass implements this with its copy constructor, so the copy carries the stops and the
  // geometry.
  virtual std::shared_ptr<TExcelGradient> Clone() const = 0;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 protected:
  bool SameStops(const TExcelGradient& o) const;
  std::vector<TGradientStop> stops_;
};

class TExcelLinearGradient final : public TExcelGradient {
 public:
  TExcelLinearGradient() = default;
  TExcelLinearGradient(std::vector<TGradientStop> stops, double rotationAngle);
  static std::shared_ptr<TExcelLinearGradient> CreateIntf(double rotationAngle);

  // Not range-checked, unlike the rectangle bounds; Equals compares it exactly.
  double RotationAngle = 0;
  TGradientType GradientType() const override { return TGradientType::Linear; }
  std::shared_ptr<TExcelGradient> Clone() const override { return std::make_shared<TExcelLinearGradient>(*this); }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

// Top, Left, Bottom, Right each 0..1 (core error 5 naming the bound).
class TExcelRectangularGradient final : public TExcelGradient {
 public:
  TExcelRectangularGradient() = default;
  TExcelRectangularGradient(std::vector<TGradientStop> stops, double top, double left, double bottom, double right);
  static std::shared_ptr<TExcelRectangularGradient> CreateIntf(double top, double left, double bottom, double right);

  double Top() const { return top_; }
  double Left() const { return left_; }
  double Bottom() const { return bottom_; }
  double Right() const { return right_; }
  void SetTop(double v);
  void SetLeft(double v);
  void SetBottom(double v);
  void SetRight(double v);
  TGradientType GradientType() const override { return TGradientType::Rectangular; }
  std::shared_ptr<TExcelGradient> Clone() const override { return std::make_shared<TExcelRectangularGradient>(*this); }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  // Written only through the setters, which keep each bound in 0..1.
  double top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
};

}  // namespace dzv
