#pragma once
// Small stream routines the containers share.

#include <cstdint>

#include "platform/rtl/Stream.h"

namespace dzv {

// Fills bytes[offset, offset + count). With exact a short read raises the
// stream read error; without, one read is made and only a read that gives
// nothing raises ("End of stream reached with {count} bytes left to read").
// Answers the bytes read.
int64_t ReadStreamBytesAt(plat::TStream& stream, plat::TBytes& bytes, size_t offset, bool exact, size_t count);
void WriteStreamBytes(plat::TStream& stream, const plat::TBytes& bytes, size_t offset, size_t count);
void WriteInt32ToStream(plat::TStream& stream, int32_t value);
void WriteByteToStream(plat::TStream& stream, uint8_t value);
// From the source's position to its end.
void CopyStreamToMemoryStream(plat::TStream& source, plat::TMemoryStream& target);

}  // namespace dzv
