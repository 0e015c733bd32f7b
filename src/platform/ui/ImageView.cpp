/*
 * Implements a picture control. PictureRect works out where the bitmap lies for the current mode;
 * paintEvent draws into that rectangle, and ToBitmap uses it to map mouse positions back to bitmap
 * pixels. Every mouse handler runs through Dispatch, so a throwing handler does not escape the Qt
 * event.
 */
#include "platform/ui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "platform/ui/Application.h"

namespace plat {
namespace {

TMouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    // Any other button is reported as the left one.
    default: return TMouseButton::mbLeft;
  }
}

}  // namespace

TImageView::TImageView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TImageView::SetBitmap(const TBitmap& bitmap) {
  bitmap_ = bitmap;
  update();
}

void TImageView::SetWrapMode(TImageWrapMode mode) {
  wrapMode_ = mode;
  update();
}

void TImageView::SetScale(float scale) {
  // A non-positive scale is ignored, but the control still repaints.
  if (scale > 0) scale_ = scale;
  update();
}

TRectF TImageView::PictureRect() const {
  switch (wrapMode_) {
    case TImageWrapMode::Stretch: return TRectF::FromSize(0, 0, width(), height());
    case TImageWrapMode::Original: break;
    case TImageWrapMode::Fit: {
      if (bitmap_.IsEmpty() || width() <= 0 || height() <= 0) break;
      // For example, a 200 x 100 control and a 400 x 100 bitmap give k = min(0.5, 1) = 0.5, so the
      // picture is 200 x 50 at (0, 25).
      const float k = std::min(static_cast<float>(width()) / bitmap_.Width(),
                               static_cast<float>(height()) / bitmap_.Height());
      const float w = bitmap_.Width() * k, h = bitmap_.Height() * k;
      return TRectF::FromSize((width() - w) / 2, (height() - h) / 2, w, h);
    }
  }
  // Original mode, and Fit with an empty bitmap or a zero-sized control, end here: the bitmap's
  // own size times the scale, at the top-left.
  return TRectF::FromSize(0, 0, bitmap_.Width() * scale_, bitmap_.Height() * scale_);
}

TPointF TImageView::ToBitmap(const TPointF& local) const {
  // Original mode has no offset, so only the scale is divided out.
  if (wrapMode_ == TImageWrapMode::Original) return {local.X / scale_, local.Y / scale_};
  if (bitmap_.IsEmpty() || width() <= 0 || height() <= 0) return local;
  const TRectF r = PictureRect();
  if (r.Width() <= 0 || r.Height() <= 0) return local;
  // Continuing the Fit example, the control point (100, 50) maps to (100 * 400 / 200, 25 * 100 /
  // 50) = (200, 50).
  return {(local.X - r.Left) * bitmap_.Width() / r.Width(), (local.Y - r.Top) * bitmap_.Height() / r.Height()};
}

void TImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // With an empty bitmap nothing is drawn.
  if (bitmap_.IsEmpty()) return;
  const TRectF r = PictureRect();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(r.Left, r.Top, r.Width(), r.Height()), bitmap_.Image());
}

void TImageView::Dispatch(const std::function<void()>& f) {
  // With an application instance, the handler runs through its Guarded call; otherwise any
  // exception is swallowed here.
  if (TApplication* app = TApplication::Instance()) {
    app->Guarded(f);
    return;
  }
  try {
    f();
  } catch (...) {
  }
}

void TImageView::mousePressEvent(QMouseEvent* event) {
  // Positions are in bitmap pixels and may fall outside the bitmap.
  const TPointF at = ToBitmap({static_cast<float>(event->position().x()), static_cast<float>(event->position().y())});
  const TMouseButton b = ButtonOf(event->button());
  if (OnMouseDown) Dispatch([&] { OnMouseDown(b, at.X, at.Y); });
}

void TImageView::mouseMoveEvent(QMouseEvent* event) {
  const TPointF at = ToBitmap({static_cast<float>(event->position().x()), static_cast<float>(event->position().y())});
  // The move event always reports the left button, whatever is held; mouse tracking makes it fire
  // with no button down too.
  if (OnMouseMove) Dispatch([&] { OnMouseMove(TMouseButton::mbLeft, at.X, at.Y); });
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
  const TPointF at = ToBitmap({static_cast<float>(event->position().x()), static_cast<float>(event->position().y())});
  const TMouseButton b = ButtonOf(event->button());
  if (OnMouseUp) Dispatch([&] { OnMouseUp(b, at.X, at.Y); });
  // OnClick fires only for a release inside the control, and after OnMouseUp.
  if (OnClick && rect().contains(event->position().toPoint())) Dispatch([&] { OnClick(); });
}

void TImageView::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) Dispatch([&] { OnDblClick(); });
}

}  // namespace plat
