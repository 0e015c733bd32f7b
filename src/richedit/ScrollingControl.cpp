/*
 * Keeps the state of a control that shows a window onto a larger virtual area. Each scroll bar
 * clamps its own position, and each change goes through the bar's OnChange to Repaint and then to
 * OnRepaint. SetRange sizes the area and picks the bars that show, KeepPositionsInRange pulls
 * positions back into that range, and the paging and position calls move the rounded top-left
 * through SetTopLeft. A designer control has no bars, so these calls first test designing_ or a
 * missing bar.
 */
#include "richedit/ScrollingControl.h"

#include <algorithm>

#include "platform/rtl/Math.h"

namespace richedit {

// The top of the range is Max - ViewportSize but never below Min: with Min 0, Max 1000 and
// ViewportSize 300 a value of 900 becomes 700, and with Max 200 under a viewport of 300 any value
// becomes 0. OnChange fires only when the clamped value differs.
void TScrollBar::SetValue(float v) {
  v = std::max(Min, std::min(v, std::max(Min, Max - ViewportSize)));
  if (v == value_) return;
  value_ = v;
  if (OnChange) OnChange();
}

TCustomScrollingControl::TCustomScrollingControl(bool designing) : designing_(designing) {
  Fill.Color = color_;
  Stroke.Color = kDefaultStrokeColor;
  // Returning here leaves both bars null.
  if (designing_) return;
  horz_ = std::make_unique<TScrollBar>(TScrollBarKind::Horizontal);
  vert_ = std::make_unique<TScrollBar>(TScrollBarKind::Vertical);
  horz_->OnChange = [this] { Repaint(); };
  vert_->OnChange = [this] { Repaint(); };
}

TCustomScrollingControl::~TCustomScrollingControl() = default;

void TCustomScrollingControl::SetColor(plat::TAlphaColor color) {
  color_ = color;
  Fill.Color = color;
}

void TCustomScrollingControl::SetBorderStyle(TDvxBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  // With no border the stroke takes the background colour of this moment, so the edge matches the
  // fill.
  Stroke.Color = style == TDvxBorderStyle::bsSingle ? kBorderColor : color_;
}

void TCustomScrollingControl::SetSize(float width, float height) {
  width_ = width;
  height_ = height;
}

void TCustomScrollingControl::Repaint() {
  if (OnRepaint) OnRepaint();
}

void TCustomScrollingControl::ScrollBy(float dx, float dy) {
  // A positive delta lowers the position, towards the start of the area.
  if (vert_ && vert_->Visible) vert_->SetValue(vert_->Value() - dy);
  if (horz_ && horz_->Visible) horz_->SetValue(horz_->Value() - dx);
}

bool TCustomScrollingControl::SetRange(float cx, float cy) {
  if (designing_) return false;
  // The vertical bar is settled first because the horizontal viewport is the width left beside it:
  // with width 400, height 300, cy 500 and cx 390, the vertical bar shows, the viewport is 384,
  // and 390 > 384 shows the horizontal bar too. Positions are not clamped here.
  const int before = VerticalScrollBarWidth();
  vert_->Max = cy;
  vert_->ViewportSize = height_;
  vert_->Visible = cy > 0 && vert_->Max > vert_->ViewportSize;
  horz_->Max = cx;
  horz_->ViewportSize = width_ - static_cast<float>(VerticalScrollBarWidth());
  horz_->Visible = cx >= 1 && horz_->Max > horz_->ViewportSize;
  return before != VerticalScrollBarWidth();
}

void TCustomScrollingControl::KeepPositionsInRange() {
  // A designer control has null bars for the loop below.
  if (designing_) return;
  // Setting a bar's own value again clamps it to the range it has now.
  for (TScrollBar* bar : {vert_.get(), horz_.get()}) bar->SetValue(bar->Visible ? bar->Value() : bar->Min);
}

plat::TPoint TCustomScrollingControl::TopLeft() const {
  if (designing_) return {0, 0};
  return {static_cast<int32_t>(plat::Round(horz_->Value())), static_cast<int32_t>(plat::Round(vert_->Value()))};
}

void TCustomScrollingControl::SetTopLeft(plat::TPoint p) {
  if (designing_) return;
  for (auto [bar, v] : {std::pair{horz_.get(), p.X}, std::pair{vert_.get(), p.Y}}) {
    if (!bar->Visible) continue;
    const float limit = bar->Max - bar->ViewportSize;
    bar->SetValue(std::max(0.0f, std::min(static_cast<float>(v), limit)));
  }
}

bool TCustomScrollingControl::MoveVertically(float delta) {
  // The result compares rounded positions, so a move at the end of the range or on a hidden bar
  // returns false.
  const plat::TPoint before = TopLeft();
  SetTopLeft({before.X, before.Y + static_cast<int32_t>(plat::Round(delta))});
  return TopLeft().Y != before.Y;
}

bool TCustomScrollingControl::PageDown() {
  // A page is the whole control height: from 100 with height 300 the target is 400, clamped by
  // SetTopLeft.
  if (designing_ || !(vert_->Max > height_)) return false;
  return MoveVertically(height_);
}

bool TCustomScrollingControl::PageUp() { return !designing_ && MoveVertically(-height_); }
bool TCustomScrollingControl::LineDown(int pixels) { return !designing_ && MoveVertically(static_cast<float>(pixels)); }
bool TCustomScrollingControl::LineUp(int pixels) { return !designing_ && MoveVertically(-static_cast<float>(pixels)); }

bool TCustomScrollingControl::ScrollToEndPosition() {
  if (designing_) return false;
  const int before = TopLeft().Y;
  // The horizontal position also goes to 0, but only a vertical change counts in the result.
  SetTopLeft({0, static_cast<int32_t>(plat::Round(vert_->Max - height_))});
  return TopLeft().Y != before;
}

bool TCustomScrollingControl::ScrollToStartPosition() {
  if (designing_) return false;
  const int before = TopLeft().Y;
  SetTopLeft({0, 0});
  return TopLeft().Y != before;
}

void TCustomScrollingControl::SetHorizontalPosition(int x) { SetTopLeft({x, TopLeft().Y}); }
void TCustomScrollingControl::SetVerticalPosition(int y) { SetTopLeft({TopLeft().X, y}); }

int TCustomScrollingControl::HorizontalScrollBarHeight() const {
  return horz_ && horz_->Visible ? static_cast<int>(plat::Round(horz_->Thickness)) : 0;
}

int TCustomScrollingControl::VerticalScrollBarWidth() const {
  return vert_ && vert_->Visible ? static_cast<int>(plat::Round(vert_->Thickness)) : 0;
}

}  // namespace richedit
