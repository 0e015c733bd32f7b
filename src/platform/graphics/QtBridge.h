#pragma once
// Conversions between our graphics types and Qt's, for the Qt-based sources
// of this folder only.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include "platform/graphics/AlphaColor.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace plat::qt {

// Every image we paint or measure on is 96 DPI, so a font of Size n is n
// pixels high, as the editor's sizes mean.
inline constexpr int kDotsPerMeter96Dpi = 3780;

inline QString ToQString(UStringView s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}
inline QColor ToQColor(TAlphaColor c) { return QColor::fromRgba(c); }
inline QRectF ToQRectF(const TRectF& r) { return QRectF(r.Left, r.Top, r.Width(), r.Height()); }
inline QPointF ToQPointF(const TPointF& p) { return QPointF(p.X, p.Y); }

// The Qt font for `font`: the family (the stand-in family for the symbol
// font) with the CJK fall-back behind it, size converted from pixels to
// points at 96 DPI (8 when the size is not positive).
QFont ToQFont(const TFont& font);

}  // namespace plat::qt
