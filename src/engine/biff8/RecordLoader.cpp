/*
 * Reads BIFF records and their CONTINUE chains, and records which record or cell is being read so
 * that errors can name their place. TBaseRecordLoader keeps the next header in header_, and
 * ReadRecordWithContinues advances it after each body. TBinRecordLoader links the loader to a
 * RecordDispatcher: BeginSheet and EndSheet push and pop the dispatcher's sections. It also holds
 * old-style OBJ and IMDATA pictures until their sheet ends.
 */
#include "engine/biff8/RecordLoader.h"

#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/RecordDispatcher.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/containers/EncryptionData.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/XFRecordList.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

void TRCX::ReadCell(const TxBaseRecord& record, const TBiff8XFMap* xfMap) { ReadCell(record.Data, xfMap); }

// Six bytes are needed; the row bytes at offset 0 are not read here, so Row keeps the value set
// when the record was read.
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

// Loaders that read cells in virtual mode override this; the base version raises an internal
// error.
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
    // For example, a body starting with 05 00 gives Row 5; Col and XF are reset so values from the
    // previous record do not carry over.
    rcx->Row = body.size() >= 3 ? body[0] | (body[1] << 8) : 0;
    rcx->Col = 0;
    rcx->XF = 0;
  }
  // RecordId reads header_, so the following header must be loaded before the continuation check.
  nextHeader();
  std::unique_ptr<TContinueRecord> chain;
  TxBaseRecord* tail = nullptr;
  // tail is the last link, so each further CONTINUE is appended after it and the chain keeps
  // stream order.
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
  // Resetting row and column makes a record that is not a cell be named by its id.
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
      // Here the column is a single byte at offset 4, after the first and last rows.
      placeCol_ = body[4];
      return;
    default: return;
  }
}

plat::UString TBaseRecordLoader::RecordPlace() const {
  if (placeId_ < 0) return plat::UString();
  if (placeRow_ >= 0) return DzvCellPlace(placeRow_, placeCol_);
  // Prints four hex digits from shifts 12, 8, 4 and 0; for example, id 0x1AD gives "record
  // 0x01AD".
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
  // Each XF body continues the checksum from the previous XF, so both the order and the count of
  // XFs affect the result.
  crc.Update(body);
  xfChecksum_ = crc.Value();
  ++xfCount_;
}

TBinRecordLoader::~TBinRecordLoader() = default;

TLastRecordMark::~TLastRecordMark() {
  // Runs during unwinding too, so the dispatcher's LastRecordId is updated even when filing the
  // record threw.
  if (loader_.Dispatcher) loader_.Dispatcher->SetLastRecordId(id_);
}

void TBinRecordLoader::BeginSheet(TBaseSection* section) {
  // A section that is not a TSheet is pushed as null, so its records are then filed in the
  // globals.
  if (Dispatcher) Dispatcher->PushSection(dynamic_cast<TSheet*>(section));
}

void TBinRecordLoader::EndSheet() {
  // Must run before PopSection, because AddOldPictures places pictures in Dispatcher->Section(),
  // which is still the sheet that is ending.
  AddOldPictures();
  if (Dispatcher) Dispatcher->PopSection();
}

namespace {

// A BIFF8 OBJ record starts with its common data (ft 0x0015 of 0x12 bytes);
// the older form with the count of objects, then the type, id, options and
// anchor (26 bytes). Others are damaged.
bool IsOldObjBody(const plat::TBytes& body) {
  constexpr size_t kOldAnchorEnd = 26;
  // Needs at least 26 bytes, and the first two 16-bit values must differ from the BIFF8
  // common-data header.
  return body.size() >= kOldAnchorEnd && (BytesGetUInt16(body, 0) != 0x0015 || BytesGetUInt16(body, 2) != 0x0012);
}

int32_t OldObjectId(const TxBaseRecord& obj) { return obj.DataSize() >= 8 ? obj.GetUInt16(6) : -1; }

}  // namespace

bool TBinRecordLoader::TakeOldObjectRecord(std::unique_ptr<TxBaseRecord>& record) {
  // The waiting object is taken out at the start, so it is used by this record whatever the record
  // turns out to be.
  std::unique_ptr<TMsObj95> waiting = std::move(oldPictureObj_);
  TSheet* sheet = Dispatcher ? Dispatcher->Section() : nullptr;
  if (waiting && record->Id == TImDataRecord::kId) {
    oldPictures_.reserve(oldPictures_.size() + 1);
    oldPictures_.emplace_back(
        sheet, std::make_unique<TImDataRecord>(std::move(record->Data), record->Continue, std::move(waiting)));
    return true;
  }
  // Any record other than IMDATA ends the wait, and the picture is left out with a trace.
  if (waiting) TraceOldObjectLeftOut(u"Picture ", OldObjectId(*waiting));
  if (record->Id != kObjId || !IsOldObjBody(record->Data)) return false;
  auto obj = std::make_unique<TMsObj95>(std::move(record->Data), record->Continue);
  const int32_t type = obj->GetObjType();
  // A chart's substream follows its object, which this loader cannot place.
  if (type == TMsObj95::kChart) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // Only a picture inside a sheet waits for its IMDATA; other objects, or a picture in the
  // globals, are dropped with a trace, and true still tells the caller the record was taken.
  if (type == TMsObj95::kPicture && sheet != nullptr)
    oldPictureObj_ = std::move(obj);
  else
    TraceOldObjectLeftOut(type == TMsObj95::kPicture ? u"Picture " : u"Drawing object ", OldObjectId(*obj));
  return true;
}

void TBinRecordLoader::AddOldPictures() {
  TSheet* sheet = Dispatcher ? Dispatcher->Section() : nullptr;
  if (oldPictureObj_) {
    TraceOldObjectLeftOut(u"Picture ", OldObjectId(*oldPictureObj_));
    oldPictureObj_.reset();
  }
  if (oldPictures_.empty() || sheet == nullptr) return;
  // Those of this sheet; a chart inside it ends before it.
  std::vector<std::pair<TSheet*, std::unique_ptr<TImDataRecord>>> others;
  for (auto& [owner, picture] : oldPictures_) {
    if (owner != sheet) {
      others.emplace_back(owner, std::move(picture));
      continue;
    }
    if (!picture->AddToDrawing(*sheet->Drawing, sheet, SheetIndex, GetWorkbook()))
      TraceOldObjectLeftOut(u"Picture ", OldObjectId(*picture->PictureObj()));
    picture.reset();
  }
  oldPictures_ = std::move(others);
}

void TBinRecordLoader::TraceOldObjectLeftOut(plat::UStringView kind, int32_t object) const {
  // Without a listener, no message text is built; the sheet is named only when SheetIndex is a
  // valid index in the sheet's globals.
  if (!DudoZovTrace::HasListener()) return;
  const TSheet* sheet = Dispatcher ? Dispatcher->Section() : nullptr;
  plat::UString where = u"the workbook globals";
  if (sheet != nullptr && sheet->Globals != nullptr && SheetIndex >= 0 && SheetIndex < sheet->Globals->GetSheetCount())
    where = u"sheet \"" + sheet->Globals->GetSheetName(SheetIndex) + u"\"";
  DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
      kOldObjectLeftOutTrace, plat::UString(kind) + plat::IntToStr(object) + u" of " + where + u" was not read."));
}

void TBinRecordLoader::InstallFilePass(std::unique_ptr<TxBaseRecord> /*record*/) {
  // Loaders that read FILEPASS override this; the base version raises an internal error.
  DzvRaiseXlsError(XlsMsg::InternalError);
}

void TBinRecordLoader::SetXFLoadInfo(TWorkbookLoader* info) {
  if (Dispatcher) Dispatcher->SetXFCollector(info);
}

}  // namespace dzv
