/*
 * TBitmap owns a heap QImage and always holds one, since moves leave the source an empty image.
 * Pixel writes and clears first convert the image back to ARGB32. Loading goes through
 * DecodePicture, which checks size and format before decoding and replaces the image only on
 * success. Saving goes through Qt's writers, and SaveToFile picks the format from the extension
 * and writes through WriteFileAtomically.
 */
#include "platform/graphics/Bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

#include <limits>
#include <string>

namespace plat {
namespace {

// Names Qt's writers use; the fallback after the switch covers values outside the enum.
const char* QtFormatName(TImageFormat f) {
  switch (f) {
    case TImageFormat::Png: return "PNG";
    case TImageFormat::Jpeg: return "JPEG";
    case TImageFormat::Bmp: return "BMP";
    case TImageFormat::Tiff: return "TIFF";
    case TImageFormat::Ico: return "ICO";
    case TImageFormat::WebP: return "WEBP";
  }
  return "PNG";
}

}  // namespace

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}

// New pixels are filled as transparent because QImage leaves them uninitialised.
TBitmap::TBitmap(int width, int height)
    : image_(std::make_unique<QImage>(width, height, QImage::Format_ARGB32)) {
  image_->fill(Qt::transparent);
}

// Qt shares the pixel data between copies until one of them writes.
TBitmap::TBitmap(const TBitmap& other) : image_(std::make_unique<QImage>(*other.image_)) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) *image_ = *other.image_;
  return *this;
}

// The source is given a new empty image so that it stays usable after the move.
TBitmap::TBitmap(TBitmap&& other) noexcept : image_(std::move(other.image_)) {
  other.image_ = std::make_unique<QImage>();
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  std::swap(image_, other.image_);
  return *this;
}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return image_->width(); }
int TBitmap::Height() const { return image_->height(); }
// Both a null image and a zero-sized one count as empty.
bool TBitmap::IsEmpty() const { return image_->isNull() || image_->width() == 0 || image_->height() == 0; }

void TBitmap::SetSize(int width, int height) {
  *image_ = QImage(width, height, QImage::Format_ARGB32);
  image_->fill(Qt::transparent);
}

void TBitmap::Clear(TAlphaColor color) {
  // The caller may have changed the format through Image(), so ARGB32 is restored before filling.
  if (image_->format() != QImage::Format_ARGB32) *image_ = image_->convertToFormat(QImage::Format_ARGB32);
  image_->fill(QColor::fromRgba(color));
}

TAlphaColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) throw ERangeError("Pixel out of range");
  // QRgb uses the same ARGB layout as TAlphaColor, so no conversion is needed.
  return image_->pixel(x, y);
}

void TBitmap::SetPixel(int x, int y, TAlphaColor color) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) throw ERangeError("Pixel out of range");
  if (image_->format() != QImage::Format_ARGB32) *image_ = image_->convertToFormat(QImage::Format_ARGB32);
  image_->setPixel(x, y, color);
}

namespace {

// The size limit is checked from the header before decoding. For example, 10000 x 10000 =
// 100,000,000 pixels is more than 67,108,864 and is refused. A header with no size skips this
// check. fromRawData does not copy, which holds because bytes outlives the reader.
QImage DecodePicture(const TBytes& bytes, UStringView name) {
  const UString suffix = name.empty() ? UString() : u": " + UString(name);
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    throw EInvalidPicture(u"Picture file too large" + suffix);
  }
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) throw EUnsupportedPicture(u"Unsupported picture format" + suffix);
  const QSize size = reader.size();
  if (size.isValid() && int64_t{size.width()} * size.height() > kMaxBitmapPixels) {
    throw EInvalidPicture(u"Picture too large (" + FromUtf8(std::to_string(size.width())) + u" x " +
                          FromUtf8(std::to_string(size.height())) + u")" + suffix);
  }
  QImage img;
  if (!reader.read(&img) || img.isNull()) throw EInvalidPicture(u"Bitmap image is not valid" + suffix);
  return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// The image is assigned only after decoding returns, so a throw leaves it unchanged.
void TBitmap::LoadFromBytes(const TBytes& bytes) { *image_ = DecodePicture(bytes, {}); }

void TBitmap::LoadFromFile(const std::filesystem::path& path) {
  *image_ = DecodePicture(ReadFileBytes(path), FromUtf8(path.string()));
}

void TBitmap::LoadFromStream(TStream& stream) { LoadFromBytes(stream.ReadBytes(0)); }

TBytes TBitmap::SaveToBytes(TImageFormat format, int quality) const {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // JPEG has no alpha channel, so the image is converted to RGB32; binding the temporary to a
  // const reference keeps it alive until the save ends.
  const QImage& img = format == TImageFormat::Jpeg ? image_->convertToFormat(QImage::Format_RGB32) : *image_;
  if (!img.save(&buffer, QtFormatName(format), quality)) throw Exception("Cannot save the picture");
  return TBytes(data.begin(), data.end());
}

void TBitmap::SaveToFile(const std::filesystem::path& path, int quality) const {
  // An unknown extension throws before any file is written.
  WriteFileAtomically(path, SaveToBytes(ImageFormatFromPath(path), quality));
}

void TBitmap::SaveToStream(TStream& stream, TImageFormat format, int quality) const {
  stream.WriteBytes(SaveToBytes(format, quality));
}

const QImage& TBitmap::Image() const { return *image_; }
QImage& TBitmap::Image() { return *image_; }

TImageFormat ImageFormatFromPath(const std::filesystem::path& path) {
  // The extension is lowercased, e.g. "Photo.JPG" gives ".jpg" and so Jpeg. A name without an
  // extension gives an empty string, which throws.
  UString ext = LowerCase(FromUtf8(path.extension().string()));
  if (ext == u".png") return TImageFormat::Png;
  if (ext == u".jpg" || ext == u".jpeg" || ext == u".jpe") return TImageFormat::Jpeg;
  if (ext == u".bmp") return TImageFormat::Bmp;
  if (ext == u".tif" || ext == u".tiff") return TImageFormat::Tiff;
  if (ext == u".ico") return TImageFormat::Ico;
  if (ext == u".webp") return TImageFormat::WebP;
  throw EUnsupportedPicture(u"Unsupported picture format \"" + ext + u"\": " + FromUtf8(path.string()));
}

}  // namespace plat
