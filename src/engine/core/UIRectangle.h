#pragma once
// The geometry records of the drawing layer: points, sizes and rectangles in
// doubles.

#include <algorithm>

namespace dzv {

struct TPointF {
  double X = 0, Y = 0;
  static TPointF Create(double x, double y) { return TPointF{x, y}; }
  static TPointF Empty() { return TPointF{}; }
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

struct TUISize {
  double Width = 0, Height = 0;
  static TUISize Create(double width, double height) { return TUISize{width, height}; }
  friend bool operator==(const TUISize&, const TUISize&) = default;
};

// Left and Top are the rectangle's X and Y.
struct TUIRectangle {
  double Left = 0, Top = 0, Width = 0, Height = 0;

  static TUIRectangle Create(double x, double y, double width, double height) {
    return TUIRectangle{x, y, width, height};
  }
  static TUIRectangle FromLTRB(double left, double top, double right, double bottom) {
    return TUIRectangle{left, top, right - left, bottom - top};
  }
  double Right() const { return Left + Width; }
  double Bottom() const { return Top + Height; }
  TPointF TopLeft() const { return TPointF{Left, Top}; }
  TPointF BottomRight() const { return TPointF{Right(), Bottom()}; }

  void Offset(double dx, double dy) {
    Left += dx;
    Top += dy;
  }
  void Inflate(double dx, double dy) {
    Left -= dx;
    Top -= dy;
    Width += 2 * dx;
    Height += 2 * dy;
  }
  TUIRectangle Inflated(double dx, double dy) const {
    TUIRectangle r = *this;
    r.Inflate(dx, dy);
    return r;
  }
  // Turns a negative width or height positive, keeping the area covered.
  void Normalize() {
    if (Width < 0) {
      Left += Width;
      Width = -Width;
    }
    if (Height < 0) {
      Top += Height;
      Height = -Height;
    }
  }
  bool Contains(TPointF p, double tolerance = 0) const {
    return Left - tolerance <= p.X && p.X <= Right() + tolerance && Top - tolerance <= p.Y &&
           p.Y <= Bottom() + tolerance;
  }
  static TUIRectangle Union(const TUIRectangle& a, const TUIRectangle& b) {
    return FromLTRB(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right(), b.Right()),
                    std::max(a.Bottom(), b.Bottom()));
  }
  // Not symmetric at the edges: b touching a's left edge still meets it.
  static bool IsDisjoint(const TUIRectangle& a, const TUIRectangle& b) {
    return b.Right() < a.Left || a.Right() <= b.Left || b.Bottom() <= a.Top || a.Bottom() <= b.Top;
  }
  friend bool operator==(const TUIRectangle&, const TUIRectangle&) = default;
};

}  // namespace dzv
