/*
 * Writes the Pocket Excel byte layout: multi-byte values low byte first, and strings as a length
 * prefix followed by UTF-16 code units.
 */
#include "engine/core/PxlStream.h"

#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {

void TPxlStream::WriteByte(uint8_t b) { stream_.WriteBuffer(&b, 1); }

void TPxlStream::WriteWord(uint16_t w) {
  // Low byte first whatever the host byte order, e.g. 0x1234 is written as 34 12.
  const uint8_t b[2] = {static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)};
  stream_.WriteBuffer(b, 2);
}

void TPxlStream::WriteBytes(const plat::TBytes& bytes, int32_t offset, int32_t count) {
  // A zero count returns before the range check, so any offset is accepted in that case.
  if (count == 0) return;
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > bytes.size())
    throw plat::ERangeError("Range check error");
  stream_.WriteBuffer(bytes.data() + offset, count);
}

void TPxlStream::WriteUnits(plat::UStringView text) {
  for (char16_t c : text) WriteWord(static_cast<uint16_t>(c));
}

void TPxlStream::WriteString(plat::UStringView text) {
  // The length is checked before anything is written, so a text that is too long leaves the stream
  // untouched.
  if (text.size() > 0xFF) DzvRaiseXlsError(15);
  WriteByte(static_cast<uint8_t>(text.size()));
  WriteUnits(text);
}

void TPxlStream::WriteString16(plat::UStringView text) {
  if (text.size() > 0xFFFF) DzvRaiseXlsError(15);
  WriteWord(static_cast<uint16_t>(text.size()));
  WriteUnits(text);
}

}  // namespace dzv
