/*
 * Plain value types for layout and drawing. Float rectangles are stored by their four edges, with
 * width and height derived from them, and the integer types carry only size helpers. A TRectF
 * counts as empty whenever either extent is zero or negative, and Intersect and Union both rely on
 * that test.
 */
#pragma once
// Points, sizes and rectangles in floating-point and integer coordinates.

#include <algorithm>
#include <cstdint>

namespace plat {

struct TPointF {
  float X = 0, Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
  TPointF operator+(const TPointF& o) const { return {X + o.X, Y + o.Y}; }
  TPointF operator-(const TPointF& o) const { return {X - o.X, Y - o.Y}; }
};

struct TSizeF {
  float Width = 0, Height = 0;
  friend bool operator==(const TSizeF&, const TSizeF&) = default;
};

struct TRectF {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;

  constexpr TRectF() = default;
  constexpr TRectF(float left, float top, float right, float bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
  static constexpr TRectF FromSize(float left, float top, float width, float height) {
    return {left, top, left + width, top + height};
  }
  friend bool operator==(const TRectF&, const TRectF&) = default;

  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  TPointF TopLeft() const { return {Left, Top}; }
  TPointF BottomRight() const { return {Right, Bottom}; }
  TPointF CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
  // Zero-width or inverted rectangles are empty, so (5, 5, 5, 20) is empty.
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Right and bottom edges are outside, as for pixels.
  bool Contains(const TPointF& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  // The comparisons are strict, so (0, 0, 10, 10) and (10, 0, 20, 10), which only share an edge,
  // do not intersect.
  bool IntersectsWith(const TRectF& r) const { return Left < r.Right && r.Left < Right && Top < r.Bottom && r.Top < Bottom; }
  void Offset(float dx, float dy) {
    Left += dx;
    Right += dx;
    Top += dy;
    Bottom += dy;
  }
  void Inflate(float dx, float dy) {
    Left -= dx;
    Right += dx;
    Top -= dy;
    Bottom += dy;
  }
  // Swaps edges where Right < Left or Bottom < Top, so (10, 0, 0, 5) becomes (0, 0, 10, 5).
  TRectF Normalized() const {
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
  }
  static TRectF Intersect(const TRectF& a, const TRectF& b) {
    TRectF r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    // Disjoint or edge-touching inputs give the default all-zero rectangle rather than an inverted
    // one.
    return r.IsEmpty() ? TRectF{} : r;
  }
  static TRectF Union(const TRectF& a, const TRectF& b) {
    // An empty input is ignored instead of stretching the result toward its position; when both
    // inputs are empty, b is returned.
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
  }
};

struct TPoint {
  int32_t X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
};

}  // namespace plat
