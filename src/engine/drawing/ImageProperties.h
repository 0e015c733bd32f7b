#pragma once
// The picture descriptions the workbook API hands out and takes back: what
// every picture-like object has, a picture on a sheet with its anchor and
// names, and a picture of a page header or footer with its size. They are
// shared (std::shared_ptr); Clone copies the fields and shares what they
// point to, CloneIntf gives a copy that owns copies of them.

#include <cstdint>
#include <memory>

#include "engine/core/ClientAnchor.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/MiscRecords.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ImagePropertiesIntf.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TXlsxObjectExtension;

class TBaseImageProperties : public TRefCountObject {
 public:
  TBaseImageProperties() = default;
  TBaseImageProperties(const TBaseImageProperties&) = default;
  TBaseImageProperties& operator=(const TBaseImageProperties&) = default;
  ~TBaseImageProperties() override = default;

  // A new description of the same class with every field copied; what the
  // fields point to is shared.
  virtual std::shared_ptr<TBaseImageProperties> Clone() const = 0;
  // A copy that owns copies of what this one points to.
  virtual std::shared_ptr<TBaseImageProperties> CloneIntf() const;
  // Same class and the same picture settings (the automatic formats, the
  // disabled and default-size flags, the picture flag and the picture fill
  // take no part).
  bool Equals(const TDudoZovObject* other) const override;

  // Four negative values store zeros.
  void SetCropArea(const TCropArea& value) { CropArea = value.IsNull() ? TCropArea::Empty() : value; }

  plat::UString FileName;
  TCropArea CropArea;
  int64_t TransparentColor = -1;  // none
  int32_t Contrast = 0x10000;
  int32_t Brightness = 0;
  int32_t Gamma = 0;
  bool Lock = true;
  bool Print = true;
  bool Published = false;
  bool Disabled = false;
  bool DefaultSize = false;
  bool AutoFill = false;
  bool AutoLine = false;
  bool AutoPict = true;
  plat::UString Macro;
  bool PreferRelativeSize = true;
  bool LockAspectRatio = true;
  bool Grayscale = false;
  bool BiLevel = false;
  // Set for header and footer pictures and sheet pictures, clear for other
  // drawing objects; copied, not compared.
  bool PictureFlag = true;
  // The picture as a DrawingML picture fill (form controls); may be absent.
  TFillStyleRef BlipFill;
};

// A picture of a page header or footer: its size instead of an anchor.
class THeaderOrFooterImageProperties final : public TBaseImageProperties {
 public:
  static std::shared_ptr<THeaderOrFooterImageProperties> CreateIntf() {
    return std::make_shared<THeaderOrFooterImageProperties>();
  }
  std::shared_ptr<TBaseImageProperties> Clone() const override {
    return std::make_shared<THeaderOrFooterImageProperties>(*this);
  }
  std::shared_ptr<TBaseImageProperties> CloneIntf() const override;
  bool Equals(const TDudoZovObject* other) const override;

  THeaderOrFooterAnchor Anchor;
};

// A picture of a sheet.
class TImageProperties : public TBaseImageProperties, public IImageProperties {
 public:
  TImageProperties() = default;
  TImageProperties(const TClientAnchor& anchor, plat::UString fileName) : Anchor(anchor) {
    FileName = std::move(fileName);
  }
  TImageProperties(const TClientAnchor& anchor, plat::UString shapeName, plat::UString fileName)
      : Anchor(anchor), ShapeName(std::move(shapeName)) {
    FileName = std::move(fileName);
  }
  TImageProperties(const TImageProperties&) = default;
  TImageProperties& operator=(const TImageProperties&) = default;
  ~TImageProperties() override;

  static std::shared_ptr<TImageProperties> CreateIntf() { return std::make_shared<TImageProperties>(); }
  static std::shared_ptr<TImageProperties> CreateIntf(const TClientAnchor& anchor, const plat::UString& shapeName,
                                                      const plat::UString& fileName) {
    return std::make_shared<TImageProperties>(anchor, shapeName, fileName);
  }

  std::shared_ptr<TBaseImageProperties> Clone() const override { return std::make_shared<TImageProperties>(*this); }
  std::shared_ptr<TBaseImageProperties> CloneIntf() const override;
  // The picture settings, the whole anchor and the three names.
  bool Equals(const TDudoZovObject* other) const override;

  // Rows and columns of the anchor one higher (0-based to 1-based) or one
  // lower: in place, or on a copy.
  TImageProperties& IncAnchor();
  TImageProperties& DecAnchor();
  std::shared_ptr<TImageProperties> IncAnchorCopy() const;
  std::shared_ptr<TImageProperties> DecAnchorCopy() const;

  TClientAnchor GetAnchor() const override { return Anchor; }
  plat::UString GetShapeName() const override { return ShapeName; }
  plat::UString GetAltText() const override { return AltText; }

  TClientAnchor Anchor;
  plat::UString ShapeName;  // "name"
  plat::UString AltText;    // "descr"
  plat::UString Title;      // "title"
  // The object's kept DrawingML graphic; its owner may take it away.
  std::shared_ptr<TXlsxObjectExtension> Extension;

 protected:
  // The settings and names of another picture (the class is checked by the
  // caller).
  bool ImageEquals(const TImageProperties& o) const;
};

}  // namespace dzv
