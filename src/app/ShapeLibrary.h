#pragma once
// The shape library of the drawings tab: 68 named shapes, drawn from path
// strings, as circles and ellipses in fixed rectangles, or as arcs around the
// press point; and the number rewriting that makes their inner and outer
// outlines.

#include <cstdint>

#include "platform/graphics/Geometry.h"
#include "platform/rtl/UString.h"

namespace app {

enum class TShapeKind { Path, Circle, Arc, Ellipse };

inline constexpr int kShapeCount = 68;

// The list entry's name; index 0..67.
plat::UStringView ShapeName(int index);
TShapeKind ShapeKindOf(int index);
// The path string of a path shape; empty for the others.
plat::UStringView ShapePath(int index);
// Whether the INN and OUT outline controls apply (not for circles and arcs).
bool ShapeHasOutlines(int index);
// Circles and ellipses: the rectangle in the 90 x 90 preview, and on the
// picture for a press at (x, y).
plat::TRectF ShapePreviewRect(int index);
plat::TRectF ShapePictureRect(int index, float x, float y);
// Arcs (16..29): start and sweep in degrees, clockwise from three o'clock,
// radius 40 around (40, 40) in the preview and around the press point.
struct TShapeArc {
  float StartAngle = 0, SweepAngle = 0;
};
TShapeArc ShapeArc(int index);

// Every number in a path text replaced by the whole number nearest to
// n + value (add) or n × value (multiply), halves to the even neighbour;
// letters, blanks and commas stay. Numbers may carry a sign, a fraction and
// an exponent. Throws plat::EOverflow when a result does not fit.
plat::UString TransformPathText(plat::UStringView text, bool multiply, double value);

}  // namespace app
