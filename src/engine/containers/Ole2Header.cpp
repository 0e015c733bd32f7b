/*
 * Reads and checks the compound-file header at the stream's current position, then keeps its first
 * 76 bytes as one block. The constructor records the start position and checks the signature. It
 * checks the sector geometry and counts the sectors that follow the header. Accessors read and
 * patch fields in Data, and WriteTo writes the block back out unchanged.
 */
#include "engine/containers/Ole2Header.h"

#include <cstring>

#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"
#include "engine/containers/Ole2Io.h"

namespace dzv {

const uint8_t TOle2Header::kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Data starts as 76 zero bytes, so a stream reported as not OLE2 still has a block of the full
// size.
TOle2Header::TOle2Header(plat::TStream& stream, bool allowNotOle2) : Data(kDataSize, 0) {
  StartPosition = stream.Position();
  const int64_t available = stream.Size() - StartPosition;
  // A stream with fewer than 76 bytes left is treated as not OLE2 without any read.
  bool isOle2 = available >= kDataSize;
  if (isOle2) {
    Ole2ReadAt(stream, StartPosition, Data);
    isOle2 = std::memcmp(Data.data(), kSignature, sizeof kSignature) == 0;
  }
  if (!isOle2) {
    if (allowNotOle2) {
      NotOle2 = true;
      return;
    }
    throw plat::Exception(DzvGetXlsMessage(XlsMsg::ErrFileIsNotXls));
  }

  // 512-byte sectors (major version 3) and 4096-byte sectors (version 4)
  // are read by the same arithmetic; the mini stream geometry is fixed.
  sectorShift_ = GetUInt16(30);
  // Only shifts 9 and 12 are accepted, which keeps SectorPosition's shift within range.
  if (sectorShift_ != 9 && sectorShift_ != 12) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  sectorSize_ = 1 << sectorShift_;
  miniStreamCutoff_ = GetUInt32(56);
  if (GetMiniSectorShift() != 6 || miniStreamCutoff_ != 4096) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // This equals (available - 1) >> shift, so a trailing partial sector counts as one; e.g. 2048
  // bytes with 512-byte sectors gives (1536 + 511) >> 9 = 3.
  sectorsInStream_ = available <= sectorSize_ ? 0 : (available - sectorSize_ + sectorSize_ - 1) >> sectorShift_;
}

void TOle2Header::WriteTo(plat::TStream& stream) const { Ole2Write(stream, Data); }

uint16_t TOle2Header::GetUInt16(int32_t offset) const { return BytesGetUInt16(Data, offset); }

uint32_t TOle2Header::GetUInt32(int32_t offset) const { return static_cast<uint32_t>(BytesGetUInt32(Data, offset)); }

void TOle2Header::SetUInt32(int32_t offset, uint32_t value) { BytesSetUInt32(Data, offset, value); }

}  // namespace dzv
