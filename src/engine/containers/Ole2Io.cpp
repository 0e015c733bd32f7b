/*
 * Reads an exact span at a given position and writes spans or runs of one fill byte. A short read
 * raises an error instead of returning fewer bytes, so callers never see a buffer that is only
 * partly filled.
 */
#include "engine/containers/Ole2Io.h"

#include <algorithm>
#include <vector>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

void Ole2ReadAt(plat::TStream& stream, int64_t position, std::span<uint8_t> buffer) {
  stream.SetPosition(position);
  size_t done = 0;
  while (done < buffer.size()) {
    const int64_t got = stream.Read(buffer.data() + done, static_cast<int64_t>(buffer.size() - done));
    // A read returning zero or less counts as end of stream; the message carries the bytes still
    // missing.
    if (got <= 0) throw plat::EReadError(DzvGetMessage(101, {static_cast<int64_t>(buffer.size() - done)}));
    done += static_cast<size_t>(got);
  }
}

void Ole2Write(plat::TStream& stream, std::span<const uint8_t> bytes) {
  StreamWriteAll(stream, bytes.data(), static_cast<int64_t>(bytes.size()));
}

void Ole2WriteFill(plat::TStream& stream, uint8_t value, int64_t count) {
  // A count of zero or less writes nothing.
  if (count <= 0) return;
  // One buffer of at most 64 KiB is reused; e.g. count 100000 writes 65536 bytes, then 34464.
  const std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(count, 65536)), value);
  while (count > 0) {
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(block.size()));
    StreamWriteAll(stream, block.data(), n);
    count -= n;
  }
}

}  // namespace dzv
