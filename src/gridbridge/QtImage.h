#pragma once
// Pictures of the Qt graphics binding: decoded pixels in the platform
// graphics layer's bitmap, with the resolution and format the file's header
// gave; and the attributes a picture is drawn through.

#include <vector>

#include "engine/core/UIImage.h"
#include "platform/graphics/Bitmap.h"

namespace gridbridge {

class TQtImageAttributes : public dzv::TUIImageAttributes {
 public:
  void SetGamma(double gamma) override { Gamma = gamma; }
  void SetColorKey(dzv::TUIColor low, dzv::TUIColor high) override {
    HasColorKey = true;
    KeyLow = low;
    KeyHigh = high;
  }
  void SetRemapTable(const std::vector<std::pair<dzv::TUIColor, dzv::TUIColor>>& map) override { Remap = map; }

  double Gamma = 1;
  bool HasColorKey = false;
  dzv::TUIColor KeyLow, KeyHigh;
  std::vector<std::pair<dzv::TUIColor, dzv::TUIColor>> Remap;
};

class TQtImage : public dzv::TUIImage {
 public:
  TQtImage(plat::TBitmap bitmap, dzv::TXlsImgType rawFormat, double dpiX, double dpiY,
           dzv::TUIPixelFormat pixelFormat = dzv::TUIPixelFormat::Argb32);
  // Raises the engine's "Image is invalid." when Qt cannot decode the bytes.
  static std::unique_ptr<TQtImage> Decode(const plat::TBytes& bytes, dzv::TXlsImgType rawFormat, double dpiX,
                                          double dpiY, dzv::TUIPixelFormat pixelFormat);

  int32_t GetWidth() const override { return bitmap_.Width(); }
  int32_t GetHeight() const override { return bitmap_.Height(); }
  double GetHorizontalResolution() const override { return dpiX_; }
  double GetVerticalResolution() const override { return dpiY_; }
  dzv::TXlsImgType GetRawFormat() const override { return rawFormat_; }
  dzv::TUIImageKind GetImageType() const override { return dzv::TUIImageKind::Bitmap; }
  dzv::TUIPixelFormat GetPixelFormat() const override { return pixelFormat_; }
  std::unique_ptr<dzv::TUIImage> Transform(const dzv::TUIRectangle& crop, dzv::TUIColor transparentColor,
                                           double brightness, double contrast, double gamma,
                                           dzv::TUIImageColorMode mode) const override;
  // Colour map first, then the colour key, then gamma.
  std::unique_ptr<dzv::TUIImage> ApplyAttributes(const dzv::TUIImageAttributes& attributes) const override;
  // Black where the luminance is below one half, white elsewhere.
  std::unique_ptr<dzv::TUIImage> ToBiLevel() const override;
  std::unique_ptr<dzv::TUIImage> ToGrayscale() const override;
  std::unique_ptr<dzv::TUIImage> Reencode() const override;
  void Draw(dzv::TUICanvas& canvas, const dzv::TUIRectangle& rect) const override;
  // PNG, JPEG, BMP, GIF and TIFF; FromFileName means the raw format.
  dzv::TXlsImgType SaveToStream(plat::TStream& stream, dzv::TXlsImgType type) const override;
  void SaveToFile(const plat::UString& fileName, dzv::TXlsImgType type) const override;
  std::unique_ptr<dzv::TUIImage> RenderToBitmap(int32_t width, int32_t height) const override;
  std::unique_ptr<dzv::TUIMultiPageSaver> CreateMultiPageSaver(plat::TStream& stream, int32_t format) const override;

  const plat::TBitmap& Bitmap() const { return bitmap_; }

 private:
  plat::TBytes Encode(dzv::TXlsImgType type) const;
  std::unique_ptr<TQtImage> Derived(plat::TBitmap bitmap) const;

  plat::TBitmap bitmap_;
  dzv::TXlsImgType rawFormat_;
  double dpiX_, dpiY_;
  dzv::TUIPixelFormat pixelFormat_;
};

}  // namespace gridbridge
