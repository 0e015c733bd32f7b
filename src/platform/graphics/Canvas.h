#pragma once
// A drawing surface with the conventions the editor and the picture tools
// were written for: a current font, fill and stroke, opacity per call,
// text measured through an ITextMeasurer, angles in degrees clockwise from
// three o'clock (y grows downward). Painting is Qt's QPainter underneath; Qt
// stays out of this header.

#include <memory>

#include "platform/graphics/AlphaColor.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/rtl/UString.h"

class QPainter;

namespace plat {

class TBitmap;
class TPathData;
class ITextMeasurer;

enum class TBrushKind { None, Solid };

struct TBrush {
  TBrushKind Kind = TBrushKind::Solid;
  TAlphaColor Color = TAlphaColors::White;
};

enum class TStrokeDash { Solid, Dash, Dot, DashDot, DashDotDot };

struct TStrokeBrush {
  TBrushKind Kind = TBrushKind::Solid;
  TAlphaColor Color = TAlphaColors::Black;
  float Thickness = 1;
  TStrokeDash Dash = TStrokeDash::Solid;
};

enum class TTextAlign { Center, Leading, Trailing };

class TCanvas {
 public:
  // Paints on `target` (at 96 DPI) until the canvas is destroyed. Without a
  // measurer, text is measured by DefaultTextMeasurer().
  explicit TCanvas(TBitmap& target, ITextMeasurer* measurer = nullptr);
  // Paints through a painter someone else began (a widget's paint event).
  explicit TCanvas(QPainter& painter, ITextMeasurer* measurer = nullptr);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont Font;
  TBrush Fill;
  TStrokeBrush Stroke;
  // Font sizes count device pixels rather than 1/96 inch (a printer page,
  // whose layout is in its own pixels).
  bool FontSizeInDevicePixels = false;

  ITextMeasurer& Measurer() const { return *measurer_; }
  // The rectangle `text` takes in the current font, laid out on one line
  // from the top-left of `box`.
  TRectF MeasureText(const TRectF& box, UStringView text) const;
  float TextWidth(UStringView text) const;
  float TextHeight(UStringView text) const;

  void FillRect(const TRectF& r, float opacity);
  void DrawRect(const TRectF& r, float opacity);
  void FillEllipse(const TRectF& r, float opacity);
  void DrawEllipse(const TRectF& r, float opacity);
  // Rectangles with corners rounded by the radii rx, ry.
  void FillRoundRect(const TRectF& r, float rx, float ry, float opacity);
  void DrawRoundRect(const TRectF& r, float rx, float ry, float opacity);
  void FillPath(const TPathData& path, float opacity);
  void DrawPath(const TPathData& path, float opacity);
  // The sector (pie) of the arc DrawArc draws.
  void FillArc(const TPointF& center, const TPointF& radius, float startAngle, float sweepAngle, float opacity);
  void DrawLine(const TPointF& a, const TPointF& b, float opacity);
  // The arc of the ellipse around `center` with radii `radius`, from
  // `startAngle` over `sweepAngle` degrees, both clockwise on screen.
  void DrawArc(const TPointF& center, const TPointF& radius, float startAngle, float sweepAngle, float opacity);
  // Text in the current font and the fill colour, aligned in `r`; it may run
  // outside `r` rather than being cut.
  void FillText(const TRectF& r, UStringView text, float opacity, TTextAlign horizontal = TTextAlign::Leading,
                TTextAlign vertical = TTextAlign::Center);
  // Text wrapped at word boundaries inside `r`, the alignments counted in the
  // reading direction (Leading is the left for left-to-right text, the right
  // for right-to-left text).
  void FillTextWrapped(const TRectF& r, UStringView text, float opacity, TTextAlign horizontal, TTextAlign vertical,
                       bool rightToLeft);
  void DrawBitmap(const TBitmap& bitmap, const TRectF& source, const TRectF& dest, float opacity);

  void IntersectClipRect(const TRectF& r);
  void SetScale(float sx, float sy);

 private:
  void ApplyStroke();
  void ApplyFill();
  void ApplyFont();

  std::unique_ptr<QPainter> ownPainter_;
  QPainter* painter_;
  ITextMeasurer* measurer_;
};

// Qt's arc angles (1/16 degree, counter-clockwise) for an arc given in our
// convention (degrees, clockwise on screen).
struct TQtArc {
  int Start16, Span16;
};
TQtArc ToQtArc(float startAngle, float sweepAngle);

}  // namespace plat
