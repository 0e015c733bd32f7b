/*
 * Flattens a bitmap onto an opaque background colour and encodes the result as JPEG bytes, because
 * JPEG keeps no alpha; Qt does the blending and the encoding.
 */
#include "platform/graphics/JpegOverBackground.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "platform/rtl/Exception.h"

namespace plat {

TBytes EncodeJpegOverBackground(const TBitmap& bitmap, TAlphaColor background, int quality) {
  const QImage& source = bitmap.Image();
  QImage canvas(source.size(), QImage::Format_RGB32);
  // The alpha is forced to opaque, so even a translucent background colour gives solid pixels.
  canvas.fill(QColor::fromRgba(0xFF000000u | background));
  {
    QPainter painter(&canvas);
    painter.drawImage(0, 0, source);
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!canvas.save(&buffer, "JPEG", quality)) throw Exception("Cannot encode the picture as JPEG");
  return TBytes(data.begin(), data.end());
}

}  // namespace plat
