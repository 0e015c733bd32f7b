/*
 * Replays stored record bytes through a record writer, and makes the counting writer refuse to
 * hand out encryption data.
 */
#include "engine/core/DataStream.h"

#include "platform/rtl/Exception.h"

namespace dzv {

void WriteRecordBytes(IDataStream& writer, const plat::TBytes& records) {
  size_t at = 0;
  // Each pass reads a little-endian id and size; trailing bytes shorter than a header are ignored,
  // and a body that runs past the end raises.
  while (at + 4 <= records.size()) {
    const uint16_t id = static_cast<uint16_t>(records[at] | (records[at + 1] << 8));
    const uint16_t size = static_cast<uint16_t>(records[at + 2] | (records[at + 3] << 8));
    if (at + 4 + size > records.size()) throw plat::Exception("A record runs past its bytes");
    writer.WriteRecordHeader(id, size);
    if (size > 0) writer.WriteBytesRange(records, static_cast<int32_t>(at + 4), size);
    at += 4 + static_cast<size_t>(size);
  }
}

TEncryptionData& TCountingDataStream::GetEncryptionData() {
  throw plat::Exception("The counting record writer does not encrypt");
}

}  // namespace dzv
