#pragma once
// The root of the editor's control chain: a font, a background colour, a
// border, a read-only flag and two scroll bars that show a window onto a
// larger virtual area. It knows nothing about documents: the editor control
// holds one and answers its repaints.

#include <functional>
#include <memory>

#include "platform/graphics/AlphaColor.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace richedit {

enum class TScrollBarKind { Horizontal, Vertical };

// A scroll bar's state. Setting Max or ViewportSize leaves Value alone;
// setting Value keeps it within [Min, Max - ViewportSize].
class TScrollBar {
 public:
  explicit TScrollBar(TScrollBarKind kind) : Kind(kind) {}

  const TScrollBarKind Kind;
  float Min = 0;
  float Max = 100;
  float ViewportSize = 0;
  float SmallChange = 16;
  bool Visible = true;
  float Thickness = 16;  // width of a vertical bar, height of a horizontal one
  std::function<void()> OnChange;

  float Value() const { return value_; }
  void SetValue(float v);

 private:
  float value_ = 0;
};

enum class TDvxBorderStyle { bsSingle, bsNone };

inline constexpr plat::TAlphaColor kBorderColor = 0xFFC0C0C0;       // bsSingle
inline constexpr plat::TAlphaColor kDefaultStrokeColor = 0xFF808080;  // before any style change

class TCustomScrollingControl {
 public:
  // A control made in a designer has no scroll bars and never scrolls.
  explicit TCustomScrollingControl(bool designing = false);
  virtual ~TCustomScrollingControl();
  TCustomScrollingControl(const TCustomScrollingControl&) = delete;
  TCustomScrollingControl& operator=(const TCustomScrollingControl&) = delete;

  bool Designing() const { return designing_; }

  const plat::TFont& Font() const { return font_; }
  void SetFont(const plat::TFont& font) { font_ = font; }
  plat::TAlphaColor Color() const { return color_; }
  void SetColor(plat::TAlphaColor color);
  TDvxBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TDvxBorderStyle style);
  bool ReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool value) { readOnly_ = value; }

  // Brushes of the styled surface: the page background and its border.
  plat::TBrush Fill;
  plat::TStrokeBrush Stroke;

  float Width() const { return width_; }
  float Height() const { return height_; }
  virtual void SetSize(float width, float height);

  TScrollBar* HorizontalScrollBar() { return horz_.get(); }
  TScrollBar* VerticalScrollBar() { return vert_.get(); }
  const TScrollBar* HorizontalScrollBar() const { return horz_.get(); }
  const TScrollBar* VerticalScrollBar() const { return vert_.get(); }

  // Each visible bar's position goes down by its delta.
  void ScrollBy(float dx, float dy);
  // Sets the virtual area's size; true when the vertical bar appeared or
  // disappeared, so that the caller lays out again.
  bool SetRange(float cx, float cy);
  // A bar hidden because the whole area is in view goes back to its start;
  // a visible one whose range got shorter than its position moves to the
  // range's end, so that the view never shows past the document.
  void KeepPositionsInRange();
  // The bar positions, rounded (horizontal first).
  plat::TPoint TopLeft() const;
  // Visible bars take the position, kept within the range; hidden ones keep theirs.
  void SetTopLeft(plat::TPoint p);

  bool PageDown();
  bool PageUp();
  bool LineDown(int pixels);
  bool LineUp(int pixels);
  bool ScrollToEndPosition();
  bool ScrollToStartPosition();
  void SetHorizontalPosition(int x);
  void SetVerticalPosition(int y);

  int HorizontalScrollBarHeight() const;
  int VerticalScrollBarWidth() const;

  // Redraws the control; a bar's position change calls it.
  virtual void Repaint();
  std::function<void()> OnRepaint;

  // The visible part of the control, without the scroll bars.
  virtual float GetClientWidth() { return width_ - static_cast<float>(VerticalScrollBarWidth()); }
  virtual float GetClientHeight() { return height_ - static_cast<float>(HorizontalScrollBarHeight()); }

 private:
  bool MoveVertically(float delta);

  bool designing_;
  plat::TFont font_{u"Arial", 14, {}};
  plat::TAlphaColor color_ = 0xFFFFFFFF;
  TDvxBorderStyle borderStyle_ = TDvxBorderStyle::bsSingle;
  bool readOnly_ = false;
  float width_ = 0, height_ = 0;
  std::unique_ptr<TScrollBar> horz_, vert_;
};

}  // namespace richedit
