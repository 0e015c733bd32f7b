#pragma once
// A rectangle of the drawing model: left, top, width and height.

namespace dzv {

struct TUIRectangle {
  double Left = 0, Top = 0, Width = 0, Height = 0;

  static TUIRectangle FromLTRB(double left, double top, double right, double bottom) {
    return TUIRectangle{left, top, right - left, bottom - top};
  }
  double Right() const { return Left + Width; }
  double Bottom() const { return Top + Height; }
  friend bool operator==(const TUIRectangle&, const TUIRectangle&) = default;
};

}  // namespace dzv
