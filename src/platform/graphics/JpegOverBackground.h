#pragma once
// JPEG encoding of a bitmap laid over a background colour, so transparent
// parts take that colour.

#include "platform/graphics/AlphaColor.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/UString.h"

namespace plat {

// quality is 0 to 100. Throws plat::Exception when encoding fails.
TBytes EncodeJpegOverBackground(const TBitmap& bitmap, TAlphaColor background, int quality);

}  // namespace plat
