#pragma once
// What the header of a picture file tells: its format, pixel size and
// resolution, read without decoding the picture (PNG, JPEG, GIF, BMP, TIFF,
// EMF and placeable WMF).

#include <cstdint>

#include "engine/core/UIImage.h"
#include "engine/core/XlsImgType.h"
#include "platform/rtl/UString.h"

namespace dzv {

struct TImageHeader {
  TXlsImgType Format = TXlsImgType::Unknown;
  TUIImageKind Kind = TUIImageKind::Unknown;
  int32_t Width = 0, Height = 0;           // pixels
  double DpiX = 96, DpiY = 96;             // 96 where the file gives none
  TUIPixelFormat PixelFormat = TUIPixelFormat::Undefined;
};

// Raises the engine's "Image is invalid." for bytes that are no picture of
// these formats, are cut short, or give no positive size.
TImageHeader ReadImageHeader(const plat::TBytes& bytes);

}  // namespace dzv
