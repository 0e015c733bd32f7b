// The compound file reader: the directory, then every stream read to its end.
// fuzz-seeds: tests/data/ole2

#include "FuzzInput.h"
#include "engine/containers/Ole2File.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  try {
    dzv::TOle2File file(stream, true);
    if (file.NotOle2()) return 0;
    // A failure in one stream only ends that stream. The loop moves on to the next path.
    for (const auto& path : file.GetStreamPaths()) {
      try {
        if (!file.SelectStream(path, true)) continue;
        uint8_t buffer[16384];
        // The stream is read in 16384-byte pieces, and the last read takes only what is left. For
        // example, a 20000-byte stream is read as 16384 then 3616 bytes.
        for (int64_t left = file.GetStreamSize(); left > 0; left -= static_cast<int64_t>(sizeof buffer))
          file.Read(buffer, std::min<int64_t>(left, sizeof buffer));
      } catch (const plat::Exception&) {
      }
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
