#pragma once
// A picture control: shows a TBitmap stretched over the control
// ("Stretch"), at its own size from the top-left ("Original"), or as large as
// the control holds it with its width to height kept, centred ("Fit"), and
// reports the mouse in the picture's own pixels, whatever the display mode.

#include <QWidget>
#include <functional>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Geometry.h"

namespace plat {

enum class TImageWrapMode { Original, Fit, Stretch };
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

class TImageView : public QWidget {
 public:
  explicit TImageView(QWidget* parent = nullptr);

  // The picture shown; call Changed() after drawing on it.
  TBitmap& Bitmap() { return bitmap_; }
  const TBitmap& Bitmap() const { return bitmap_; }
  void SetBitmap(const TBitmap& bitmap);
  void Changed() { update(); }

  TImageWrapMode WrapMode() const { return wrapMode_; }
  // Zoom of the "Original" display (1 shows the picture's own pixels).
  float Scale() const { return scale_; }
  void SetScale(float scale);
  void SetWrapMode(TImageWrapMode mode);

  // A point in the control's coordinates as a point of the picture.
  TPointF ToBitmap(const TPointF& local) const;
  // The part of the control the picture covers.
  TRectF PictureRect() const;

  std::function<void(TMouseButton, float x, float y)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void()> OnClick, OnDblClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Runs a handler; no exception leaves a Qt event.
  void Dispatch(const std::function<void()>& f);

  TBitmap bitmap_;
  TImageWrapMode wrapMode_ = TImageWrapMode::Stretch;
  float scale_ = 1;
};

}  // namespace plat
