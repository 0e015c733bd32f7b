/*
 * Turns shape, text and bitmap calls into QPainter calls, on a painter it either creates for a
 * bitmap or borrows. Each drawing method first checks that the painter is active, then sets its
 * opacity, then pushes the public Font, Fill or Stroke into the painter through ApplyFill,
 * ApplyStroke or ApplyFont. Changes to those fields therefore take effect at the next call. Pen,
 * brush and opacity persist on the painter between calls, which is why every call sets them again.
 */
#include "platform/graphics/Canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PathData.h"
#include "platform/graphics/QtBridge.h"
#include "platform/graphics/TextMeasurer.h"

namespace plat {

// Negates both angles because Qt counts counter-clockwise while this API counts clockwise on a
// y-down screen, and scales them to Qt's 1/16-degree units. For example, start 90 and sweep 45
// give Start16 -1440 and Span16 -720.
TQtArc ToQtArc(float startAngle, float sweepAngle) {
  return {static_cast<int>(std::lround(-startAngle * 16.0)), static_cast<int>(std::lround(-sweepAngle * 16.0))};
}

TCanvas::TCanvas(TBitmap& target, ITextMeasurer* measurer)
    : measurer_(measurer ? measurer : &DefaultTextMeasurer()) {
  QImage& image = target.Image();
  // Sets the image's resolution so the painter's device reports 96 logical DPI, the value
  // ApplyFont reads when FontSizeInDevicePixels is set.
  image.setDotsPerMeterX(qt::kDotsPerMeter96Dpi);
  image.setDotsPerMeterY(qt::kDotsPerMeter96Dpi);
  ownPainter_ = std::make_unique<QPainter>();
  painter_ = ownPainter_.get();
  // A null image leaves the painter inactive, so every drawing method returns at its isActive
  // check and only measuring still works.
  if (!image.isNull()) painter_->begin(&image);
  painter_->setRenderHint(QPainter::Antialiasing);
}

// With a borrowed painter, ownPainter_ stays null, so the destructor leaves ending it to whoever
// began it.
TCanvas::TCanvas(QPainter& painter, ITextMeasurer* measurer)
    : painter_(&painter), measurer_(measurer ? measurer : &DefaultTextMeasurer()) {}

TCanvas::~TCanvas() {
  if (ownPainter_ && ownPainter_->isActive()) ownPainter_->end();
}

// Uses only the top-left of box plus the measurer's extent, so it works without an active painter;
// box (10, 20, 200, 40) with an extent of 50 by 14 gives (10, 20, 60, 34).
TRectF TCanvas::MeasureText(const TRectF& box, UStringView text) const {
  const TSizeF size = measurer_->TextExtent(Font, text);
  return TRectF::FromSize(box.Left, box.Top, size.Width, size.Height);
}

float TCanvas::TextWidth(UStringView text) const { return measurer_->TextExtent(Font, text).Width; }
float TCanvas::TextHeight(UStringView text) const { return measurer_->TextExtent(Font, text).Height; }

void TCanvas::ApplyFill() {
  // Clears the pen so fills have no outline; a None fill kind also gives no brush, so a shape
  // drawn after this shows nothing.
  painter_->setPen(Qt::NoPen);
  painter_->setBrush(Fill.Kind == TBrushKind::Solid ? QBrush(qt::ToQColor(Fill.Color)) : QBrush(Qt::NoBrush));
}

void TCanvas::ApplyStroke() {
  if (Stroke.Kind == TBrushKind::None) {
    painter_->setPen(Qt::NoPen);
  } else {
    QPen pen(qt::ToQColor(Stroke.Color));
    pen.setWidthF(Stroke.Thickness);
    switch (Stroke.Dash) {
      case TStrokeDash::Solid: pen.setStyle(Qt::SolidLine); break;
      case TStrokeDash::Dash: pen.setStyle(Qt::DashLine); break;
      case TStrokeDash::Dot: pen.setStyle(Qt::DotLine); break;
      case TStrokeDash::DashDot: pen.setStyle(Qt::DashDotLine); break;
      case TStrokeDash::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    }
    // Flat caps end a line exactly at its end points instead of extending it by half the
    // thickness.
    pen.setCapStyle(Qt::FlatCap);
    painter_->setPen(pen);
  }
  painter_->setBrush(Qt::NoBrush);
}

void TCanvas::FillRect(const TRectF& r, float opacity) {
  // Paints with fillRect and the fill colour directly, leaving the pen and brush as the previous
  // call set them.
  if (!painter_->isActive() || Fill.Kind == TBrushKind::None) return;
  painter_->setOpacity(opacity);
  painter_->fillRect(qt::ToQRectF(r), qt::ToQColor(Fill.Color));
}

void TCanvas::DrawRect(const TRectF& r, float opacity) {
  // No Stroke.Kind check is needed here: a None stroke makes ApplyStroke set no pen, so drawRect
  // paints nothing.
  if (!painter_->isActive()) return;
  painter_->setOpacity(opacity);
  ApplyStroke();
  painter_->drawRect(qt::ToQRectF(r));
}

namespace {

// A CurveTo takes its own point and the next two as first control, second control and end point,
// without checking their kinds, so MoveTo A, CurveTo B, CurveTo C, CurveTo D gives moveTo(A),
// cubicTo(B, C, D).
QPainterPath ToQPainterPath(const TPathData& path) {
  QPainterPath out;
  const auto& pts = path.Points();
  for (size_t i = 0; i < pts.size(); ++i) {
    const TPathPoint& p = pts[i];
    switch (p.Kind) {
      case TPathPointKind::MoveTo: out.moveTo(qt::ToQPointF(p.Point)); break;
      case TPathPointKind::LineTo: out.lineTo(qt::ToQPointF(p.Point)); break;
      case TPathPointKind::CurveTo:
        if (i + 2 < pts.size()) {
          out.cubicTo(qt::ToQPointF(p.Point), qt::ToQPointF(pts[i + 1].Point), qt::ToQPointF(pts[i + 2].Point));
          i += 2;
        }
        break;
      case TPathPointKind::Close: out.closeSubpath(); break;
    }
  }
  return out;
}

}  // namespace

void TCanvas::ApplyFont() {
  QFont font = qt::ToQFont(Font);
  // When sizes count device pixels, the size becomes points = pixels × 72 / device dpi; size 12 on
  // a 300-dpi device gives 2.88 points, which is 12 of its pixels. A zero dpi or size keeps
  // ToQFont's size.
  if (FontSizeInDevicePixels && painter_->device()) {
    const int dpi = painter_->device()->logicalDpiY();
    if (dpi > 0 && Font.Size > 0) font.setPointSizeF(Font.Size * 72.0 / dpi);
  }
  painter_->setFont(font);
}

void TCanvas::FillRoundRect(const TRectF& r, float rx, float ry, float opacity) {
  if (!painter_->isActive() || Fill.Kind == TBrushKind::None) return;
  painter_->setOpacity(opacity);
  ApplyFill();
  painter_->drawRoundedRect(qt::ToQRectF(r), rx, ry);
}

void TCanvas::DrawRoundRect(const TRectF& r, float rx, float ry, float opacity) {
  if (!painter_->isActive()) return;
  painter_->setOpacity(opacity);
  ApplyStroke();
  painter_->drawRoundedRect(qt::ToQRectF(r), rx, ry);
}

void TCanvas::FillPath(const TPathData& path, float opacity) {
  if (!painter_->isActive() || Fill.Kind == TBrushKind::None || path.IsEmpty()) return;
  painter_->setOpacity(opacity);
  ApplyFill();
  painter_->drawPath(ToQPainterPath(path));
}

void TCanvas::DrawPath(const TPathData& path, float opacity) {
  if (!painter_->isActive() || path.IsEmpty()) return;
  painter_->setOpacity(opacity);
  ApplyStroke();
  painter_->drawPath(ToQPainterPath(path));
}

void TCanvas::FillArc(const TPointF& center, const TPointF& radius, float startAngle, float sweepAngle,
                      float opacity) {
  if (!painter_->isActive() || Fill.Kind == TBrushKind::None) return;
  painter_->setOpacity(opacity);
  ApplyFill();
  const TQtArc arc = ToQtArc(startAngle, sweepAngle);
  // The ellipse's box spans center ± radius: center (50, 50) with radius (20, 10) gives the box at
  // (30, 40) sized 40 by 20. drawPie joins both arc ends to the centre.
  painter_->drawPie(QRectF(center.X - radius.X, center.Y - radius.Y, 2 * radius.X, 2 * radius.Y), arc.Start16,
                    arc.Span16);
}

void TCanvas::FillEllipse(const TRectF& r, float opacity) {
  if (!painter_->isActive()) return;
  painter_->setOpacity(opacity);
  ApplyFill();
  painter_->drawEllipse(qt::ToQRectF(r));
}

void TCanvas::DrawEllipse(const TRectF& r, float opacity) {
  if (!painter_->isActive()) return;
  painter_->setOpacity(opacity);
  ApplyStroke();
  painter_->drawEllipse(qt::ToQRectF(r));
}

void TCanvas::DrawLine(const TPointF& a, const TPointF& b, float opacity) {
  if (!painter_->isActive()) return;
  painter_->setOpacity(opacity);
  ApplyStroke();
  painter_->drawLine(qt::ToQPointF(a), qt::ToQPointF(b));
}

void TCanvas::DrawArc(const TPointF& center, const TPointF& radius, float startAngle, float sweepAngle,
                      float opacity) {
  if (!painter_->isActive()) return;
  painter_->setOpacity(opacity);
  ApplyStroke();
  const TQtArc arc = ToQtArc(startAngle, sweepAngle);
  painter_->drawArc(QRectF(center.X - radius.X, center.Y - radius.Y, 2 * radius.X, 2 * radius.Y), arc.Start16,
                    arc.Span16);
}

void TCanvas::FillText(const TRectF& r, UStringView text, float opacity, TTextAlign horizontal, TTextAlign vertical) {
  if (!painter_->isActive() || text.empty()) return;
  painter_->setOpacity(opacity);
  ApplyFont();
  // QPainter draws text with the pen, so the fill colour becomes the pen colour.
  painter_->setPen(qt::ToQColor(Fill.Color));
  // TextDontClip lets the text run outside r, and left and right below are absolute edges.
  int flags = Qt::TextDontClip | Qt::TextSingleLine;
  switch (horizontal) {
    case TTextAlign::Leading: flags |= Qt::AlignLeft; break;
    case TTextAlign::Center: flags |= Qt::AlignHCenter; break;
    case TTextAlign::Trailing: flags |= Qt::AlignRight; break;
  }
  switch (vertical) {
    case TTextAlign::Leading: flags |= Qt::AlignTop; break;
    case TTextAlign::Center: flags |= Qt::AlignVCenter; break;
    case TTextAlign::Trailing: flags |= Qt::AlignBottom; break;
  }
  painter_->drawText(qt::ToQRectF(r), flags, qt::ToQString(SymbolStandInText(Font, text)));
}

void TCanvas::FillTextWrapped(const TRectF& r, UStringView text, float opacity, TTextAlign horizontal,
                              TTextAlign vertical, bool rightToLeft) {
  if (!painter_->isActive() || text.empty()) return;
  painter_->setOpacity(opacity);
  ApplyFont();
  painter_->setPen(qt::ToQColor(Fill.Color));
  // Saved and restored after drawing so the direction chosen here does not leak into later calls.
  const Qt::LayoutDirection before = painter_->layoutDirection();
  painter_->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  int flags = Qt::TextWordWrap;
  switch (horizontal) {
    // Leading and trailing resolve against the layout direction set above, so Leading is the right
    // edge for right-to-left text.
    case TTextAlign::Leading: flags |= Qt::AlignLeading; break;
    case TTextAlign::Center: flags |= Qt::AlignHCenter; break;
    case TTextAlign::Trailing: flags |= Qt::AlignTrailing; break;
  }
  switch (vertical) {
    case TTextAlign::Leading: flags |= Qt::AlignTop; break;
    case TTextAlign::Center: flags |= Qt::AlignVCenter; break;
    case TTextAlign::Trailing: flags |= Qt::AlignBottom; break;
  }
  painter_->drawText(qt::ToQRectF(r), flags, qt::ToQString(SymbolStandInText(Font, text)));
  painter_->setLayoutDirection(before);
}

void TCanvas::DrawBitmap(const TBitmap& bitmap, const TRectF& source, const TRectF& dest, float opacity) {
  if (!painter_->isActive() || bitmap.IsEmpty()) return;
  painter_->setOpacity(opacity);
  // The smooth-scaling hint stays on the painter for all later drawing, not only this bitmap.
  painter_->setRenderHint(QPainter::SmoothPixmapTransform);
  painter_->drawImage(qt::ToQRectF(dest), bitmap.Image(), qt::ToQRectF(source));
}

void TCanvas::IntersectClipRect(const TRectF& r) {
  if (painter_->isActive()) painter_->setClipRect(qt::ToQRectF(r), Qt::IntersectClip);
}

void TCanvas::SetScale(float sx, float sy) {
  // Replaces the whole transform instead of composing: SetScale(2, 2) then SetScale(3, 3) draws at
  // 3 times, not 6.
  if (painter_->isActive()) painter_->setTransform(QTransform::fromScale(sx, sy));
}

}  // namespace plat
