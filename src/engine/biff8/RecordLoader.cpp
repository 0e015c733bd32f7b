#include "engine/biff8/RecordLoader.h"

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/RecordDispatcher.h"
#include "engine/biff8/Sections.h"
#include "engine/containers/EncryptionData.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/XFRecordList.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

void TRCX::ReadCell(const TxBaseRecord& record, const TBiff8XFMap* xfMap) { ReadCell(record.Data, xfMap); }

void TRCX::ReadCell(std::span<const uint8_t> body, const TBiff8XFMap* xfMap) {
  if (body.size() < 6) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
  Col = BytesToUInt16(body.data() + 2);
  const int32_t xf = BytesToUInt16(body.data() + 4);
  XF = xfMap ? xfMap->CellXF(xf) : xf;
}

TBaseRecordLoader::TBaseRecordLoader(TSST* sst, IWorkbookApi* workbook, std::unique_ptr<TEncryptionData> encryption,
                                     int32_t option, TBiff8XFMap* xfMap, TNameRecordList* names,
                                     TVirtualReader* virtualReader, TFunctionCache* functionCache,
                                     TFormatRecordList* formats)
    : sst_(sst),
      workbook_(workbook),
      encryption_(std::move(encryption)),
      option_(option),
      xfMap_(xfMap),
      names_(names),
      virtualReader_(virtualReader),
      functionCache_(functionCache),
      formats_(formats) {}

TBaseRecordLoader::~TBaseRecordLoader() = default;

std::unique_ptr<TxBaseRecord> TBaseRecordLoader::LoadCellRecord(TRCX& /*rcx*/) {
  DzvRaiseXlsError(XlsMsg::InternalError);
}

void TBaseRecordLoader::RaiseRecordTooLarge() { DzvRaiseXlsError(XlsMsg::ErrExcelInvalid); }

std::unique_ptr<TxBaseRecord> TBaseRecordLoader::ReadRecordWithContinues(
    TRCX* rcx, const std::function<plat::TBytes(int32_t id, int32_t size)>& readBody,
    const std::function<void()>& nextHeader) {
  const int32_t id = RecordId();
  plat::TBytes body = readBody(id, RecordSize());
  if (rcx) {
    rcx->Row = body.size() >= 3 ? body[0] | (body[1] << 8) : 0;
    rcx->Col = 0;
    rcx->XF = 0;
  }
  nextHeader();
  std::unique_ptr<TContinueRecord> chain;
  TxBaseRecord* tail = nullptr;
  while (IsContinuationId(RecordId())) {
    const int32_t continueId = RecordId();
    auto next = std::make_unique<TContinueRecord>(continueId, readBody(continueId, RecordSize()));
    nextHeader();
    TContinueRecord* added = next.get();
    if (tail) {
      tail->AddContinue(std::move(next));
    } else {
      chain = std::move(next);
    }
    tail = added;
  }
  return std::make_unique<TxBaseRecord>(id, std::move(body), chain);
}

void TBaseRecordLoader::MarkRecord(int32_t id, std::span<const uint8_t> body) {
  placeId_ = id;
  placeRow_ = placeCol_ = -1;
  if (body.size() < 4) return;
  switch (id) {
    // Cells of every form: BLANK, INTEGER, NUMBER, LABEL, BOOLERR and
    // FORMULA of BIFF2, the later forms of each, RK, MULRK, MULBLANK,
    // RSTRING, LABELSST and NOTE, with the row and the column first.
    case 0x0001: case 0x0002: case 0x0003: case 0x0004: case 0x0005: case 0x0006: case 0x001C: case 0x00BD:
    case 0x00BE: case 0x00D6: case 0x00FD: case 0x0201: case 0x0203: case 0x0204: case 0x0205: case 0x0206:
    case 0x027E: case 0x0406:
      placeRow_ = BytesToUInt16(body.data());
      placeCol_ = BytesToUInt16(body.data() + 2);
      return;
    // ARRAY, TABLE and SHRFMLA: the first cell of their range.
    case 0x0021: case 0x0221: case 0x0036: case 0x0236: case 0x04BC:
      if (body.size() < 5) return;
      placeRow_ = BytesToUInt16(body.data());
      placeCol_ = body[4];
      return;
    default: return;
  }
}

plat::UString TBaseRecordLoader::RecordPlace() const {
  if (placeId_ < 0) return plat::UString();
  if (placeRow_ >= 0) return DzvCellPlace(placeRow_, placeCol_);
  constexpr char16_t kHex[] = u"0123456789ABCDEF";
  plat::UString text = u"record 0x";
  for (int32_t shift = 12; shift >= 0; shift -= 4) text += kHex[(placeId_ >> shift) & 0xF];
  return text;
}

void TBaseRecordLoader::RethrowAtRecord() const { DzvRethrowAt(RecordPlace(), true); }

void TBaseRecordLoader::SetEncryption(std::unique_ptr<TEncryptionData> encryption) {
  encryption_ = std::move(encryption);
}

void TBaseRecordLoader::UpdateXFChecksum(std::span<const uint8_t> body) {
  TXFCrc crc(xfChecksum_);
  crc.Update(body);
  xfChecksum_ = crc.Value();
  ++xfCount_;
}

TBinRecordLoader::~TBinRecordLoader() = default;

TLastRecordMark::~TLastRecordMark() {
  if (loader_.Dispatcher) loader_.Dispatcher->SetLastRecordId(id_);
}

void TBinRecordLoader::BeginSheet(TBaseSection* section) {
  if (Dispatcher) Dispatcher->PushSection(dynamic_cast<TSheet*>(section));
}

void TBinRecordLoader::EndSheet() {
  if (Dispatcher) Dispatcher->PopSection();
}

void TBinRecordLoader::InstallFilePass(std::unique_ptr<TxBaseRecord> /*record*/) {
  DzvRaiseXlsError(XlsMsg::InternalError);
}

void TBinRecordLoader::SetXFLoadInfo(TWorkbookLoader* info) {
  if (Dispatcher) Dispatcher->SetXFCollector(info);
}

}  // namespace dzv
