// Picture headers as the engine's graphics binding reads them: PNG, JPEG,
// GIF, BMP, TIFF, EMF and placeable WMF, as far as size, resolution and
// format. A damaged picture is the engine's "Image is invalid." error.
// fuzz-seeds: tests/data/images

#include "FuzzInput.h"
#include "engine/drawing/ImageHeader.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    (void)dzv::ReadImageHeader(fuzz::Bytes(data, size));
  } catch (const plat::Exception&) {
  }
  return 0;
}
