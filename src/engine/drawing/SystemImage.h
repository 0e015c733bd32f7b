#pragma once
// A picture of the engine's binding: the file's bytes and what its header
// tells. It saves itself unchanged in its own format; anything that needs
// pixels raises.

#include "engine/core/UIImage.h"
#include "engine/drawing/ImageHeader.h"

namespace dzv {

class TSystemImage : public TUIImage {
 public:
  // Raises "Image is invalid." when the header cannot be read.
  explicit TSystemImage(plat::TBytes bytes);

  int32_t GetWidth() const override { return header_.Width; }
  int32_t GetHeight() const override { return header_.Height; }
  double GetHorizontalResolution() const override { return header_.DpiX; }
  double GetVerticalResolution() const override { return header_.DpiY; }
  TXlsImgType GetRawFormat() const override { return header_.Format; }
  TUIImageKind GetImageType() const override { return header_.Kind; }
  TUIPixelFormat GetPixelFormat() const override { return header_.PixelFormat; }
  std::unique_ptr<TUIImage> Transform(const TUIRectangle& crop, TUIColor transparentColor, double brightness,
                                      double contrast, double gamma, TUIImageColorMode mode) const override;
  std::unique_ptr<TUIImage> ApplyAttributes(const TUIImageAttributes& attributes) const override;
  std::unique_ptr<TUIImage> ToBiLevel() const override;
  std::unique_ptr<TUIImage> ToGrayscale() const override;
  std::unique_ptr<TUIImage> Reencode() const override;
  void Draw(TUICanvas& canvas, const TUIRectangle& rect) const override;
  // Only in the picture's own format (or FromFileName, meaning it).
  TXlsImgType SaveToStream(plat::TStream& stream, TXlsImgType type) const override;
  void SaveToFile(const plat::UString& fileName, TXlsImgType type) const override;
  std::unique_ptr<TUIImage> RenderToBitmap(int32_t width, int32_t height) const override;
  std::unique_ptr<TUIMultiPageSaver> CreateMultiPageSaver(plat::TStream& stream, int32_t format) const override;

  const plat::TBytes& Bytes() const { return bytes_; }
  const TImageHeader& Header() const { return header_; }

 private:
  plat::TBytes bytes_;
  TImageHeader header_;
};

// The name of a picture format in messages ("PNG", "JPEG" ...).
const char* ImageTypeName(TXlsImgType type);

}  // namespace dzv
