/*
 * Writes each settings record as a record header followed by its body: the one-word records
 * through WriteWordRecord with a 2-byte body, and DELTA with an 8-byte double.
 */
#include "engine/containers/SettingsRecords.h"

#include <bit>

#include "engine/core/DataStream.h"

namespace dzv {

namespace {
// Each boolean argument arrives here as 1 or 0 through the conversion from bool to uint16_t.
void WriteWordRecord(IDataStream& stream, uint16_t id, uint16_t value) {
  stream.WriteRecordHeader(id, 2);
  stream.WriteUInt16(value);
}
}  // namespace

void WriteHideObjRecord(IDataStream& stream, uint16_t mode) { WriteWordRecord(stream, 0x008D, mode); }
void WriteDateModeRecord(IDataStream& stream, bool dates1904) { WriteWordRecord(stream, 0x0022, dates1904); }
void WriteBackupRecord(IDataStream& stream, bool backup) { WriteWordRecord(stream, 0x0040, backup); }
void WritePrecisionRecord(IDataStream& stream, bool precisionAsDisplayed) {
  // The word is the negation of the argument: true writes 0, and false writes 1.
  WriteWordRecord(stream, 0x000E, !precisionAsDisplayed);
}
void WriteRefreshAllRecord(IDataStream& stream, bool refreshAll) { WriteWordRecord(stream, 0x01B7, refreshAll); }
void WriteCalcModeRecord(IDataStream& stream, uint16_t mode) { WriteWordRecord(stream, 0x000D, mode); }
void WriteCalcCountRecord(IDataStream& stream, uint16_t count) { WriteWordRecord(stream, 0x000C, count); }
void WriteUsesElfsRecord(IDataStream& stream, bool value) { WriteWordRecord(stream, 0x0160, value); }
void WriteRefModeRecord(IDataStream& stream, bool a1) { WriteWordRecord(stream, 0x000F, a1); }
void WriteIterationRecord(IDataStream& stream, bool iterate) { WriteWordRecord(stream, 0x0011, iterate); }
void WriteSaveRecalcRecord(IDataStream& stream, bool recalc) { WriteWordRecord(stream, 0x005F, recalc); }
void WriteGridSetRecord(IDataStream& stream, bool value) { WriteWordRecord(stream, 0x0082, value); }

void WriteDeltaRecord(IDataStream& stream, double maxChange) {
  stream.WriteRecordHeader(0x0010, 8);
  // The double's bit pattern is written as two 32-bit halves, low half first; the 8 body bytes
  // plus the 4-byte header give DeltaRecordSize 12.
  const auto bits = std::bit_cast<uint64_t>(maxChange);
  stream.WriteUInt32(static_cast<uint32_t>(bits));
  stream.WriteUInt32(static_cast<uint32_t>(bits >> 32));
}

}  // namespace dzv
