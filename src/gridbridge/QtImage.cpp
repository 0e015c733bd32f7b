/*
 * Implements Qt-backed engine pictures: decoding bytes into a platform bitmap, making new pictures
 * with per-pixel colour operations, and encoding to file formats. Each transform converts to
 * ARGB32 and rewrites every pixel with a small colour function. It then wraps the result through
 * Derived, which sets the raw format to Unknown, keeps the resolution and uses the default Argb32
 * pixel format. Encoding sends GIF to a separate writer and other types to QImage::save, with the
 * resolution set in dots per metre. Draw, RenderToBitmap and CreateMultiPageSaver only raise
 * not-in-binding errors.
 */
#include "gridbridge/QtImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/DzvMessages.h"
#include "engine/drawing/SystemGraphicsFactory.h"
#include "engine/drawing/SystemImage.h"
#include "gridbridge/GifWriter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace gridbridge {
namespace {

using dzv::TXlsImgType;

constexpr std::string_view kBinding = "Qt";
// Converts dpi to dots per metre. For example, 96 dpi gives 96 / 0.0254 ≈ 3779.5, which rounds to
// 3780.
constexpr double kInchesPerMetre = 0.0254;

// Clamps to 0..255 and then rounds half up: 127.5 becomes 128, -3 becomes 0 and 300 becomes 255.
int ToByte(double v) { return static_cast<int>(std::floor(std::clamp(v, 0.0, 255.0) + 0.5)); }

// The weights sum to 1, so the result stays within 0..255. For example, pure green (0,255,0) gives
// 150.45.
double Luminance(QRgb c) { return 0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c); }

// Runs f over every pixel of an ARGB32 copy of the image.
template <typename F>
plat::TBitmap MapPixels(const plat::TBitmap& source, F f) {
  plat::TBitmap result = source;
  QImage& image = result.Image();
  // The conversion makes each scanline hold 32-bit QRgb values, so the reinterpret_cast below
  // reads whole pixels.
  if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = f(line[x]);
  }
  return result;
}

QRgb GammaOf(QRgb c, double gamma) {
  // A gamma of 1 leaves the pixel unchanged, and a non-positive gamma is ignored. Otherwise each
  // colour channel v becomes 255·(v/255)^gamma, so gamma 2 maps 128 to 64. Alpha is kept.
  if (gamma == 1 || gamma <= 0) return c;
  const auto g = [gamma](int v) { return ToByte(255 * std::pow(v / 255.0, gamma)); };
  return qRgba(g(qRed(c)), g(qGreen(c)), g(qBlue(c)), qAlpha(c));
}

QRgb Grey(QRgb c) {
  const int v = ToByte(Luminance(c));
  return qRgba(v, v, v, qAlpha(c));
}

QRgb BlackOrWhite(QRgb c) {
  // The threshold is half of 255: grey 128 becomes white and grey 127 becomes black.
  const int v = Luminance(c) < 127.5 ? 0 : 255;
  return qRgba(v, v, v, qAlpha(c));
}

// The bounds may come in either order, so a key range given high-first still matches.
bool Within(int v, int low, int high) { return std::min(low, high) <= v && v <= std::max(low, high); }

// Returns null for any type other than these four. Encode turns null into a not-in-binding error,
// after GIF has already been handled.
const char* QtFormatName(TXlsImgType type) {
  switch (type) {
    case TXlsImgType::Png: return "PNG";
    case TXlsImgType::Jpeg: return "JPEG";
    case TXlsImgType::Bmp: return "BMP";
    case TXlsImgType::Tiff: return "TIFF";
    default: return nullptr;
  }
}

}  // namespace

TQtImage::TQtImage(plat::TBitmap bitmap, TXlsImgType rawFormat, double dpiX, double dpiY,
                   dzv::TUIPixelFormat pixelFormat)
    : bitmap_(std::move(bitmap)), rawFormat_(rawFormat), dpiX_(dpiX), dpiY_(dpiY), pixelFormat_(pixelFormat) {}

std::unique_ptr<TQtImage> TQtImage::Decode(const plat::TBytes& bytes, TXlsImgType rawFormat, double dpiX,
                                           double dpiY, dzv::TUIPixelFormat pixelFormat) {
  plat::TBitmap bitmap;
  try {
    bitmap.LoadFromBytes(bytes);
  } catch (const plat::Exception&) {
    dzv::DzvRaiseCoreError(47);
  }
  return std::make_unique<TQtImage>(std::move(bitmap), rawFormat, dpiX, dpiY, pixelFormat);
}

std::unique_ptr<TQtImage> TQtImage::Derived(plat::TBitmap bitmap) const {
  // Derived pictures have raw format Unknown, so saving them to a stream with FromFileName writes
  // PNG.
  return std::make_unique<TQtImage>(std::move(bitmap), TXlsImgType::Unknown, dpiX_, dpiY_);
}

std::unique_ptr<dzv::TUIImage> TQtImage::Transform(const dzv::TUIRectangle& crop, dzv::TUIColor transparentColor,
                                                   double brightness, double contrast, double gamma,
                                                   dzv::TUIImageColorMode mode) const {
  // toAlignedRect widens the crop to whole pixels, and the intersection clips it to the image. A
  // crop lying wholly outside the image gives an empty picture.
  const QRect area = QRectF(crop.Left, crop.Top, crop.Width, crop.Height).toAlignedRect() & bitmap_.Image().rect();
  plat::TBitmap cut;
  cut.Image() = bitmap_.Image().copy(area).convertToFormat(QImage::Format_ARGB32);
  // Passing the Empty colour turns colour keying off.
  const bool keyed = transparentColor != dzv::TUIColor::Empty();
  // Only RGB is compared and alpha is ignored, so a semi-transparent pixel of the key colour also
  // becomes fully transparent.
  const QRgb key = transparentColor.ToArgb() & 0xFFFFFF;
  return Derived(MapPixels(cut, [&](QRgb c) {
    // Keyed pixels keep their RGB but get alpha 0, and they skip every adjustment below.
    if (keyed && (c & 0xFFFFFF) == key) return qRgba(qRed(c), qGreen(c), qBlue(c), 0);
    // Contrast scales each channel around the midpoint, and brightness shifts it in units of the
    // full range. With contrast 2 and brightness 0, 192 clamps to 255 and 64 becomes 1.
    const auto adjust = [&](int v) { return ToByte(((v / 255.0 - 0.5) * contrast + 0.5 + brightness) * 255); };
    // Gamma is applied after brightness and contrast, and the colour mode is applied last.
    QRgb r = GammaOf(qRgba(adjust(qRed(c)), adjust(qGreen(c)), adjust(qBlue(c)), qAlpha(c)), gamma);
    if (mode == dzv::TUIImageColorMode::Grayscale) r = Grey(r);
    if (mode == dzv::TUIImageColorMode::BiLevel) r = BlackOrWhite(r);
    return r;
  }));
}

std::unique_ptr<dzv::TUIImage> TQtImage::ApplyAttributes(const dzv::TUIImageAttributes& attributes) const {
  // Only attributes built by this binding carry the fields read below; attributes from any other
  // binding raise not-in-binding.
  const auto* a = dynamic_cast<const TQtImageAttributes*>(&attributes);
  if (!a) dzv::RaiseNotInBinding("TUIImage.ApplyAttributes with attributes of another binding", kBinding);
  return Derived(MapPixels(bitmap_, [a](QRgb c) {
    // Matching uses the full ARGB value, including alpha. Only the first matching pair applies, so
    // with pairs a→b and b→c, a maps to b.
    for (const auto& [from, to] : a->Remap)
      if (c == from.ToArgb()) {
        c = to.ToArgb();
        break;
      }
    if (a->HasColorKey) {
      const QRgb lo = a->KeyLow.ToArgb(), hi = a->KeyHigh.ToArgb();
      // A remapped colour is keyed against its new value, with alpha ignored. A match becomes
      // transparent black and skips gamma.
      if (Within(qRed(c), qRed(lo), qRed(hi)) && Within(qGreen(c), qGreen(lo), qGreen(hi)) &&
          Within(qBlue(c), qBlue(lo), qBlue(hi)))
        return qRgba(0, 0, 0, 0);
    }
    return GammaOf(c, a->Gamma);
  }));
}

std::unique_ptr<dzv::TUIImage> TQtImage::ToBiLevel() const { return Derived(MapPixels(bitmap_, BlackOrWhite)); }

std::unique_ptr<dzv::TUIImage> TQtImage::ToGrayscale() const { return Derived(MapPixels(bitmap_, Grey)); }

std::unique_ptr<dzv::TUIImage> TQtImage::Reencode() const {
  // Round-trips the picture through GIF with a fixed 96 dpi and Indexed8, so the result does not
  // keep this image's resolution.
  const plat::TBytes gif = Encode(TXlsImgType::Gif);
  return Decode(gif, TXlsImgType::Gif, 96, 96, dzv::TUIPixelFormat::Indexed8);
}

void TQtImage::Draw(dzv::TUICanvas&, const dzv::TUIRectangle&) const {
  dzv::RaiseNotInBinding("TUIImage.Draw", kBinding);
}

std::unique_ptr<dzv::TUIImage> TQtImage::RenderToBitmap(int32_t, int32_t) const {
  dzv::RaiseNotInBinding("TUIImage.RenderToBitmap", kBinding);
}

std::unique_ptr<dzv::TUIMultiPageSaver> TQtImage::CreateMultiPageSaver(plat::TStream&, int32_t) const {
  dzv::RaiseNotInBinding("TUIImage.CreateMultiPageSaver", kBinding);
}

plat::TBytes TQtImage::Encode(TXlsImgType type) const {
  // GIF does not go through QImage::save, so the resolution setting below does not reach it.
  if (type == TXlsImgType::Gif) return EncodeGif(bitmap_.Image());
  const char* format = QtFormatName(type);
  if (!format) dzv::RaiseNotInBinding(std::string("TUIImage.SaveToStream as ") + dzv::ImageTypeName(type), kBinding);
  // Only JPEG is first converted to opaque RGB32; the other formats keep their alpha.
  QImage image = type == TXlsImgType::Jpeg ? bitmap_.Image().convertToFormat(QImage::Format_RGB32) : bitmap_.Image();
  image.setDotsPerMeterX(static_cast<int>(std::lround(dpiX_ / kInchesPerMetre)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(dpiY_ / kInchesPerMetre)));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // A failed save raises core error 47, the same error a failed decode raises.
  if (!image.save(&buffer, format)) dzv::DzvRaiseCoreError(47);
  return plat::TBytes(data.begin(), data.end());
}

TXlsImgType TQtImage::SaveToStream(plat::TStream& stream, TXlsImgType type) const {
  // For a stream, FromFileName means the raw format, or PNG when that is Unknown. The returned
  // type tells the caller what was actually written.
  if (type == TXlsImgType::FromFileName) type = rawFormat_ == TXlsImgType::Unknown ? TXlsImgType::Png : rawFormat_;
  stream.WriteBytes(Encode(type));
  return type;
}

void TQtImage::SaveToFile(const plat::UString& fileName, TXlsImgType type) const {
  // For a file, FromFileName follows the file's extension rather than the raw format.
  if (type == TXlsImgType::FromFileName) type = dzv::ImageTypeFromExtension(fileName);
  plat::WriteFileAtomically(std::filesystem::path(plat::ToUtf8(fileName)), Encode(type));
}

}  // namespace gridbridge
