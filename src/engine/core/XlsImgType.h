#pragma once
// The picture formats the engine knows by number, and the format a file
// name's extension names.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// Unknown (8) also asks a saver to take the format from the file name.
enum class TXlsImgType : int32_t {
  Emf = 0,
  Wmf = 1,
  Jpeg = 2,
  Png = 3,
  Bmp = 4,
  Pict = 5,
  Tiff = 6,
  Gif = 7,
  Unknown = 8,
  FromFileName = 8
};

// By the lower-cased extension: exactly ".emf", ".wmf", ".jpeg", ".png",
// ".bmp", ".pict", ".tiff" and ".gif"; any other name (".jpg" and ".tif"
// too) gives Png, as stored workbooks expect.
TXlsImgType ImageTypeFromExtension(plat::UStringView fileName);

}  // namespace dzv
