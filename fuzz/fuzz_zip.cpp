// The zip reader: the central directory, then every entry read to its end.

#include "FuzzInput.h"
#include "engine/containers/Zip.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  try {
    dzv::TZippyReader zip(false);
    zip.Open(stream);
    for (int32_t i = 0; i < zip.Files().Count(); ++i) {
      try {
        auto entry = zip.GetEntryStream(zip.Files()[i].Name);
        uint8_t buffer[16384];
        while (entry->Read(buffer, sizeof buffer) > 0) {
        }
      } catch (const plat::Exception&) {
      }
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
