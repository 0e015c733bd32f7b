/*
 * Helpers that move bytes between streams and byte arrays, or write small values little-endian.
 * The array helpers return early on a zero count, before any bounds check. Otherwise they raise
 * the range error when offset and count would leave the array.
 */
#include "engine/containers/StreamRoutines.h"

#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

int64_t ReadStreamBytesAt(plat::TStream& stream, plat::TBytes& bytes, size_t offset, bool exact, size_t count) {
  if (count == 0) return 0;
  // The check is written as count > size - offset so no sum can overflow; offset <= size is tested
  // first so the subtraction cannot wrap.
  if (offset > bytes.size() || count > bytes.size() - offset) throw plat::ERangeError("Range check error");
  if (exact) {
    StreamReadExact(stream, bytes.data() + offset, static_cast<int64_t>(count));
    return static_cast<int64_t>(count);
  }
  // Without exact, a partial read is accepted and its length returned; only a read of nothing
  // raises message 101.
  const int64_t got = stream.Read(bytes.data() + offset, static_cast<int64_t>(count));
  if (got <= 0)
    throw plat::EReadError(DzvGetMessage(101, {TVarRec(static_cast<int64_t>(count))}));
  return got;
}

void WriteStreamBytes(plat::TStream& stream, const plat::TBytes& bytes, size_t offset, size_t count) {
  if (count == 0) return;
  if (offset > bytes.size() || count > bytes.size() - offset) throw plat::ERangeError("Range check error");
  StreamWriteAll(stream, bytes.data() + offset, static_cast<int64_t>(count));
}

void WriteInt32ToStream(plat::TStream& stream, int32_t value) {
  // Bytes are written low first, whatever the host byte order.
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  stream.WriteBuffer(b, 4);
}

void WriteByteToStream(plat::TStream& stream, uint8_t value) { stream.WriteBuffer(&value, 1); }

void CopyStreamToMemoryStream(plat::TStream& source, plat::TMemoryStream& target) {
  uint8_t block[4095];
  int64_t n;
  while ((n = source.Read(block, sizeof block)) > 0) target.WriteBuffer(block, n);
}

}  // namespace dzv
