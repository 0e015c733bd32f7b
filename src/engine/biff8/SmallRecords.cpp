/*
 * Builds and edits the bodies of RECALCID and BOOKEXT in place through TxBaseRecord's offset
 * accessors, and each new body starts with its own record id. SHEETEXT is instead parsed by Create
 * into a colour and two flags. Body then rebuilds it as a fresh 40-byte body on every save,
 * choosing the palette index from the workbook given. TWorkbookLoader only holds the state of one
 * load.
 */
#include "engine/biff8/SmallRecords.h"

#include <cstring>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

TRecalcIdRecord::TRecalcIdRecord(uint32_t build) : TxBaseRecord(kId, plat::TBytes(8, 0)) {
  // The body repeats the record id in its first two bytes and keeps the build at offset 4.
  SetUInt16(0, kId);
  SetUInt32(4, build);
}

std::unique_ptr<TBaseRecord> TRecalcIdRecord::ShallowClone() const {
  return std::make_unique<TRecalcIdRecord>(Id, Data);
}

uint32_t TRecalcIdRecord::GetBuild() const { return DataSize() < 8 ? 0 : GetUInt32(4); }

void TRecalcIdRecord::SetBuild(uint32_t build) {
  // A body read shorter than 8 bytes is zero-padded and given its id first, so the write at offset
  // 4 stays inside it.
  if (DataSize() < 8) {
    Data.resize(8, 0);
    SetUInt16(0, kId);
  }
  SetUInt32(4, build);
}

TBookExtRecord::TBookExtRecord() : TxBaseRecord(kId, plat::TBytes(22, 0)) {
  SetUInt16(0, kId);
  // Offset 12 holds the body's own length, 22 here.
  SetUInt32(12, 22);
  Data[20] = 2;
}

std::unique_ptr<TBaseRecord> TBookExtRecord::ShallowClone() const { return std::make_unique<TBookExtRecord>(Id, Data); }

void TBookExtRecord::SetBit16(int32_t pos, uint16_t mask, bool value) {
  // Reads, modifies and writes back one 16-bit word: the mask bits are set or cleared and the
  // others are kept.
  const uint16_t w = GetUInt16(pos);
  SetUInt16(pos, static_cast<uint16_t>(value ? (w | mask) : (w & ~mask)));
}

bool TBookExtRecord::GetConditionalOption(int32_t which, int32_t bit) const {
  // which picks the byte at 20 + which and bit picks the bit in it; for example, which 1 with bit
  // 3 tests bit 3 of byte 21.
  const size_t pos = static_cast<size_t>(20 + which);
  if (pos >= Data.size()) return false;
  return ((Data[pos] >> bit) & 1) != 0;
}

void TBookExtRecord::SetConditionalOption(int32_t which, int32_t bit, bool value) {
  const size_t pos = static_cast<size_t>(20 + which);
  if (pos >= Data.size()) return;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  Data[pos] = static_cast<uint8_t>(value ? (Data[pos] | mask) : (Data[pos] & ~mask));
}

TSheetExtRecord::TSheetExtRecord(const TExcelColor& tabColor) : TabColor(tabColor) {}

std::unique_ptr<TSheetExtRecord> TSheetExtRecord::Create(const plat::TBytes& body) {
  // The low 7 bits of the dword at 16 give the palette index the colour starts from.
  const int32_t plain = static_cast<int32_t>(BytesGetUInt32(body, 16) & 0x7F);
  auto record = std::make_unique<TSheetExtRecord>(TExcelColor::FromBiff8Index(plain));
  if (body.size() >= 40) {
    if (static_cast<int32_t>(BytesGetUInt32(body, 20) & 0x7F) == plain)
      record->TabColor = TExcelColor::FromBiff8Structure(body, 24, 32, -1, false, 28, 28);
    // The flags are bit 7 of the dword at 20 and bit 8 (bit 0 of byte 21); Body writes them back
    // in the same places.
    record->CondFmtCalc = (body[20] & 0x80) != 0;
    record->NotPublished = (body[21] & 1) != 0;
  }
  return record;
}

std::unique_ptr<TBaseRecord> TSheetExtRecord::ShallowClone() const {
  auto copy = std::make_unique<TSheetExtRecord>(TabColor);
  copy->CondFmtCalc = CondFmtCalc;
  copy->NotPublished = NotPublished;
  return copy;
}

std::unique_ptr<TBaseRecord> TSheetExtRecord::Clone(TSheetInfo* /*sheetInfo*/) const { return ShallowClone(); }

plat::TBytes TSheetExtRecord::Body(IColorWorkbook* workbook) const {
  plat::TBytes body(40, 0);
  BytesSetUInt16(body, 0, kId);
  BytesSetUInt32(body, 12, 40);
  // The tab's index names a palette entry: a fixed colour takes the entry
  // that holds it or is nearest.
  const bool searched = TabColor.ColorType == TColorType::RGB || TabColor.ColorType == TColorType::Theme;
  // RGB and theme colours are looked up in the workbook's palette; without a workbook, and for the
  // other kinds, the colour's own BIFF8 index is used.
  int32_t index = searched && workbook ? workbook->Biff8ColorIndex(TabColor.ToColor(workbook), true)
                                       : TabColor.GetBiff8Index(workbook, 0);
  // An index outside 8..63 is written as 127, so 5 and 64 both become 127.
  if (index < 8 || index > 63) index = 127;
  BytesSetUInt32(body, 16, static_cast<uint32_t>(index));
  // The same index goes again at 20, with the flags in bits 7 and 8: index 10 with both flags set
  // gives 0x18A.
  BytesSetUInt32(body, 20, static_cast<uint32_t>(index | (CondFmtCalc ? 0x80 : 0) | (NotPublished ? 0x100 : 0)));
  uint32_t kind = 0, value = 0;
  switch (TabColor.ColorType) {
    case TColorType::Automatic: break;
    case TColorType::Indexed:
      kind = 1;
      value = static_cast<uint32_t>(index);
      break;
    case TColorType::RGB: {
      kind = 2;
      const TUIColor c = TabColor.RGB;
      // Red goes in the low byte, then green, then blue, with 0xFF on top: R 0x12, G 0x34 and B
      // 0x56 give 0xFF563412.
      value = c.GetR() | (uint32_t(c.GetG()) << 8) | (uint32_t(c.GetB()) << 16) | 0xFF000000u;
      break;
    }
    case TColorType::Theme:
      kind = 3;
      value = static_cast<uint32_t>(TabColor.Theme);
      break;
    default: DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  }
  BytesSetUInt32(body, 24, kind);
  BytesSetUInt32(body, 28, value);
  // The tint's 8 bytes are copied as they lie in memory, with no byte-order conversion.
  std::memcpy(body.data() + 32, &TabColor.Tint, 8);
  return body;
}

void TSheetExtRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t /*row*/) {
  // Body runs before the header is written, so a colour that raises in Body leaves no partial
  // record in the stream.
  const plat::TBytes body = Body(SaveWorkbook(saveData));
  // The header length of 40 matches TotalSizeNoHeaders; TotalSize adds the 4 header bytes to give
  // 44.
  writer.WriteRecordHeader(kId, 40);
  writer.WriteBytes(body, 40);
}

TWorkbookLoader::TWorkbookLoader() = default;
TWorkbookLoader::~TWorkbookLoader() = default;

}  // namespace dzv
