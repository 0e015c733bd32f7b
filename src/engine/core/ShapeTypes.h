#pragma once
// Autoshape type names and the coordinate window handed to the graphics layer.

#include <cstdint>

#include "engine/core/UIRectangle.h"
#include "platform/rtl/UString.h"

namespace dzv {

inline constexpr double kDrawingCoordinateLimit = 4000000;

// "" for a number without a name.
plat::UString ShapeTypeName(int32_t number);

// Cut each coordinate to the window (NaN to the low edge); true when
// anything changed.
bool ClampPointCoordinates(double& x, double& y);
struct TUIPoint {
  double X = 0, Y = 0;
};
inline bool ClampPoint(TUIPoint& p) { return ClampPointCoordinates(p.X, p.Y); }
bool PointOutsideLimits(double x, double y);
// True (and the rectangle unchanged) when it lies wholly outside the
// window; otherwise it is cut to the window and the result is false.
bool ClampRectangle(TUIRectangle& r);
bool ClampOriginAndSize(double& x, double& y, double& width, double& height);

// 0: images use their own resolution.
double ImageDpiOverride();
void SetImageDpiOverride(double dpi);

}  // namespace dzv
