/*
 * Reads and writes the fields of 128-byte compound-file directory entries at a byte offset in a
 * buffer: a UTF-16 name in bytes 0 to 63, its byte length at 64, type at 66, colour at 67, left,
 * right and child links at 68, 72 and 76, start sector at 116 and size at 120. TOle2Directory
 * keeps one entry in its own buffer, so its accessors use offset 0, and it caches the size for
 * WriteTo to store back.
 */
#include "engine/containers/Ole2Directory.h"

#include <algorithm>

#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"
#include "engine/containers/Ole2Io.h"

namespace dzv {

namespace {

// The sum is taken in 64 bits so a large offset cannot wrap. Example: in a 128-byte buffer at
// offset 64, the colour field needs 64 + 67 + 1 = 132 > 128 and fails.
void RequireEntryField(std::span<const uint8_t> bytes, int32_t offset, int32_t field, int32_t size) {
  if (offset < 0 || static_cast<int64_t>(offset) + field + size > static_cast<int64_t>(bytes.size()))
    throw plat::ERangeError("Range check error");
}

uint32_t GetLink(std::span<const uint8_t> bytes, int32_t offset, int32_t field) {
  return static_cast<uint32_t>(BytesGetUInt32(bytes, static_cast<int64_t>(offset) + field));
}

void SetLink(std::span<uint8_t> bytes, int32_t offset, int32_t field, uint32_t value) {
  BytesSetUInt32(bytes, static_cast<int64_t>(offset) + field, value);
}

}  // namespace

uint8_t EntryNameLength(std::span<const uint8_t> bytes, int32_t offset) {
  RequireEntryField(bytes, offset, 64, 1);
  return bytes[offset + 64];
}

plat::UString EntryName(std::span<const uint8_t> bytes, int32_t offset) {
  // The range test on the length byte also covers the name, whose at most 31 characters end before
  // byte 64.
  const int32_t length = EntryNameLength(bytes, offset);
  // Two bytes of the length are not part of the name, so a length of 18 gives 8 characters; 0, 1
  // and anything above 64 give an empty name.
  if (length < 2 || length > 64) return {};
  // An odd byte count leaves its last byte out.
  const int32_t units = (length - 2) / 2;
  plat::UString name(static_cast<size_t>(units), u'\0');
  for (int32_t i = 0; i < units; ++i)
    name[i] = static_cast<char16_t>(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
  return name;
}

uint8_t EntryType(std::span<const uint8_t> bytes, int32_t offset) {
  RequireEntryField(bytes, offset, 66, 1);
  return bytes[offset + 66];
}

uint8_t EntryColour(std::span<const uint8_t> bytes, int32_t offset) {
  RequireEntryField(bytes, offset, 67, 1);
  return bytes[offset + 67];
}

void SetEntryColour(std::span<uint8_t> bytes, int32_t offset, uint8_t colour) {
  RequireEntryField(bytes, offset, 67, 1);
  bytes[offset + 67] = colour;
}

uint32_t EntryLeft(std::span<const uint8_t> bytes, int32_t offset) { return GetLink(bytes, offset, 68); }
void SetEntryLeft(std::span<uint8_t> bytes, int32_t offset, uint32_t value) { SetLink(bytes, offset, 68, value); }
uint32_t EntryRight(std::span<const uint8_t> bytes, int32_t offset) { return GetLink(bytes, offset, 72); }
void SetEntryRight(std::span<uint8_t> bytes, int32_t offset, uint32_t value) { SetLink(bytes, offset, 72, value); }
uint32_t EntryChild(std::span<const uint8_t> bytes, int32_t offset) { return GetLink(bytes, offset, 76); }
void SetEntryChild(std::span<uint8_t> bytes, int32_t offset, uint32_t value) { SetLink(bytes, offset, 76, value); }

// Start sector and size are read without a range test: callers hand in
// whole entries.
uint32_t EntryStartSector(std::span<const uint8_t> bytes, int32_t offset) {
  return BytesToUInt32(bytes.data() + offset + 116);
}
void SetEntryStartSector(std::span<uint8_t> bytes, int32_t offset, uint32_t value) {
  BytesSetUInt32(bytes, static_cast<int64_t>(offset) + 116, value);
}
uint32_t EntrySize(std::span<const uint8_t> bytes, int32_t offset) {
  return BytesToUInt32(bytes.data() + offset + 120);
}
void SetEntrySize(std::span<uint8_t> bytes, int32_t offset, uint32_t value) {
  BytesSetUInt32(bytes, static_cast<int64_t>(offset) + 120, value);
}

void ClearEntry(std::span<uint8_t> bytes, int32_t offset) {
  // One range test for the whole entry guards the unchecked fills below.
  RequireEntryField(bytes, offset, 0, kDirEntrySize);
  std::fill(bytes.begin() + offset, bytes.begin() + offset + 68, 0);
  // 0xFFFFFFFF in a link field means no sibling or child.
  SetEntryLeft(bytes, offset, 0xFFFFFFFFu);
  SetEntryRight(bytes, offset, 0xFFFFFFFFu);
  SetEntryChild(bytes, offset, 0xFFFFFFFFu);
  std::fill(bytes.begin() + offset + 80, bytes.begin() + offset + kDirEntrySize, 0);
}

TOle2Directory::TOle2Directory(std::span<const uint8_t> bytes) : data_(bytes.begin(), bytes.end()) {
  // Only a whole entry is accepted, which keeps the untested start-sector and size reads inside
  // the copy.
  if (data_.size() != kDirEntrySize) throw plat::ERangeError("Range check error");
  StreamSize = EntrySize(data_, 0);
}

void TOle2Directory::WriteTo(plat::TStream& stream) {
  // The cast keeps the low 32 bits of StreamSize.
  SetEntrySize(data_, 0, static_cast<uint32_t>(StreamSize));
  Ole2Write(stream, data_);
}

TOneDirEntry& TDirEntryList::Entry(uint32_t index) const {
  // The unsigned comparison puts 0xFFFFFFFF, the no-link value, outside the list too.
  if (index >= static_cast<uint32_t>(Count())) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  return *GetItem(static_cast<int32_t>(index));
}

}  // namespace dzv
