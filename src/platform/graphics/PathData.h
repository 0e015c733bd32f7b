#pragma once
// A path given as text in the usual path-data syntax: the commands M, L, H,
// V, C, Q and Z (upper case absolute, lower case relative to the current
// point), numbers separated by blanks or commas, a command letter repeated
// implicitly for further coordinate groups (after M/m they are lines). A
// relative "m" at the start is taken from (0, 0), so it is absolute too.
// Canvas.h strokes and fills it.

#include <cstdint>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat {

// Path text that cannot be read; the message names the position.
DVX_DECLARE_EXCEPTION(EPathDataError, Exception);

enum class TPathPointKind : uint8_t { MoveTo, LineTo, CurveTo, Close };

// One element; CurveTo holds a cubic curve as three points (two controls and
// the end), the others one point (Close: the start of its figure).
struct TPathPoint {
  TPathPointKind Kind = TPathPointKind::MoveTo;
  TPointF Point;
};

class TPathData {
 public:
  TPathData() = default;

  // The path as text: "M20,50 L60,50 C1,2 3,4 5,6 Z". Numbers are written
  // as short as they read back exactly.
  UString Data() const;
  // Replaces the path by the one `text` describes; throws EPathDataError and
  // leaves the path as it was when the text is not valid.
  void SetData(UStringView text);

  void Clear() { points_.clear(); }
  bool IsEmpty() const { return points_.empty(); }
  const std::vector<TPathPoint>& Points() const { return points_; }

  void MoveTo(const TPointF& p);
  void LineTo(const TPointF& p);
  void CurveTo(const TPointF& c1, const TPointF& c2, const TPointF& end);
  void ClosePath();

  void Translate(float dx, float dy);
  void Scale(float sx, float sy);
  // The smallest rectangle holding every point (control points included).
  TRectF GetBounds() const;

 private:
  std::vector<TPathPoint> points_;
};

}  // namespace plat
