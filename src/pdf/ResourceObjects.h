#pragma once
// Images, axial gradients (shading, function, pattern) and link annotations
// of a PDF document, written at the end of the document.

#include <memory>
#include <vector>

#include "pdf/OutputWriter.h"
#include "pdf/PDFLibObjects.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Geometry.h"

namespace pdf {

inline constexpr int kImageWritePhase = 2;
inline constexpr int kAnnotationWritePhase = 3;
inline constexpr int kShadingWritePhase = 4;
inline constexpr int kPatternWritePhase = 5;

class TDvxGeneralPDFLibXObject : public TDvxGeneralPDFLibObject {
 public:
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
};

class TDvxGeneralPDFLibBitmap : public TDvxGeneralPDFLibXObject {
 public:
  TDvxGeneralPDFLibBitmap(TDvxGeneralPDFLib* lib, const plat::TBitmap& bitmap, TDvxPDFGraphicsLibImageType type,
                          float quality, TAlphaColor background);
  std::string RefNameBase() const override { return "IM"; }
  int WritePhase() const override { return kImageWritePhase; }
  void Write() override;
  // Same pixels, quality and background: the image can be reused.
  bool SameImage(const plat::TBitmap& bitmap, float quality, TAlphaColor background) const;

  plat::TBitmap Bitmap;
  TDvxPDFGraphicsLibImageType ImageType;
  float Quality;
  TAlphaColor BackgroundColor;
};

class TDvxGeneralPDFLibShadingFunction;

class TDvxGeneralPDFLibShading : public TDvxGeneralPDFLibObject {
 public:
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
  int WritePhase() const override { return kShadingWritePhase; }
  void Write() override;
  // The axis of the gradient: x0 y0 x1 y1.
  virtual std::string RectAsString() const { return "0 0 0 0"; }
  TDvxGeneralPDFLibShadingFunction* Function = nullptr;
  plat::TRectF Rect;
};

class TDvxGeneralPDFLibLinearGradient : public TDvxGeneralPDFLibShading {
 public:
  TDvxGeneralPDFLibLinearGradient(TDvxGeneralPDFLib* lib, TDvxGraphicsFillOrientation o)
      : TDvxGeneralPDFLibShading(lib), FillOrientation(o) {}
  std::string RectAsString() const override;
  TDvxGraphicsFillOrientation FillOrientation;
};

class TDvxGeneralPDFLibShadingSubFunction : public TDvxGeneralPDFLibObject {
 public:
  TDvxGeneralPDFLibShadingSubFunction(TDvxGeneralPDFLib* lib, TAlphaColor from, TAlphaColor to)
      : TDvxGeneralPDFLibObject(lib), FillColor(from), FillColorTo(to) {}
  int WritePhase() const override { return kShadingWritePhase; }
  void Write() override;
  TAlphaColor FillColor, FillColorTo;
};

class TDvxGeneralPDFLibShadingFunction : public TDvxGeneralPDFLibObject {
 public:
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
  int WritePhase() const override { return kShadingWritePhase; }
  void Write() override;
  std::vector<TDvxGeneralPDFLibShadingSubFunction*> SubFunctions;
};

class TDvxGeneralPDFLibPattern : public TDvxGeneralPDFLibObject {
 public:
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
  std::string RefNameBase() const override { return "PT"; }
  int WritePhase() const override { return kPatternWritePhase; }
  void Write() override;
  TDvxGeneralPDFLibShading* Shading = nullptr;
};

class TDvxGeneralPDFLibAnnotation : public TDvxGeneralPDFLibObject {
 public:
  using TDvxGeneralPDFLibObject::TDvxGeneralPDFLibObject;
  int WritePhase() const override { return kAnnotationWritePhase; }
  plat::TRectF Rect;
};

class TDvxGeneralPDFLibURL : public TDvxGeneralPDFLibAnnotation {
 public:
  using TDvxGeneralPDFLibAnnotation::TDvxGeneralPDFLibAnnotation;
  void Write() override;
  plat::UString URL;
};

// The URL as the literal string of a URI action: only http, https and mailto
// links are accepted (empty result otherwise); characters outside printable
// ASCII are percent-encoded as UTF-8 and \ ( ) are escaped.
std::string URIActionString(const plat::UString& url);

}  // namespace pdf
