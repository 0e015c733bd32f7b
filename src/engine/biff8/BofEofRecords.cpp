/*
 * Builds, checks and writes the BOF and EOF records. Both BOF constructors reject a body whose
 * first 16-bit field is not 0x0600, or that is shorter than four bytes. The factory methods start
 * from one fixed 16-byte template and patch the substream type, or the build and history bytes. On
 * save, the ten bytes at offset 4 are always replaced by a stamp chosen by save mode, so TotalSize
 * and SaveToStream must agree on a body of at least 14 bytes.
 */
#include "engine/biff8/BofEofRecords.h"

#include <algorithm>
#include <array>

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DataStream.h"
#include "engine/core/PxlStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

constexpr int32_t kOldVersionMessage = 16;
constexpr uint16_t kBiff8Version = 0x0600;
constexpr int32_t kStampOffset = 4;
constexpr int32_t kStampSize = 10;
// Version 0x0600, globals, build 8106, year 1997, flags 0x000100C9, lowest
// version 6, last saved 4.
constexpr std::array<uint8_t, 16> kTemplate = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07,
                                               0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};
// The version stamps a save writes at offset 4: the first for save mode 1.
constexpr std::array<uint8_t, kStampSize> kStampMode1 = {0x1C, 0x20, 0xCD, 0x07, 0xC9, 0xC0, 0x00, 0x00, 0x06, 0x03};
constexpr std::array<uint8_t, kStampSize> kStampDefault = {0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04};

// The version test runs first, so a two- or three-byte body of another version raises message 16
// rather than the invalid-file message. An empty or one-byte body skips the version test and fails
// the size test.
void CheckVersion(const plat::TBytes& data) {
  if (data.size() >= 2 && static_cast<uint16_t>(data[0] | (data[1] << 8)) != kBiff8Version)
    DzvRaiseXlsError(kOldVersionMessage);
  // Version and substream type are the least a BOF carries.
  if (data.size() < 4) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
}

// Bytes 2-3 take the substream type little-endian, and the rest stays as the template. For
// example, kWorksheet 0x0010 gives body[2] = 0x10 and body[3] = 0x00.
plat::TBytes TemplateWithType(uint16_t type) {
  plat::TBytes body(kTemplate.begin(), kTemplate.end());
  body[2] = static_cast<uint8_t>(type);
  body[3] = static_cast<uint8_t>(type >> 8);
  return body;
}

}  // namespace

TBOFRecord::TBOFRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord)
    : TxBaseRecord(id, std::move(data), continueRecord) {
  CheckVersion(Data);
}

TBOFRecord::TBOFRecord(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) { CheckVersion(Data); }

std::unique_ptr<TBaseRecord> TBOFRecord::ShallowClone() const { return std::make_unique<TBOFRecord>(Id, Data); }

// A body under 14 bytes has no byte 13 and counts as v2003. Value 8 is split by the build at
// offset 4: 16729 or less gives v2016, above gives v2019. Any value not listed gives v2019.
TSpreadsheetFormat TBOFRecord::GetLastSavedVersion() const {
  if (DataSize() < 14) return TSpreadsheetFormat::v2003;
  switch (Data[13]) {
    case 0:
    case 1:
    case 2:
    case 3: return TSpreadsheetFormat::v2003;
    case 4: return TSpreadsheetFormat::v2007;
    case 6: return TSpreadsheetFormat::v2010;
    case 7: return TSpreadsheetFormat::v2013;
    case 8: return GetUInt16(4) <= 16729 ? TSpreadsheetFormat::v2016 : TSpreadsheetFormat::v2019;
    default: return TSpreadsheetFormat::v2019;
  }
}

// A build above zero replaces bytes 4-5 with its low 16 bits, while -1 keeps the template's build.
// A lastEdited below 5 leaves byte 13 as the template has it. Example: lastEdited 6 with build
// 16000 writes byte 13 = 8, and GetLastSavedVersion then reads v2016 because 16000 <= 16729.
std::unique_ptr<TBOFRecord> TBOFRecord::CreateGlobalsBOF(int32_t lastEdited, int32_t build) {
  plat::TBytes body(kTemplate.begin(), kTemplate.end());
  if (build > 0) {
    body[4] = static_cast<uint8_t>(build);
    body[5] = static_cast<uint8_t>(build >> 8);
  }
  if (lastEdited == 5) {
    body[13] = 6;
  } else if (lastEdited >= 6) {
    // Bits 14-17 of the history flags: the newest application that edited it.
    if (build < 14420) {
      body[13] = 7;
      body[10] = 1;
      body[9] |= 0xC0;
    } else {
      body[13] = 8;
      body[10] = 2;
      body[9] &= 0x3F;
    }
  }
  return std::make_unique<TBOFRecord>(kId, std::move(body));
}

std::unique_ptr<TBOFRecord> TBOFRecord::CreateBOFLike(const TBOFRecord& other) {
  // A globals BOF is rebuilt with lastEdited 4 and build -1, which leaves the template untouched.
  // Any other type keeps only its substream type; the rest of other's body is not carried over.
  if (other.BOFType() == kGlobals) return CreateGlobalsBOF(4, -1);
  return std::make_unique<TBOFRecord>(kId, TemplateWithType(other.BOFType()));
}

std::unique_ptr<TBOFRecord> TBOFRecord::CreateWorksheetBOF() {
  return std::make_unique<TBOFRecord>(kId, TemplateWithType(kWorksheet));
}

std::unique_ptr<TBOFRecord> TBOFRecord::CreateBOFForSheetKind(int32_t kind) {
  // Kinds 0 and 2 both map to a worksheet BOF, and any unlisted kind gets a globals BOF.
  switch (kind) {
    case 0:
    case 2: return std::make_unique<TBOFRecord>(kId, TemplateWithType(kWorksheet));
    case 1: return std::make_unique<TBOFRecord>(kId, TemplateWithType(kChart));
    case 3: return std::make_unique<TBOFRecord>(kId, TemplateWithType(kMacroSheet));
    default: return std::make_unique<TBOFRecord>(kId, TemplateWithType(kGlobals));
  }
}

void TBOFRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t /*row*/) {
  if (saveData != nullptr && saveData->HasSaveOption(kSaveNoBof)) return;
  // The size is never below 14, so the stamp always fits. The body is the first four bytes of
  // Data, zero-padded if shorter, then the stamp, then any bytes past 14. Example: a 16-byte body
  // writes 4 + 10 + 2 = 16 bytes, and a 4-byte body writes 14.
  const int32_t size = std::max(DataSize(), kStampOffset + kStampSize);
  writer.WriteRecordHeader(static_cast<uint16_t>(Id), static_cast<uint16_t>(size));
  // A BOF is never encrypted: its body goes out as it stands.
  plat::TBytes body(Data.begin(), Data.begin() + std::min(DataSize(), kStampOffset));
  body.resize(kStampOffset);
  const auto& stamp = saveData != nullptr && saveData->SaveMode == 1 ? kStampMode1 : kStampDefault;
  body.insert(body.end(), stamp.begin(), stamp.end());
  if (DataSize() > kStampOffset + kStampSize) body.insert(body.end(), Data.begin() + kStampOffset + kStampSize, Data.end());
  writer.WriteRawBytes(body, static_cast<int32_t>(body.size()));
}

// The 4 is the record header. The rest must equal the size SaveToStream writes, or record offsets
// computed from it would drift.
int32_t TBOFRecord::TotalSize() const { return 4 + std::max(DataSize(), kStampOffset + kStampSize); }

// Writes byte 9, the word 0x010F and then the type. Any type other than globals or worksheet
// throws before anything is written.
void TBOFRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) {
  const uint16_t type = BOFType();
  if (type != kGlobals && type != kWorksheet)
    throw EDudoZovException(u"Only streams valid on Pxl are Globals and Worksheets");
  pxl.WriteByte(9);
  pxl.WriteWord(0x010F);
  pxl.WriteWord(type);
}

std::unique_ptr<TBaseRecord> TEOFRecord::ShallowClone() const { return std::make_unique<TEOFRecord>(Id, Data); }

void TEOFRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) { pxl.WriteByte(10); }

}  // namespace dzv
