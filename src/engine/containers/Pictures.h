#pragma once
// Picture bytes as workbooks hold them: the type by signature, conversion of
// types a workbook file cannot hold into PNG, the orientation of a JPEG
// photo, and device-independent bitmaps to and from bitmap files.

#include <cstdint>
#include <functional>

#include "engine/core/XlsImgType.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

TXlsImgType GetImageType(const plat::TBytes& bytes);
TXlsImgType GetImageTypeAt(const plat::TBytes& bytes, size_t offset);

// Decodes picture bytes and encodes them as target (PNG or BMP), answering
// the bytes and the type written. The engine holds no image codecs of its
// own: the graphics binding installs one at start-up.
using TImageToPngConverter =
    std::function<plat::TBytes(const plat::TBytes& bytes, TXlsImgType target, TXlsImgType& typeWritten)>;
void SetImageToPngConverter(TImageToPngConverter converter);
// Through the installed converter; "Image is invalid." without one.
void ConvertImage(const plat::TBytes& bytes, TXlsImgType target, TXlsImgType& type, plat::TBytes& newBytes);

// Converts pictures a workbook cannot hold (unrecognised, GIF, TIFF, and
// BMP above 24 bits, or every BMP when bitmaps are not allowed) into PNG;
// raises "Image is invalid." when that fails to give a storable type.
void NormalizeImage(plat::TBytes& bytes, TXlsImgType& type, bool bitmapsAllowed);
void ConvertImageToPng(const plat::TBytes& bytes, TXlsImgType& type, plat::TBytes& newBytes);

// 0 for none or normal, else the EXIF orientation less one (1 mirrored
// horizontally ... 7 rotated 90 degrees counter-clockwise).
int32_t GetJpegOrientation(const plat::TBytes& bytes);

// How a picture of that orientation is shown upright: turned clockwise by
// Rotation degrees, then mirrored as the shape flips say (FlipH is the shape
// atom's 0x40 bit, FlipV its 0x80 bit). Values outside 0..7 show as stored.
struct TJpegOrientationTransform {
  int32_t Rotation = 0;
  bool FlipH = false;
  bool FlipV = false;
};
TJpegOrientationTransform JpegOrientationTransform(int32_t orientation);

// A bitmap file: a 14-byte file header before the DIB that starts at offset.
plat::TBytes DibToBmp(const plat::TBytes& dib, size_t offset);
// Writes the bitmap of a BMP file with a 12-byte core header; false when the
// file cannot be written so.
bool BmpToCoreDib(const plat::TBytes& bmp, plat::TStream& stream);
bool IsBitmapAbove24Bits(const plat::TBytes& bytes, size_t offset);

}  // namespace dzv
