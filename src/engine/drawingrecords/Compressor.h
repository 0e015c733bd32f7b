#pragma once
// The zlib streams of the metafiles in the blip store: a zlib header, raw
// deflate data and the Adler-32 checksum, most significant byte first.

#include <cstdint>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

// A damaged compressed stream, with zlib's message.
class EDecompressionError : public plat::Exception {
 public:
  using plat::Exception::Exception;
};

class TCompressor {
 public:
  // Writes bytes from offset on as a zlib stream, at the engine's image
  // compression level.
  static void Compress(const plat::TBytes& bytes, int64_t offset, plat::TStream& stream);
  // Inflates the zlib stream that begins at offset (its checksum is not
  // checked). More than maxSize bytes out is a damaged stream; a negative
  // maxSize sets no limit.
  static void Decompress(const plat::TBytes& bytes, int64_t offset, plat::TStream& stream, int64_t maxSize = -1);
  // Writes a WMF or EMF with Compress, leaving out a placeable WMF header
  // unless noPlaceable is set.
  static void CompressMetafile(const plat::TBytes& bytes, plat::TStream& stream, bool noPlaceable);
  static uint32_t Adler32(const uint8_t* data, int64_t count);
};

inline constexpr uint32_t kPlaceableWmfKey = 0x9AC6CDD7;
inline constexpr int32_t kPlaceableWmfHeaderSize = 22;

}  // namespace dzv
