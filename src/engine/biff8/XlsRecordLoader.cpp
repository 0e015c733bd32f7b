/*
 * Reads BIFF8 records from an OLE2 stream for the binary loader. It keeps one 4-byte header read
 * ahead in header_, with its stream offset in headerPos_, so RecordId and RecordSize describe the
 * record whose body comes next. Bodies are decrypted when an encryption engine is present, and
 * ReadRecord joins continuation records through the base class, passing in ReadBody and
 * NextHeader. LoadRawRecord, SkipRecord and SeekToSheet also call NextHeader after consuming a
 * body, so a header is always loaded for the next call.
 */
#include "engine/biff8/XlsRecordLoader.h"

#include <algorithm>
#include <array>

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/RecordDispatcher.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
constexpr int32_t kInterfaceHdrId = 0x00E1;
constexpr int32_t kBoundSheetId = 0x0085;
// BLANK, NUMBER, LABEL and BOOLERR: the cells that virtual mode reads.
bool IsVirtualCellId(int32_t id) { return id == 0x0201 || id == 0x0203 || id == 0x0204 || id == 0x0205; }
}  // namespace

TXlsRecordLoader::TXlsRecordLoader(TOle2File& ole, TWorkbookGlobals* globals, TFunctionCache* functionCache,
                                   TVirtualReader* virtualReader, TNameRecordList* names, int32_t option,
                                   std::unique_ptr<TEncryptionData> encryption, TPatternList* patterns,
                                   TBorderList* borders, IWorkbookApi* workbook, TSST* sst, TBiff8XFMap* xfMap,
                                   TFormatRecordList* formats)
    : TBinRecordLoader(sst, workbook, std::move(encryption), option, xfMap, names, virtualReader, functionCache,
                       formats),
      ole_(ole),
      globals_(globals),
      patterns_(patterns),
      borders_(borders) {
  // Without globals no dispatcher is made.
  if (globals != nullptr) Dispatcher = std::make_unique<RecordDispatcher>(nullptr, nullptr, this, globals);
}


bool TXlsRecordLoader::Eof() { return ole_.Eof(3); }

void TXlsRecordLoader::ReadHeader() {
  headerPos_ = ole_.GetPosition();
  // The end flag is computed before the read.
  atStreamEnd_ = headerPos_ >= ole_.GetStreamSize();
  ole_.Read(header_, 4);
  RecordSize();  // rejects a size above the largest record
}

void TXlsRecordLoader::NextHeader() {
  if (NextHeaderInPlace()) return;
  if (Eof()) {
    // At stream end a header is made up in place, with zero size, instead of reading past the
    // stream.
    headerPos_ = ole_.GetStreamSize();
    atStreamEnd_ = true;
    header_[0] = 0x0A;
    header_[1] = header_[2] = header_[3] = 0;
  } else {
    ReadHeader();
  }
}

plat::TBytes TXlsRecordLoader::ReadBody(int32_t id, int32_t size) {
  plat::TBytes body(static_cast<size_t>(size));
  const int64_t start = ole_.GetPosition();
  ole_.Read(body, size);
  TEncryptionData* encryption = GetEncryption();
  // Empty bodies, BOF and interface header bodies come back as read, without decryption.
  if (size == 0 || !encryption || !encryption->Engine || id == TBOFRecord::kId || id == kInterfaceHdrId) return body;
  // A sheet's stream offset at the start of BOUNDSHEET is stored in plain.
  std::array<uint8_t, 4> plain{};
  // For example, a 10-byte BOUNDSHEET keeps its first 4 bytes and a 2-byte one keeps 2.
  const size_t keep = id == kBoundSheetId ? std::min<size_t>(4, body.size()) : 0;
  std::copy_n(body.begin(), keep, plain.begin());
  // The body's stream offset goes to the engine along with the bytes.
  body = encryption->Engine->Decrypt(body, 0, size, size, start);
  std::copy_n(plain.begin(), keep, body.begin());
  return body;
}

std::unique_ptr<TxBaseRecord> TXlsRecordLoader::ReadRecord(TRCX* rcx) {
  return ReadRecordWithContinues(
      rcx, [this](int32_t id, int32_t size) { return ReadBody(id, size); }, [this] { NextHeader(); });
}

std::unique_ptr<TxBaseRecord> TXlsRecordLoader::ReadRawRecord() { return ReadRecord(nullptr); }

// depth tracks substream nesting, rising on BOF and falling on EOF, so a list started at 0 is back
// to 0 after its matching EOF.
void TXlsRecordLoader::LoadRawRecord(TBaseRecordList<TBaseRecord>& list, int32_t& depth) {
  const int32_t id = RecordId();
  plat::TBytes body = ReadBody(id, RecordSize());
  NextHeader();
  if (id == TEOFRecord::kId) {
    list.Add(std::make_unique<TEOFRecord>(id, std::move(body)));
    --depth;
  } else if (id == TBOFRecord::kId) {
    list.Add(std::make_unique<TBOFRecord>(id, std::move(body)));
    ++depth;
  } else {
    list.Add(std::make_unique<TxBaseRecord>(id, std::move(body)));
  }
}

void TXlsRecordLoader::SkipRecord() {
  ole_.SeekForward(ole_.GetPosition() + RecordSize());
  NextHeader();
}

std::unique_ptr<TBOFRecord> TXlsRecordLoader::ReadBOF() {
  std::unique_ptr<TxBaseRecord> record = ReadRecord(nullptr);
  // A record that is not BOF is still consumed, and null is returned.
  if (record->Id != TBOFRecord::kId) return nullptr;
  return std::make_unique<TBOFRecord>(record->Id, std::move(record->Data), record->Continue);
}

std::unique_ptr<TxBaseRecord> TXlsRecordLoader::LoadCellRecord(TRCX& rcx) {
  std::unique_ptr<TxBaseRecord> record = ReadRecord(&rcx);
  // Non-cell records are consumed and dropped, and the caller gets null.
  if (!IsVirtualCellId(record->Id)) return nullptr;
  rcx.ReadCell(*record, GetXFMap());
  return record;
}

void TXlsRecordLoader::SeekToSheet(int64_t streamOffset) {
  // This skips the work when the header at this offset was just read.
  if (streamOffset == headerPos_ && ole_.GetPosition() == headerPos_ + 4) return;
  // Offsets behind the current position are rejected because seeking goes only forward.
  if (streamOffset < ole_.GetPosition()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  ole_.SeekForward(streamOffset);
  NextHeader();
}

}  // namespace dzv
