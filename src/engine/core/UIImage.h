#pragma once
// Images of the drawing layer as the engine sees them, and the attributes
// an image is drawn through. The graphics factory makes both.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/UIColor.h"
#include "engine/core/UIRectangle.h"
#include "engine/core/XlsImgType.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

class TUICanvas;
class TUIMultiPageSaver;

// Bitmap or metafile.
enum class TUIImageKind : int32_t { Unknown = 0, Bitmap = 1, Metafile = 2 };
// The binding's pixel formats; the engine passes them through.
enum class TUIPixelFormat : int32_t { Undefined = 0, Indexed1 = 1, Indexed8 = 8, Rgb24 = 24, Argb32 = 32 };
// How Transform recolours a picture.
enum class TUIImageColorMode : int32_t { Normal = 0, Grayscale = 1, BiLevel = 2 };

class TUIImageAttributes : public TDudoZovObject {
 public:
  virtual void SetGamma(double gamma) = 0;
  // Colours from low to high (each channel in its range) become transparent.
  virtual void SetColorKey(TUIColor low, TUIColor high) = 0;
  // Pixels of each old colour are drawn in the paired new colour.
  virtual void SetRemapTable(const std::vector<std::pair<TUIColor, TUIColor>>& map) = 0;

  static std::unique_ptr<TUIImageAttributes> Create();
  // For attributes held in a variable that may still be empty.
  static void EnsureGamma(std::unique_ptr<TUIImageAttributes>& attributes, double gamma);
  static void EnsureColorKey(std::unique_ptr<TUIImageAttributes>& attributes, TUIColor low, TUIColor high);
};

class TUIImage : public TDudoZovObject {
 public:
  TUIImage(const TUIImage&) = delete;
  TUIImage& operator=(const TUIImage&) = delete;

  virtual int32_t GetWidth() const = 0;   // pixels
  virtual int32_t GetHeight() const = 0;  // pixels
  virtual double GetHorizontalResolution() const = 0;  // dots per inch
  virtual double GetVerticalResolution() const = 0;
  // The format the image was decoded from (Unknown for a new image).
  virtual TXlsImgType GetRawFormat() const = 0;
  virtual TUIImageKind GetImageType() const = 0;
  virtual TUIPixelFormat GetPixelFormat() const = 0;
  // A new image cut to crop, with transparentColor (unless empty) made
  // transparent, then brightness (-1 .. 1, 0 none), contrast (factor, 1
  // none), gamma (1 none) and the colour mode applied.
  virtual std::unique_ptr<TUIImage> Transform(const TUIRectangle& crop, TUIColor transparentColor, double brightness,
                                              double contrast, double gamma, TUIImageColorMode mode) const = 0;
  // A new image of the same size and resolution drawn through attributes.
  virtual std::unique_ptr<TUIImage> ApplyAttributes(const TUIImageAttributes& attributes) const = 0;
  virtual std::unique_ptr<TUIImage> ToMonochrome() const { return ToBiLevel(); }
  virtual std::unique_ptr<TUIImage> ToBiLevel() const = 0;
  // Luminance 0.3 R + 0.59 G + 0.11 B in every channel, alpha kept.
  virtual std::unique_ptr<TUIImage> ToGrayscale() const = 0;
  // Saved as GIF and loaded again.
  virtual std::unique_ptr<TUIImage> Reencode() const = 0;
  virtual void Draw(TUICanvas& canvas, const TUIRectangle& rect) const = 0;
  // Writes the image encoded as type; answers the type written.
  virtual TXlsImgType SaveToStream(plat::TStream& stream, TXlsImgType type) const = 0;
  // FromFileName takes the type from the name (ImageTypeFromExtension).
  virtual void SaveToFile(const plat::UString& fileName, TXlsImgType type) const = 0;
  virtual std::unique_ptr<TUIImage> RenderToBitmap(int32_t width, int32_t height) const = 0;
  virtual std::unique_ptr<TUIMultiPageSaver> CreateMultiPageSaver(plat::TStream& stream, int32_t format) const = 0;

  // Decodes what remains of the stream through the installed factory.
  static std::unique_ptr<TUIImage> FromStream(plat::TStream& stream);

 protected:
  TUIImage() = default;
};

}  // namespace dzv
