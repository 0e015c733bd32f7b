#pragma once
// A 32-bit ARGB bitmap. Loads and saves PNG, JPEG and BMP by content or by
// the file's extension. Qt stays behind the implementation.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/UString.h"

class QImage;

namespace plat {

class TStream;

enum class TImageFormat { Png, Jpeg, Bmp };

class TBitmap {
 public:
  TBitmap();
  TBitmap(int width, int height);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&&) noexcept;
  TBitmap& operator=(TBitmap&&) noexcept;
  ~TBitmap();

  int Width() const;
  int Height() const;
  bool IsEmpty() const;
  void SetSize(int width, int height);
  void Clear(TAlphaColor color);
  TAlphaColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TAlphaColor color);

  // Throws plat::Exception when the data is not a picture we can decode.
  void LoadFromFile(const std::filesystem::path& path);
  void LoadFromBytes(const TBytes& bytes);
  void LoadFromStream(TStream& stream);  // reads what remains of the stream
  // The format comes from the extension (.png, .jpg/.jpeg, .bmp).
  void SaveToFile(const std::filesystem::path& path, int quality = -1) const;
  TBytes SaveToBytes(TImageFormat format, int quality = -1) const;
  void SaveToStream(TStream& stream, TImageFormat format = TImageFormat::Png, int quality = -1) const;

  // The Qt image underneath, for the Qt-based layers.
  const QImage& Image() const;
  QImage& Image();

 private:
  std::unique_ptr<QImage> image_;
};

// The format a file name's extension names; throws for unknown extensions.
TImageFormat ImageFormatFromPath(const std::filesystem::path& path);

}  // namespace plat
