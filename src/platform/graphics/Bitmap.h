#pragma once
// A 32-bit ARGB bitmap. Reads what Qt's image codecs read (PNG, JPEG, BMP,
// GIF, TIFF, ICO, TGA, WebP, ...) by content, and writes PNG, JPEG, BMP, TIFF,
// ICO and WebP by the file's extension. A picture is refused before it is
// decoded when its header declares more than kMaxBitmapPixels pixels. Qt
// stays behind the implementation.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

class QImage;

namespace plat {

class TStream;

enum class TImageFormat { Png, Jpeg, Bmp, Tiff, Ico, WebP };

// The largest picture read, in pixels: 64 Mi pixels, 256 MiB as ARGB.
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 26;

// The data is in no format the codecs read; the message names the file.
DVX_DECLARE_EXCEPTION(EUnsupportedPicture, Exception);
// The data claims a known format but cannot be decoded (truncated, broken,
// too large).
DVX_DECLARE_EXCEPTION(EInvalidPicture, Exception);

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

  // Throws EUnsupportedPicture or EInvalidPicture (both name the file) and
  // keeps the picture as it was when the data is not a picture we can decode.
  void LoadFromFile(const std::filesystem::path& path);
  void LoadFromBytes(const TBytes& bytes);
  void LoadFromStream(TStream& stream);  // reads what remains of the stream
  // The format comes from the extension (.png, .jpg/.jpeg/.jpe, .bmp, .tif/.tiff,
  // .ico, .webp), in any letter case.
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
