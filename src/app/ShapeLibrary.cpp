/*
 * Holds the 68-entry shape table and answers every question about a shape by its list index: its
 * name, its kind, its path text, whether outlines apply, and the fixed rectangles or arc angles of
 * the round shapes. Kind, rectangles, outlines and arcs come from index ranges rather than from
 * the table, so they depend on the table's order: 15 and 28..30 are circles, 16..27 arcs, 35..37
 * ellipses, and every other index is a path. TransformPathText does not use the table; it rewrites
 * the numbers of any path text, such as one from ShapePath, by adding to or multiplying each
 * number.
 */
#include "app/ShapeLibrary.h"

#include <charconv>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace app {
namespace {

// One table row: the list name, and the path text for path shapes; round shapes carry nullptr,
// which ShapePath turns into an empty view.
struct TShapeEntry {
  const char16_t* Name;
  const char16_t* Path;  // path shapes only
};

// Order matters here: ShapeKindOf, ShapeHasOutlines, ShapePreviewRect, ShapePictureRect and
// ShapeArc pick shapes by index, so inserting or reordering entries changes which rows they treat
// as circles, arcs or ellipses; the bound kShapeCount rejects more than 68 initialisers.
const TShapeEntry kShapes[kShapeCount] = {
    {u"ARROW B", u"m 20, 50, L20, 50, 60, 50, 40, 80, 20, 50, M40, 50, L40, 50, 40, 10"},
    {u"ARROW L", u"m 10, 30, L10, 30, 40, 10, 40, 50, 10, 30, M40, 30, L40, 30, 80, 30"},
    {u"ARROW R", u"m 80, 30, L80, 30, 50, 10, 50, 50, 80, 30, M50, 30, L50, 30, 10, 30"},
    {u"ARROW T", u"m 40, 10, L40, 10, 60, 40, 20, 40, 40, 10, M40, 40, L40, 40, 40, 80"},
    {u"ARROW2 L AND B", u"m 50, 60, L50, 60, 70, 60, 60, 75, 50, 60, M60, 60, L60,60,60,10, M40, 50, L40, 50, 40, 10,M 10, 30, L10, 30, 40, 10, 40, 50, 10, 30,M 40, 30, L40, 30, 80, 30"},
    {u"ARROW2 L AND R", u"m 10, 30, L10, 30, 30, 20, 30, 40, 10, 30, M30, 30, L30, 30, 60, 30, M80,30,L80,30,60,20,60,40,80,30"},
    {u"ARROW2 L AND T", u"m 60, 10, L60, 10, 70, 30, 50, 30, 60, 10, M60, 30, L60, 30, 60, 70, M40, 50, L40, 50, 40, 30, M10, 50, L10, 50, 40, 30, 40, 70, 10, 50, M40, 50, L40, 50, 80, 50"},
    {u"ARROW2 R AND B", u"m 80, 30, L80, 30, 50, 10, 50, 50, 80, 30, M50, 30, L50, 30, 10, 30, M20, 60, L20, 60, 40, 60, 30, 75, 20, 60, M30,60, L30,60,30,10"},
    {u"ARROW2 R AND T", u"m 80, 50, L80, 50, 50, 30, 50, 70, 80, 50, M50, 50, L50, 50, 10, 50, M20, 10, L20, 10, 30, 30, 10, 30, 20, 10, M20, 30, L20, 30, 20, 70"},
    {u"ARROW2 T AND B", u"m 40, 10, L40, 10, 60, 30, 20, 30, 40, 10, M40, 30, L40, 30, 40, 55, M40,75, L40, 75, 60, 55, 20, 55, 40, 75"},
    {u"ARROW3 L AND B AND R", u"m 40, 60, L40, 60, 60, 60, 50, 75, 40, 60, M50,60, L50,60,50,10, M40, 50, L40, 50, 40, 10,M 10, 30, L10, 30, 40, 10, 40, 50, 10, 30, M40, 30, L40, 30, 60, 30, M80,30,L80,30,60,20,60,40,80,30"},
    {u"ARROW3 L AND T AND B", u"m 10, 30, L10, 30, 40, 10, 40, 50, 10, 30, M40, 30, L40, 30, 80, 30, M60, 10, L60, 10, 80, 30, 40, 30, 60, 10, M60, 30, L60, 30, 60, 60, M60,75, L60, 75, 80, 55, 40, 55, 60, 75"},
    {u"ARROW3 L AND T AND R", u"m 50, 10, L50, 10, 60, 30, 40, 30, 50, 10, M50, 30, L50, 30, 50, 70, M 10, 60, L10, 60, 40, 40, 40, 80, 10, 60, M40, 60, L40, 60, 60, 60, M80,60, L80,60,60,50,60,70,80,60"},
    {u"ARROW3 T AND R AND B", u"m 30, 10, L30, 10, 50, 30, 10, 30, 30, 10, M30, 40, L30, 30, 30, 55, M30,75, L30, 75, 50, 55, 10, 55, 30, 75, M 80, 40, L80, 40, 50, 20, 50, 60, 80, 40, M50, 40, L50, 40, 10, 40"},
    {u"ARROW4 L AND T AND R AND B", u"m 10, 40, L10, 40, 30, 30, 30, 50, 10, 40, M30, 40, L30, 40, 60, 40, M80, 40, L80, 40, 60, 30, 60, 50, 80, 40, M35, 60, L35, 60, 55, 60, 45, 75, 35, 60, M45, 60, L45,60,45,20,M 45,0, L45, 0, 55, 20, 35, 20, 45, 0"},
    {u"CIRCLE", nullptr},
    {u"CIRCLE 180 B", nullptr},
    {u"CIRCLE 180 L", nullptr},
    {u"CIRCLE 180 R", nullptr},
    {u"CIRCLE 180 T", nullptr},
    {u"CIRCLE 270 LB", nullptr},
    {u"CIRCLE 270 LT", nullptr},
    {u"CIRCLE 270 RB", nullptr},
    {u"CIRCLE 270 RT", nullptr},
    {u"CIRCLE 90 LB", nullptr},
    {u"CIRCLE 90 LT", nullptr},
    {u"CIRCLE 90 RB", nullptr},
    {u"CIRCLE 90 RT", nullptr},
    {u"CIRCLE LARGE", nullptr},
    {u"CIRCLE MEDIUM", nullptr},
    {u"CIRCLE SMALL", nullptr},
    {u"CROSS LARGE", u"m 40, 10, L40, 10, 60, 10, 60, 30, 80, 30, 80, 50, 60, 50, 60, 70, 40, 70, 40, 50,20,50,20,30,40,30,40,10"},
    {u"CROSS MEDIUM", u"m 40, 20, L40, 20, 50, 20, 50, 40, 70, 40, 70, 50, 50, 50, 50, 70, 40, 70, 40, 50,20,50,20,40,40,40,40,20"},
    {u"CROSS SMALL", u"m 40, 25, L40, 25, 45, 25, 45, 45, 65, 45, 65, 50, 45, 50, 45, 70, 40, 70, 40, 50,20,50,20,45,40,45,40,25"},
    {u"DIAMOND", u"m 40, 15, L40, 15, 60, 40, 40, 60, 20, 40, 40, 15"},
    {u"ELLIPSE LARGE", nullptr},
    {u"ELLIPSE MEDIUM", nullptr},
    {u"ELLIPSE SMALL", nullptr},
    {u"HEXAGON", u"m 30, 20, L30, 20, 50, 20, 70, 40, 50, 60, 30, 60, 10, 40, 30,20"},
    {u"OCTAGON", u"m 30, 20, L30, 20, 50, 20, 60, 30, 60, 50, 50, 60, 30, 60, 20,50,20,30, 30,20"},
    {u"PARALLELOGRAM B", u"m 20, 20, L20, 20, 60, 40, 60, 70, 20, 50, 20, 20"},
    {u"PARALLELOGRAM L", u"m 10, 20, L10, 20, 50, 20, 70, 40, 30, 40, 10, 20"},
    {u"PARALLELOGRAM R", u"m 30, 20, L30, 20, 70, 20, 50, 40, 10, 40, 30, 20"},
    {u"PARALLELOGRAM T", u"m 20, 40, L20, 40, 60, 20, 60, 50, 20, 70, 20, 40"},
    {u"PENTAGON", u"m 40, 20, L40, 20, 60, 40, 50, 60, 30, 60, 20,40, 40, 20"},
    {u"RECTANGLE", u"m 20, 20, L20, 20, 70, 20, 70, 60, 20, 60, 20, 20"},
    {u"RECTANGLE LARGE", u"m 10, 20, L10, 20, 80, 20, 80, 70, 10, 70, 10, 20"},
    {u"SQUARE", u"m 30, 30, L30, 30, 60, 30, 60, 60, 30, 60, 30, 30"},
    {u"SQUARE LARGE", u"m 10, 10, L10, 10, 70, 10, 70, 70, 10, 70, 10, 10"},
    {u"STAR4", u"m 40, 10, L40, 10, 50, 40, 70, 45, 50, 50, 40, 80, 30, 50, 10, 45, 30, 40, 40 ,10"},
    {u"STAR5", u"m 30, 5, L30, 5, 37, 21, 53, 21, 39, 32, 45, 49, 31, 39, 16, 48, 20, 32, 7, 21,26, 20, 30, 5"},
    {u"TRAPEZOID B", u"m 20, 20, L20, 20, 60, 20, 50, 40, 30, 40, 20, 20"},
    {u"TRAPEZOID L", u"m 20, 30, L20, 30, 60, 20, 60, 60, 20, 50, 20, 30"},
    {u"TRAPEZOID R", u"m 20, 10, L20, 10, 60, 20, 60, 40, 20, 60, 20, 10"},
    {u"TRAPEZOID T", u"m 30, 20, L30, 20, 60, 20, 70, 40, 10, 40, 30, 20"},
    {u"TRIANGLE EQUILATERAL B", u"m 20, 20, L20, 20, 60, 20, 40, 60, 20, 20"},
    {u"TRIANGLE EQUILATERAL L", u"m 10, 50, L10, 50, 40, 20, 40, 70, 10, 50"},
    {u"TRIANGLE EQUILATERAL R", u"m 20, 60, L20, 60, 20, 20, 50, 40, 20, 60"},
    {u"TRIANGLE EQUILATERAL T", u"m 40, 20, L40, 20, 60, 60, 20, 60, 40, 20"},
    {u"TRIANGLE ISOSCELES B", u"m 10, 10, L10, 10, 80, 10, 50, 80, 10, 10"},
    {u"TRIANGLE ISOSCELES L", u"m 70, 70, L70, 70, 10, 40, 70, 10, 70, 70"},
    {u"TRIANGLE ISOSCELES R", u"m 10, 70, L10, 70, 10, 10, 70, 40, 10, 70"},
    {u"TRIANGLE ISOSCELES T", u"m 10, 70, L10, 70, 40, 10, 70, 70, 10, 70"},
    {u"TRIANGLE LARGE", u"m 10, 80, L10, 80, 40, 10, 80, 80, 10, 80"},
    {u"TRIANGLE RIGHT LB", u"m 10, 70, L10, 70, 10, 10, 80, 70, 10, 70"},
    {u"TRIANGLE RIGHT LT", u"m 10, 10, L10, 10, 70, 10, 10, 70, 10, 10"},
    {u"TRIANGLE RIGHT RB", u"m 70, 70, L70, 70, 10, 70, 70, 10, 70, 70"},
    {u"TRIANGLE RIGHT RT", u"m 10, 10, L10, 10, 70, 10, 70, 70, 10, 10"},
};

// Guards the table lookups, so an out-of-range index gets an empty name or path instead of reading
// outside the array.
bool InRange(int index) { return index >= 0 && index < kShapeCount; }

// ASCII digits only; other Unicode digits count as ordinary characters and are copied unchanged.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

plat::UStringView ShapeName(int index) { return InRange(index) ? kShapes[index].Name : u""; }

// Decides by index ranges alone, with no bounds check, so a negative index or one of 68 or more
// reports Path, and ShapePath then yields an empty string for it.
TShapeKind ShapeKindOf(int index) {
  if (index == 15 || (index >= 28 && index <= 30)) return TShapeKind::Circle;
  if (index >= 16 && index <= 27) return TShapeKind::Arc;
  if (index >= 35 && index <= 37) return TShapeKind::Ellipse;
  return TShapeKind::Path;
}

plat::UStringView ShapePath(int index) {
  return InRange(index) && kShapes[index].Path ? kShapes[index].Path : u"";
}

// True below 15 and above 30, so the path shapes and the ellipses 35..37 get outlines while the
// circles 15 and 28..30 and the arcs 16..27 do not.
bool ShapeHasOutlines(int index) { return index < 15 || index > 30; }

// Only the circles and ellipses have a rectangle; every other index gets a default-constructed
// one.
plat::TRectF ShapePreviewRect(int index) {
  switch (index) {
    case 15: return {10, 10, 80, 80};
    case 28: return {5, 5, 85, 85};
    case 29: return {20, 20, 70, 70};
    case 30: return {40, 40, 50, 50};
    case 35: return {5, 15, 75, 60};
    case 36: return {15, 25, 50, 50};
    case 37: return {40, 40, 60, 50};
    default: return {};
  }
}

plat::TRectF ShapePictureRect(int index, float x, float y) {
  // Index 15 is the one rectangle built from the press point itself, 80 units each way, instead of
  // by shifting its preview rectangle; the other circles and ellipses keep their preview offsets
  // relative to the press point.
  if (index == 15) return {x, y, x + 80, y + 80};
  plat::TRectF r = ShapePreviewRect(index);
  r.Offset(x, y);
  return r;
}

TShapeArc ShapeArc(int index) {
  if (index < 16 || index > 27) return {};  // 28 and 29 as well: no visible arc
  // Example: index 21, CIRCLE 270 LT, gives k = 5 % 4 = 1 and a start of 90; since 21 lies in
  // 20..23 the sweep is 270.
  const int k = (index - 16) % 4;  // B, L, R, T
  static constexpr float kStart[4] = {0, 90, 270, 180};
  // The names come in blocks of four: 16..19 are the half circles, 20..23 the three-quarter ones
  // and 24..27 the quarter ones.
  const float sweep = index <= 19 ? 180 : index <= 23 ? 270 : 90;
  return {kStart[k], sweep};
}

plat::UString TransformPathText(plat::UStringView text, bool multiply, double value) {
  plat::UString out;
  out.reserve(text.size());
  size_t i = 0;
  auto digitAt = [&](size_t k) { return k < text.size() && IsDigit(text[k]); };
  while (i < text.size()) {
    const char16_t c = text[i];
    // A sign counts only directly before a digit, or before a point that is followed by a digit,
    // so a lone hyphen or a sign before a letter is copied as text.
    const bool sign = (c == u'-' || c == u'+') && (digitAt(i + 1) || (i + 1 < text.size() && text[i + 1] == u'.' && digitAt(i + 2)));
    // A number starts at a digit, at a point followed by a digit such as ".5", or at a sign
    // accepted above.
    const bool number = IsDigit(c) || (c == u'.' && digitAt(i + 1)) || sign;
    if (!number) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::string s;
    if (sign) s.push_back(static_cast<char>(text[i++]));
    while (digitAt(i)) s.push_back(static_cast<char>(text[i++]));
    // A point after the integer digits is always taken into s, even when no digits follow it.
    if (i < text.size() && text[i] == u'.') {
      s.push_back('.');
      ++i;
      while (digitAt(i)) s.push_back(static_cast<char>(text[i++]));
    }
    // The exponent is taken only when e or E is followed by a digit, or by a sign and then a
    // digit; otherwise the letter is left to be copied as an ordinary character.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E') &&
        (digitAt(i + 1) || ((i + 1 < text.size() && (text[i + 1] == u'-' || text[i + 1] == u'+')) && digitAt(i + 2)))) {
      s.push_back('e');
      ++i;
      // The condition above ensures that a character exists at i here, so no bounds check is
      // repeated.
      if (text[i] == u'-' || text[i] == u'+') s.push_back(static_cast<char>(text[i++]));
      while (digitAt(i)) s.push_back(static_cast<char>(text[i++]));
    }
    // std::from_chars accepts a leading minus but not a plus, so the plus is dropped before
    // parsing.
    if (s[0] == '+') s.erase(0, 1);
    double n = 0;
    // A failed parse, such as a value beyond the range of a double, ends the whole rewrite with
    // EOverflow naming the offending text; no partial result is returned.
    if (std::from_chars(s.data(), s.data() + s.size(), n).ec != std::errc()) {
      throw plat::EOverflow(u"Number out of range in path: " + plat::FromUtf8(s));
    }
    // The add or multiply is done on the double before rounding, so 15 × 0.5 = 7.5 reaches
    // plat::Round unrounded.
    const int64_t result = plat::Round(multiply ? n * value : n + value);
    out += plat::FromUtf8(std::to_string(result));
  }
  return out;
}

}  // namespace app
