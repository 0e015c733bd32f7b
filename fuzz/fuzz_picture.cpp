// Picture files as the drawings tab opens them: any format Qt's codecs read,
// refused before decoding when the header declares too many pixels; a
// picture that decodes is run through the invert filter.
// fuzz-seeds: tests/data/pictures
// fuzz-seeds: tests/data/images

#include "FuzzInput.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageFilters.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    plat::TBitmap picture;
    picture.LoadFromBytes(fuzz::Bytes(data, size));
    if (int64_t{picture.Width()} * picture.Height() <= 1 << 20) {
      (void)plat::TFilterManager::FilterByName(u"Invert")->Apply(picture);
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
