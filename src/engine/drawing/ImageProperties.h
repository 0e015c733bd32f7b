#pragma once
// The picture descriptions the workbook API hands out and takes back: what
// every picture-like object has, a picture on a sheet with its anchor and
// names, and a picture of a page header or footer with its size.

#include <cstdint>
#include <memory>

#include "engine/core/ClientAnchor.h"
#include "engine/core/MiscRecords.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TBaseImageProperties {
 public:
  virtual ~TBaseImageProperties() = default;
  virtual std::unique_ptr<TBaseImageProperties> Clone() const = 0;

  plat::UString FileName;
  TCropArea CropArea;
  int64_t TransparentColor = -1;  // none
  int32_t Brightness = 0;
  int32_t Contrast = 0x10000;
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
  bool BiLevel = false;
  bool Grayscale = false;
  bool PictureFlag = true;
};

// A picture of a sheet.
class TImageProperties final : public TBaseImageProperties {
 public:
  TImageProperties() = default;
  TImageProperties(const TClientAnchor& anchor, plat::UString fileName) : Anchor(anchor) {
    FileName = std::move(fileName);
  }
  std::unique_ptr<TBaseImageProperties> Clone() const override { return std::make_unique<TImageProperties>(*this); }

  TClientAnchor Anchor;
  plat::UString ShapeName;
  plat::UString AltText;
  plat::UString Title;
};

// A picture of a page header or footer: its size instead of an anchor.
class THeaderOrFooterImageProperties final : public TBaseImageProperties {
 public:
  std::unique_ptr<TBaseImageProperties> Clone() const override {
    return std::make_unique<THeaderOrFooterImageProperties>(*this);
  }

  THeaderOrFooterAnchor Anchor;
};

}  // namespace dzv
