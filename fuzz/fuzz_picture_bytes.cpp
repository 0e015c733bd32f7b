// Picture bytes as a workbook takes them when a picture is added: the type by
// signature, a JPEG's EXIF orientation and the shape turn it gives, the depth
// of a bitmap, a device-independent bitmap made a file and a file made a core
// bitmap, then the conversion of what a workbook cannot hold (without the
// graphics binding that is the engine's "Image is invalid." error).
// fuzz-seeds: tests/data/images

#include "FuzzInput.h"
#include "engine/containers/Pictures.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TBytes bytes = fuzz::Bytes(data, size);
  dzv::TXlsImgType type = dzv::GetImageType(bytes);
  const dzv::TJpegOrientationTransform turn = dzv::JpegOrientationTransform(dzv::GetJpegOrientation(bytes));
  if (turn.Rotation % 90 != 0) __builtin_trap();
  (void)dzv::IsBitmapAbove24Bits(bytes, 0);
  try {
    plat::TMemoryStream core;
    (void)dzv::BmpToCoreDib(bytes, core);
    (void)dzv::DibToBmp(bytes, 0);
  } catch (const plat::Exception&) {
  }
  try {
    dzv::NormalizeImage(bytes, type, size % 2 == 0);
  } catch (const plat::Exception&) {
  }
  return 0;
}
