/*
 * Edits and writes several small sheet and workbook option records whose bodies are kept raw in
 * Data and changed in place through offset getters and setters. Each ShallowClone rebuilds its
 * record from the id and the Data. WsBoolFromBytes and WsBoolWord convert between TSheetOptions
 * and a 16-bit option word, and the Write helpers emit records with a header and a two-byte body.
 */
#include "engine/biff8/OptionRecords.h"

#include <algorithm>
#include <array>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/PxlStream.h"

namespace dzv {

std::unique_ptr<TBaseRecord> TGutsRecord::ShallowClone() const {
  auto copy = std::make_unique<TGutsRecord>(Id, Data);
  copy->Recalc = Recalc;
  return copy;
}

// The body is grown to 8 bytes first. Examples: level 0 or below writes 0 and 0; level 1 writes 41
// and 2; level 7 writes 113 and 8, the same as any level above 7.
void TGutsRecord::SetLevel(int32_t gutterPos, int32_t levelPos, int32_t level) {
  if (DataSize() < 8) Data.resize(8, 0);
  int32_t gutter = 0, word = 0;
  if (level > 7) {
    gutter = 113;
    word = 8;
  } else if (level >= 1) {
    gutter = 12 * (level + 1) + 17;
    word = level + 1;
  }
  SetUInt16(gutterPos, static_cast<uint16_t>(gutter));
  SetUInt16(levelPos, static_cast<uint16_t>(word));
}

// Rows use offsets 0 and 4, and columns (below) use offsets 2 and 6.
void TGutsRecord::SetRowLevel(int32_t level) { SetLevel(0, 4, level); }
void TGutsRecord::SetColLevel(int32_t level) { SetLevel(2, 6, level); }

std::unique_ptr<TBaseRecord> TDefaultRowHeightRecord::ShallowClone() const {
  return std::make_unique<TDefaultRowHeightRecord>(Id, Data);
}

void TDefaultRowHeightRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) {
  pxl.WriteByte(0x25);
  // Only bit 1 of the options goes out, as a word; the height follows low byte first.
  pxl.WriteWord(static_cast<uint16_t>((GetOptions() >> 1) & 1));
  const uint16_t height = GetUInt16(2);
  pxl.WriteByte(static_cast<uint8_t>(height));
  pxl.WriteByte(static_cast<uint8_t>(height >> 8));
}

std::unique_ptr<TSyncRecord> TSyncRecord::Create(const plat::TBytes& body) {
  return std::make_unique<TSyncRecord>(BytesGetUInt16(body, 0), BytesGetUInt16(body, 2));
}

void TSyncRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  writer.WriteRecordHeader(kId, 4);
  writer.WriteUInt16(static_cast<uint16_t>(Row));
  writer.WriteUInt16(static_cast<uint16_t>(Col));
}

std::unique_ptr<TBaseRecord> TBookBoolRecord::ShallowClone() const {
  return std::make_unique<TBookBoolRecord>(Id, Data);
}

void TBookBoolRecord::SetUpdateLinks(int32_t mode) {
  if (mode < 0 || mode > 2) return;
  // Modes outside 0 to 2 are ignored. The mode fills bits 5 and 6 and the other bits are kept, so
  // a byte of 0x7F with mode 1 becomes 0x3F. The at(0) read throws on an empty body before
  // anything is written.
  Data[0] = static_cast<uint8_t>((Data.at(0) & ~0x60) | (mode << 5));
}

void TBookBoolRecord::SetOption(int32_t mask, bool clear) {
  const uint16_t word = GetUInt16(0);
  // A set bit in mask is cleared when clear is true and set otherwise; no other bits change.
  SetUInt16(0, static_cast<uint16_t>(clear ? (word & ~mask) : (word | mask)));
}

// The id goes in the first two bytes, bytes 2 to 11 stay zero, and each value takes 4 bytes from
// offset 12. Three values give a 24-byte body.
plat::TBytes TFrtFlagRecord::NewBody(int32_t id, std::span<const uint32_t> values) {
  plat::TBytes body(12 + 4 * values.size(), 0);
  BytesSetUInt16(body, 0, static_cast<uint32_t>(id));
  for (size_t i = 0; i < values.size(); ++i) BytesSetUInt32(body, static_cast<int64_t>(12 + 4 * i), values[i]);
  return body;
}

namespace {
// These are the words at offsets 12, 16 and 20, which SetThreadCount treats as enabled, user-set
// and thread count.
constexpr std::array<uint32_t, 3> kNewMtr{1, 0, 1};
}

TMTRSettingsRecord::TMTRSettingsRecord() : TFrtFlagRecord(kId, NewBody(kId, kNewMtr)) {}

TMTRSettingsRecord::TMTRSettingsRecord(int32_t id, plat::TBytes data) : TFrtFlagRecord(id, std::move(data)) {
  // A stored thread count of 0 is raised to 1 by writing the low byte.
  if (DataSize() >= 24 && GetUInt32(20) == 0) Data[20] = 1;
}

std::unique_ptr<TBaseRecord> TMTRSettingsRecord::ShallowClone() const {
  return std::make_unique<TMTRSettingsRecord>(Id, Data);
}

// Returns 0 when the enabled word is not 1 and -1 when the user-set word is not 1; otherwise it
// returns the stored count.
int32_t TMTRSettingsRecord::GetThreadCount() const {
  if (GetUInt32(12) != 1) return 0;
  if (GetUInt32(16) != 1) return -1;
  return static_cast<int32_t>(GetUInt32(20));
}

// A count of 0 disables the setting. A negative count leaves it enabled but not user-set, with 1
// thread, and GetThreadCount then returns -1. A positive count is capped, so 2000 is stored as
// 1024.
void TMTRSettingsRecord::SetThreadCount(int32_t count) {
  if (DataSize() < 24) Data.resize(24, 0);
  uint32_t enabled = 1, userSet = 0, threads = 1;
  if (count == 0) {
    enabled = 0;
  } else if (count >= 1) {
    userSet = 1;
    threads = static_cast<uint32_t>(std::min(count, 1024));
  }
  SetUInt32(12, enabled);
  SetUInt32(16, userSet);
  SetUInt32(20, threads);
}

std::unique_ptr<TBaseRecord> TSortDataRecord::ShallowClone() const {
  return std::make_unique<TSortDataRecord>(Id, Data);
}

void SetDefaultSheetOptions(TSheetOptions& options) {
  options = TSheetOptions();
  options.ShowAutoBreaks = true;
  options.RowSumsBelow = true;
  options.ColSumsRight = true;
  options.DisplayGuts = true;
}

TSheetOptions WsBoolFromBytes(const plat::TBytes& body) {
  const uint16_t w = BytesGetUInt16(body, 0);
  auto bit = [w](int n) { return ((w >> n) & 1) != 0; };
  TSheetOptions o;
  o.ShowAutoBreaks = bit(0);
  o.Dialog = bit(4);
  o.ApplyStyles = bit(5);
  o.RowSumsBelow = bit(6);
  o.ColSumsRight = bit(7);
  o.FitToPage = bit(8);
  // Either bit 10 or bit 11 sets DisplayGuts, but WsBoolWord writes only bit 10. A word with only
  // bit 11 set therefore comes back with bit 10 instead, and bits 1 to 3 and 9 are lost.
  o.DisplayGuts = bit(10) || bit(11);
  o.SyncHoriz = bit(12);
  o.SyncVert = bit(13);
  o.AltExprEval = bit(14);
  o.AltFormulaEntry = bit(15);
  return o;
}

uint16_t WsBoolWord(const TSheetOptions& o) {
  // One flag per bit from 0 to 15; the unused bits stay false.
  const std::array<bool, 16> bits{o.ShowAutoBreaks, false,        false,         false,       o.Dialog,
                                  o.ApplyStyles,    o.RowSumsBelow, o.ColSumsRight, o.FitToPage, false,
                                  o.DisplayGuts,    false,        o.SyncHoriz,   o.SyncVert,  o.AltExprEval,
                                  o.AltFormulaEntry};
  return static_cast<uint16_t>(BooleansToBitMask(bits));
}

void WriteWsBool(IDataStream& writer, const TSheetOptions& options) {
  writer.WriteRecordHeader(0x0081, 2);
  writer.WriteUInt16(WsBoolWord(options));
}

void WritePrintHeaders(IDataStream& writer, bool value) {
  writer.WriteRecordHeader(0x002A, 2);
  writer.WriteUInt16(value ? 1 : 0);
}

void WritePrintGridLines(IDataStream& writer, bool value) {
  writer.WriteRecordHeader(0x002B, 2);
  writer.WriteUInt16(value ? 1 : 0);
}

// True for the six listed ids and for every id from 0x0802 to 0x0807 inclusive.
bool IsQueryTableRecordId(int32_t id) {
  switch (id) {
    case 0x00CD:
    case 0x00DC:
    case 0x01AD:
    case 0x080A:
    case 0x0864:
    case 0x0895:
      return true;
    default:
      return id >= 0x0802 && id <= 0x0807;
  }
}

}  // namespace dzv
