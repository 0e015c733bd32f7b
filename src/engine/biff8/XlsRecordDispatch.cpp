// The record-id switch of the BIFF8 loader: each record is built by its id
// and filed through the dispatcher in the globals or in the sheet being read.

#include <algorithm>

#include "engine/biff8/CellRecords.h"
#include "engine/biff8/RecordDispatcher.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/XlsRecordLoader.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/XlsEncryption.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

// The body is moved out of r, so r->Data, and any reference to it such as DispatchBiff8's body, is
// empty afterwards. This is why cases read fields from the new record after converting.
template <typename T>
std::unique_ptr<T> As(std::unique_ptr<TxBaseRecord>& r) {
  return std::make_unique<T>(r->Id, std::move(r->Data), r->Continue);
}

// Passes only the body; the id and CONTINUE records are not passed.
template <typename T>
std::unique_ptr<T> AsData(std::unique_ptr<TxBaseRecord>& r) {
  return std::make_unique<T>(std::move(r->Data));
}

// Passes the id and the body, without CONTINUE records.
template <typename T>
std::unique_ptr<T> AsPlain(std::unique_ptr<TxBaseRecord>& r) {
  return std::make_unique<T>(r->Id, std::move(r->Data));
}

// Replaces what a one-record field held.
template <typename T>
void Replace(std::unique_ptr<T>& field, std::unique_ptr<T> record) {
  // The earlier record, if any, is destroyed, so the last record of a kind in the stream wins.
  field = std::move(record);
}

// A body and the bodies of its CONTINUE records, one after the other.
plat::TBytes JoinedBody(const TxBaseRecord& r) {
  // Without CONTINUE records the body is returned as it is. Otherwise the main body comes first
  // and then each continuation in chain order; for example, bodies of 10 and 4 bytes give 14.
  if (!r.Continue) return r.Data;
  plat::TBytes bytes;
  for (const TxBaseRecord* c = &r; c; c = c->Continue.get()) bytes.insert(bytes.end(), c->Data.begin(), c->Data.end());
  return bytes;
}

// No case of DispatchBiff8's switch takes these ids. Its default branch files them as pivot sheet
// records in the sheet or in the globals pivot cache.
bool IsPivotViewRecordId(int32_t id) {
  switch (id) {
    case 0x00B1: case 0x00B2: case 0x00B4: case 0x00B5: case 0x00B6: case 0x00C5: case 0x00F0: case 0x00F1:
    case 0x00F2: case 0x00F4: case 0x00F5: case 0x00F7: case 0x00FB: case 0x0100:
      return true;
    default:
      return id >= 0x080C && id <= 0x0810;
  }
}

// DispatchBiff8 discards these ids after the FILEPASS and old-object steps, but before the size
// check and before it needs a dispatcher.
bool IsDroppedId(int32_t id) {
  switch (id) {
    case 0x0059: case 0x005A: case 0x00D7: case 0x00ED: case 0x00EF: case 0x00FF: case 0x0161: case 0x01C2:
    case 0x020B: case 0x1060: case 0x1068:
      return true;
    default:
      return false;
  }
}

// The fixed part of the records that are kept as read and whose fields are
// read again later (by a save or by the workbook's options). A shorter body
// is a damaged file; records whose short bodies read with defaults, and
// those read whole where they are built, are not listed.
int32_t FixedBodySize(int32_t id) {
  // 0 means no minimum. For example, a 1-byte PROTECT body raises a damaged-record error for its
  // id in DispatchBiff8.
  switch (id) {
    case 0x0012:  // PROTECT
    case 0x0013:  // PASSWORD
    case 0x0019:  // WINDOWPROTECT
    case 0x0063:  // OBJPROTECT
    case 0x00DA:  // BOOKBOOL
    case 0x00DD:  // SCENPROTECT
    case 0x01AF:  // PROT4REV
    case 0x01BC:  // PROT4REVPASS
      return 2;
    case 0x0225:  // DEFAULTROWHEIGHT
    case 0x005B:  // FILESHARING, before its user name
      return 4;
    case 0x0085:  // BOUNDSHEET, before its name
      return 6;
    case 0x0080:  // GUTS
      return 8;
    case 0x0895:  // SORTDATA
      return 14;
    case 0x0863:  // BOOKEXT
      return 18;
    case 0x089A:  // MTRSETTINGS
      return 24;
    default:
      return 0;
  }
}

}  // namespace

// This is a fast path that files common cells and rows without building a record. It returns false
// before reading anything for other ids, short bodies, a missing dispatcher or an installed
// decryption engine, so LoadRecord then takes the general path at the same header.
bool TXlsRecordLoader::LoadPlainCell(TRCX& rcx) {
  const int32_t id = RecordId();
  int32_t needed;
  switch (id) {
    case 0x0201: needed = 6; break;    // BLANK
    case 0x0203: needed = 14; break;   // NUMBER
    case 0x027E:                       // RK
    case 0x00FD: needed = 10; break;   // LABELSST
    case 0x0208: needed = 16; break;   // ROW
    // A 10-byte MULRK adds no cell: the loop below also needs room for the closing column word.
    case 0x00BD: needed = 10; break;   // MULRK
    default: return false;
  }
  const int32_t size = RecordSize();
  if (size < needed || Dispatcher == nullptr) return false;
  // Once a decryption engine is installed, records are not read in place; they go through
  // ReadRecord.
  if (const TEncryptionData* encryption = GetEncryption(); encryption != nullptr && encryption->Engine) return false;
  // The body is read where the sector buffer holds it, unless it or the
  // next header lies across a sector boundary: then it is copied out first.
  const uint8_t* body = ole_.ReadInPlace(size);
  if (body == nullptr) {
    cellBody_.resize(static_cast<size_t>(size));  // keeps the capacity of earlier records
    ole_.Read(cellBody_.data(), size);
    body = cellBody_.data();
  }
  // The copy comes before NextHeader, because reading the next header may reuse the buffer that
  // body points into.
  if (!NextHeaderInPlace()) {
    if (body != cellBody_.data()) body = CopyCellBody(body, size);
    NextHeader();
  }
  // CONTINUE records after a cell carry nothing the cell keeps.
  if (IsContinuationId(RecordId())) {
    if (body != cellBody_.data()) body = CopyCellBody(body, size);
    // Continuation bodies are read and thrown away. The copy above keeps body valid across these
    // reads.
    while (IsContinuationId(RecordId())) {
      const int32_t continueId = RecordId();
      ReadBody(continueId, RecordSize());
      NextHeader();
    }
  }
  RecordDispatcher& d = *Dispatcher;
  TWorkbookGlobals& g = *d.Globals();
  const TBiff8XFMap* xfMap = GetXFMap() ? GetXFMap() : g.XFMap.get();
  // Neighbouring cells mostly share their XF: the last one mapped is kept
  // while plain cells follow each other.
  const auto cellXF = [&](int32_t fileXF) {
    // For example, three BLANK cells with file XF 15 map XF 15 once, and a fourth cell with XF 16
    // maps again. Without an XF map, the file XF is used as it is.
    if (fileXF != lastFileXF_ || xfMap != lastXFMap_) {
      lastFileXF_ = fileXF;
      lastXFMap_ = xfMap;
      lastCellXF_ = xfMap ? xfMap->CellXF(fileXF) : fileXF;
    }
    return lastCellXF_;
  };
  // Row is set for every id, including ROW. Column and XF are zeroed so that ROW and MULRK leave
  // no values from the previous cell.
  rcx.Row = BytesToUInt16(body);
  rcx.Col = rcx.XF = 0;
  // The last record id is set here, as LoadRecord does after DispatchBiff8.
  d.SetLastRecordId(id);
  if (id == 0x0208)
    MarkRecord(id);
  else
    MarkCell(id, rcx.Row, BytesToUInt16(body + 2));
  if (id == 0x0208) {
    // Rows are not kept in virtual mode.
    if (TSheet* s = d.Section(); s != nullptr && GetVirtualReader() == nullptr)
      s->Cells->SetRowRecord(rcx.Row, TRowRecord::Create(std::span<const uint8_t>(body, static_cast<size_t>(size)), xfMap));
    return true;
  }
  if (id == 0x00BD) {
    // Row, first column, then XF and RK per cell, the last column at the end.
    const int32_t first = BytesToUInt16(body + 2);
    // For example, a size of 18 adds cells at first and first + 1 (pos 4 and 10). At pos 16 the
    // test 22 < 18 fails, leaving the closing column word at 16 unread.
    for (int32_t k = 0, pos = 4; pos + 6 < size; ++k, pos += 6) {
      d.AddRKCell(rcx.Row, first + k, cellXF(BytesToUInt16(body + pos)), BytesToUInt32(body + pos + 2));
    }
    return true;
  }
  // Column at offset 2 and XF at offset 4, as TRCX::ReadCell reads them.
  rcx.Col = BytesToUInt16(body + 2);
  rcx.XF = cellXF(BytesToUInt16(body + 4));
  switch (id) {
    case 0x0201: d.AddCell(rcx.Row, rcx.Col, rcx.XF, TBlankRecord::Shared()); break;
    case 0x0203: d.AddNumberCell(rcx.Row, rcx.Col, rcx.XF, BytesToDouble(body + 6)); break;
    case 0x027E: d.AddRKCell(rcx.Row, rcx.Col, rcx.XF, BytesToUInt32(body + 6)); break;
    default:
      // Only LABELSST reaches here. Outside a sheet the cell is dropped, and the SST index is the
      // 32-bit value at offset 6.
      if (d.Section() == nullptr) break;
      d.AddValueCell(rcx.Row, TCell::CreateForRecord(rcx.Col, rcx.XF,
                                                     (GetSST() ? GetSST() : &g.SST)->GetEntry(BytesToUInt32(body + 6))));
      break;
  }
  return true;
}

// Callers call this only for a body that lies outside cellBody_.
const uint8_t* TXlsRecordLoader::CopyCellBody(const uint8_t* body, int32_t size) {
  cellBody_.assign(body, body + size);
  return cellBody_.data();
}

void TXlsRecordLoader::LoadRecord(TRCX& rcx, int32_t /*sectionKind*/) {
  // The loop ends at stream end or at the first record LoadPlainCell turns down. Nothing of that
  // record is read, so the section loop sees its header.
  if (LoadPlainCell(rcx)) {
    // A run of plain cells is read here at once. It ends before any other
    // record, so the section's loop still sees every record that ends it.
    while (!atStreamEnd_ && LoadPlainCell(rcx)) {
    }
    return;
  }
  // Any other record may change the XF map.
  lastXFMap_ = nullptr;
  lastFileXF_ = -1;
  // The header's id is marked before the read. DispatchBiff8 marks it again together with its
  // body.
  MarkRecord(RecordId());
  std::unique_ptr<TxBaseRecord> record = ReadRecord(&rcx);
  const int32_t id = record->Id;
  // The last record id is set whether dispatch returns or throws.
  try {
    DispatchBiff8(std::move(record), rcx);
  } catch (...) {
    if (Dispatcher) Dispatcher->SetLastRecordId(id);
    throw;
  }
  if (Dispatcher) Dispatcher->SetLastRecordId(id);
}

std::unique_ptr<TxBaseRecord> TXlsRecordLoader::LoadChartRecord(TRCX& rcx) {
  std::unique_ptr<TxBaseRecord> r = ReadRecord(&rcx);
  if (Dispatcher) Dispatcher->SetLastRecordId(r->Id);
  // Ids from 0x1001 up are wrapped as kept chart records; lower ids come back as they were read.
  if (r->Id >= 0x1001) return As<TKeptChartRecord>(r);
  return r;
}

std::unique_ptr<TxBaseRecord> TXlsRecordLoader::LoadObjOrTxo() {
  std::unique_ptr<TxBaseRecord> r = ReadRecord(nullptr);
  if (Dispatcher) Dispatcher->SetLastRecordId(r->Id);
  // Only ids 0x005D and 0x01B6 come back. Any other id is read, noted in the dispatcher and
  // dropped with a null result.
  if (r->Id != 0x005D && r->Id != 0x01B6) return nullptr;
  return r;
}

void TXlsRecordLoader::InstallFilePass(std::unique_ptr<TxBaseRecord> record) {
  TFilePassRecord filePass(std::move(record->Data), false);
  TEncryptionData* encryption = GetEncryption();
  if (encryption == nullptr) {
    SetEncryption(std::make_unique<TEncryptionData>());
    encryption = GetEncryption();
  }
  // An engine installed earlier is dropped before the new one is built. LoadPlainCell checks
  // Engine and stops reading cells in place from then on.
  encryption->Engine.reset();
  InstallFilePassEngine(*encryption, filePass);
}

TBinRecordLoader::TSectionBytes TBinRecordLoader::SectionBytesAt(const TWorkbookGlobals* globals, int64_t position,
                                                                 int64_t streamSize) const {
  // The result holds the bytes left from position (never below 0) and the stream size. With no
  // globals, nothing cuts it.
  TSectionBytes bytes{std::max<int64_t>(streamSize - position, 0), streamSize};
  if (globals == nullptr) return bytes;
  const TBoundSheetList& sheets = globals->BoundSheets;
  // The set is rebuilt when called with other globals or when the sheet list has shrunk. Otherwise
  // only sheets added since the last call are inserted.
  if (globals != sheetStartsOf_ || sheets.Count() < sheetStartsSeen_) {
    sheetStarts_.clear();
    sheetStartsSeen_ = 0;
    sheetStartsOf_ = globals;
  }
  // BOUNDSHEET records read since the last question, wherever they stood.
  for (; sheetStartsSeen_ < sheets.Count(); ++sheetStartsSeen_)
    sheetStarts_.insert(sheets.Sheet(sheetStartsSeen_)->GetStreamPosition());
  // The set is cut at the first sheet start strictly after position. For example, with stream size
  // 10000, position 2000 and sheets at 1500 and 6000, the section is min(8000, 4000) = 4000.
  if (const auto next = sheetStarts_.upper_bound(position); next != sheetStarts_.end())
    bytes.Section = std::min(bytes.Section, *next - position);
  return bytes;
}

void TBinRecordLoader::ReserveSheetRows(TSheet& sheet, int64_t lastRowPlus1) {
  // Each row that holds anything takes a record of 10 bytes at least (a
  // BLANK cell); all rows of all sheets together no more than the stream.
  constexpr int64_t kLeastRowBytes = 10;
  constexpr int64_t kMostIndexBytes = int64_t{64} << 20;
  const TSectionBytes bytes = SectionBytes();
  // The budget is set once, on first call. A 1,000,000-byte stream gives 100,000 rows × 8-byte
  // pointers = 800,000 bytes, capped at 64 MiB. An unknown stream size, given as a negative value,
  // gets the cap.
  if (rowIndexBudget_ < 0)
    rowIndexBudget_ =
        bytes.Stream < 0 ? kMostIndexBytes
                         : std::min(kMostIndexBytes, bytes.Stream / kLeastRowBytes * int64_t{sizeof(void*)});
  // The rows are limited by what the section can hold; for example, a 5,000-byte section limits a
  // 65,536-row DIMENSIONS to 500 rows. ReserveRows gives back what it used, and that amount is
  // taken from the shared budget.
  const int64_t rows = bytes.Section < 0 ? lastRowPlus1 : std::min(lastRowPlus1, bytes.Section / kLeastRowBytes);
  rowIndexBudget_ -= sheet.Cells->ReserveRows(rows, rowIndexBudget_);
}

// Both loaders send records here. The order of steps is: mark the record, install FILEPASS, offer
// the record to TakeOldObjectRecord, reject stray ids, drop discarded ids, check fixed sizes, and
// only then require a dispatcher.
void TBinRecordLoader::DispatchBiff8(std::unique_ptr<TxBaseRecord> r, TRCX& rcx) {
  const int32_t id = r->Id;
  MarkRecord(id, r->Data);
  if (id == 0x002F) return (void)InstallFilePass(std::move(r));
  // TakeOldObjectRecord gets the first say over ids 0x005D and over every record while
  // oldPictureObj_ is set. A true result ends the dispatch.
  if ((oldPictureObj_ || id == 0x005D) && TakeOldObjectRecord(r)) return;
  if (id == 0x003C || id == 0x005D || id == 0x01B6) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  if (IsDroppedId(id)) return;
  if (r->DataSize() < FixedBodySize(id)) DzvRaiseDamagedRecord(id);
  RecordDispatcher* d = Dispatcher.get();
  if (d == nullptr) DzvRaiseXlsError(XlsMsg::InternalError);
  TWorkbookGlobals& g = *d->Globals();
  TSheet* s = d->Section();
  // s is the sheet being read, or null in the globals. chart is that same sheet when it is a
  // chart.
  auto* chart = dynamic_cast<TDzvChart*>(s);
  TCustomView* view = d->Info().OpenView;
  // While a custom view is open, page setup goes to that view rather than to the sheet.
  TPageSetup* page = view ? &view->PageSetup : (s ? &s->PageSetup : nullptr);
  TBiff8XFMap* xfMap = GetXFMap() ? GetXFMap() : g.XFMap.get();
  TSST* sst = GetSST() ? GetSST() : &g.SST;
  const plat::TBytes& body = r->Data;
  // Fills rcx with row, column and mapped XF from the record. Cell cases call it before using
  // those fields.
  auto cell = [&] { rcx.ReadCell(*r, xfMap); };

  switch (id) {
    // Cells and formulas.
    case 0x0006:
    case 0x0406:
      cell();
      return (void)d->AddFormula(rcx, body);
    case 0x0021:
    case 0x0221:
    case 0x0236:
      return (void)d->AddArrayOrTable(id, body);
    case 0x0207: return (void)d->AddString(*r);
    case 0x04BC: return (void)d->AddSharedFormula(body);
    case 0x0201:
      cell();
      return (void)d->AddCell(rcx.Row, rcx.Col, rcx.XF, TBlankRecord::Shared());
    case 0x0203:
      cell();
      return (void)d->AddNumberCell(rcx.Row, rcx.Col, rcx.XF, TNumberRecord::FromBody(body)->Value);
    case 0x0205:
      cell();
      return (void)d->AddCell(rcx.Row, rcx.Col, rcx.XF, TBoolErrRecord::FromBody(body).release());
    case 0x027E:
      cell();
      return (void)d->AddRKCell(rcx.Row, rcx.Col, rcx.XF, static_cast<uint32_t>(BytesGetUInt32(body, 6)));
    case 0x0204:
    case 0x00D6:
      cell();
      return (void)d->AddText(rcx.Row, rcx.Col, rcx.XF, std::move(r));
    // rcx is filled before the size check. Outside a sheet, the cell is dropped after the check.
    case 0x00FD: {
      cell();
      if (r->DataSize() < 10) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      if (s == nullptr) return;
      return (void)d->AddCell(rcx.Row, rcx.Col, rcx.XF, sst->GetEntry(r->GetUInt32(6)));
    }
    case 0x00BD:
      return (void)d->AddCells(std::make_unique<TMulRKRecord>(r->Id, std::move(r->Data), r->Continue, xfMap), rcx.Row);
    case 0x00BE:
      return (void)d->AddCells(std::make_unique<TMulBlankRecord>(r->Id, std::move(r->Data), r->Continue, xfMap), rcx.Row);
    case 0x0208:
      // As in LoadPlainCell, rows are not kept without a sheet or in virtual mode.
      if (s == nullptr || GetVirtualReader() != nullptr) return;
      return (void)s->Cells->SetRowRecord(rcx.Row, TRowRecord::Create(body, xfMap));
    case 0x0200:
      if (s == nullptr) return;
      Replace(s->Dimensions, As<TDimensionsRecord>(r));
      // The last row comes from the new record, because r's body has moved. It sizes the row index
      // only when the body has at least 8 bytes.
      if (s->Dimensions && s->Dimensions->DataSize() >= 8 && GetVirtualReader() == nullptr)
        ReserveSheetRows(*s, s->Dimensions->LastRowPlus1());
      return;
    case 0x00FC:
      return (void)sst->LoadFromSSTRecord(*r);

    case 0x000A:
      // The EOF is kept by the sheet, or by the globals when no sheet is open.
      if (s)
        s->Eof = As<TEOFRecord>(r);
      else
        g.Eof = As<TEOFRecord>(r);
      return;

    // Calculation options.
    case 0x000C: g.CalcOptions.CalcCount = ReadUInt16Record(body); return;
    case 0x000D: g.CalcOptions.CalcMode = static_cast<int16_t>(ReadUInt16Record(body)); return;
    // The stored flag is negated: a true body value gives PrecisionAsDisplayed false.
    case 0x000E: g.PrecisionAsDisplayed = !ReadBoolRecord(body); return;
    case 0x000F: g.CalcOptions.A1 = ReadBoolRecord(body); return;
    case 0x0010: g.CalcOptions.Delta = ReadDoubleRecord(body); return;
    case 0x0011: g.CalcOptions.Iterate = ReadBoolRecord(body); return;
    case 0x005F: g.CalcOptions.SaveRecalc = ReadBoolRecord(body); return;

    // Protection.
    case 0x0012:
      // Protect and password go to the sheet while one is open, otherwise to the workbook.
      if (s)
        Replace(s->Protection.Protect, AsData<TProtectRecord>(r));
      else
        Replace(g.WorkbookProtection.Protect, AsData<TProtectRecord>(r));
      return;
    case 0x0013:
      if (s)
        Replace(s->Protection.Password, std::make_unique<TPasswordRecord>(std::move(r->Data)));
      else
        Replace(g.WorkbookProtection.Password, std::make_unique<TPasswordRecord>(std::move(r->Data)));
      return;
    // These three are always kept at workbook level, even inside a sheet.
    case 0x0019: Replace(g.WorkbookProtection.WindowProtect, AsData<TWindowProtectRecord>(r)); return;
    case 0x01AF: Replace(g.WorkbookProtection.Prot4Rev, AsData<TProt4RevRecord>(r)); return;
    case 0x01BC: Replace(g.WorkbookProtection.Prot4RevPass, std::make_unique<TProt4RevPassRecord>(std::move(r->Data))); return;
    case 0x0063:
      if (s) Replace(s->Protection.ObjProtect, AsData<TObjProtectRecord>(r));
      return;
    case 0x00DD:
      if (s) Replace(s->Protection.ScenProtect, AsData<TScenProtectRecord>(r));
      return;
    case 0x0867: {
      if (s == nullptr) return (void)g.FeatureHeaders.Add(AsData<TFeatHdrRecord>(r));
      std::unique_ptr<TFeatHdrRecord> header = CreateFeatHeaderRecord(body);
      // A header that CreateFeatHeaderRecord builds as sheet protection is moved into
      // SheetProtect. Any other header is dropped, and the raw body is kept in Features instead.
      if (auto* protect = dynamic_cast<TSheetProtectRecord*>(header.get())) {
        header.release();
        s->Protection.SheetProtect.reset(protect);
        return;
      }
      return (void)s->Features.Add(AsData<TFeatHdrRecord>(r));
    }
    case 0x0868: {
      if (s == nullptr) return;
      // Only a FEAT without CONTINUE records that IsProtectedRangeFeat accepts becomes a protected
      // range; any other is kept as a record.
      if (!r->Continue && IsProtectedRangeFeat(body)) {
        TProtectedRange range;
        LoadProtectedRange(body, range);
        return (void)s->Protection.ProtectedRanges->Add(range);
      }
      return (void)s->Features.Add(As<TFeatRecord>(r));
    }

    // Page setup, breaks and selection: a custom view's while one is open.
    case 0x0014:
    case 0x0015:
      // With neither a view nor a sheet, the text is dropped.
      if (page == nullptr) return;
      if (id == 0x0014)
        page->HeaderFooter.SetHeader(ReadHeaderText(body));
      else
        page->HeaderFooter.SetFooter(ReadHeaderText(body));
      return;
    case 0x0026: if (page) page->LeftMargin = ReadDoubleRecord(body); return;
    case 0x0027: if (page) page->RightMargin = ReadDoubleRecord(body); return;
    case 0x0028: if (page) page->TopMargin = ReadDoubleRecord(body); return;
    case 0x0029: if (page) page->BottomMargin = ReadDoubleRecord(body); return;
    case 0x0033: if (page) page->PrintSize = ReadUInt16Record(body); return;
    case 0x0083: if (page) page->HCenter = ReadBoolRecord(body); return;
    case 0x0084: if (page) page->VCenter = ReadBoolRecord(body); return;
    case 0x00A1: if (page) page->SetSetup(As<TSetupRecord>(r)); return;
    case 0x004D: if (page) page->Pls = As<TPlsRecord>(r); return;
    case 0x089C: {
      if (s == nullptr) return;
      TViewGuid guid{};
      if (!TPageSetup::HeaderFooterTarget(body, guid)) return;
      // A zero GUID targets the sheet's own page setup. A GUID that matches no custom view drops
      // the record.
      TCustomView* target = guid == TViewGuid{} ? nullptr : s->FindCustomView(guid);
      if (guid != TViewGuid{} && target == nullptr) return;
      return (void)(target ? target->PageSetup : s->PageSetup).LoadHeaderFooter(body);
    }
    case 0x001A:
      // Breaks, selection and autofilter go to the open view first, then to the sheet, and are
      // dropped in the globals.
      if (view) return (void)view->VPageBreaks.LoadRecord(*r);
      if (s) s->SheetGlobals.VPageBreaks.LoadRecord(*r);
      return;
    case 0x001B:
      if (view) return (void)view->HPageBreaks.LoadRecord(*r);
      if (s) s->SheetGlobals.HPageBreaks.LoadRecord(*r);
      return;
    case 0x001D:
      if (view) return (void)view->Selection.Add(As<TBiff8SelectionRecord>(r));
      if (s) s->Window.Selection->LoadRecord(*As<TBiff8SelectionRecord>(r));
      return;
    case 0x009D:
      if (view)
        view->AutoFilter.ArrowCount = ReadUInt16Record(body);
      else if (s)
        s->SortAndFilter.AutoFilter.ArrowCount = ReadUInt16Record(body);
      return;
    case 0x009E:
      if (view) return (void)view->AutoFilter.Filters.Add(As<TAutoFilterRecord>(r));
      if (s) s->SortAndFilter.AutoFilter.Filters.Add(As<TAutoFilterRecord>(r));
      return;
    // Between these two records, view is non-null, which redirects page setup, breaks, selection
    // and autofilter into it.
    case 0x01AA: return (void)d->BeginCustomView(std::move(r));
    case 0x01AB: return (void)d->EndCustomView();

    // Sheet globals and options.
    case 0x002A: if (s) s->SheetGlobals.PrintHeaders = ReadBoolRecord(body); return;
    case 0x002B: if (s) s->SheetGlobals.PrintGridLines = ReadBoolRecord(body); return;
    case 0x0082: if (s) s->SheetGlobals.GridSet = ReadBoolRecord(body); return;
    case 0x0080: if (s) Replace(s->SheetGlobals.Guts, AsPlain<TGutsRecord>(r)); return;
    case 0x0081: if (s) s->SheetGlobals.Options = WsBoolFromBytes(body); return;
    case 0x0097: if (s) Replace(s->SheetGlobals.Sync, TSyncRecord::Create(body)); return;
    case 0x0098: if (s) Replace(s->SheetGlobals.Lpr, As<TLprRecord>(r)); return;
    case 0x0225: if (s) Replace(s->SheetGlobals.DefaultRowHeight, AsPlain<TDefaultRowHeightRecord>(r)); return;
    case 0x0061: if (s) s->International = true; return;
    case 0x0055: if (s) s->ColInfo.DefColWidthChars = ReadUInt16Record(body); return;
    case 0x0099: if (s) s->ColInfo.StandardWidth = ReadUInt16Record(body); return;
    case 0x007D:
      if (s) s->ColInfo.AddRecord(TColInfoRecord(r->Id, std::move(r->Data), xfMap));
      return;

    // Window.
    case 0x003D:
      // A window record read inside a sheet is kept only when HasGlobalsSection() is false;
      // otherwise it is dropped.
      if (s == nullptr || !HasGlobalsSection()) g.Windows.Add(AsPlain<TWindow1Record>(r));
      return;
    case 0x023E:
      if (s) Replace(s->Window.Window2, TWindow2Record::CreateFromBody(id, body));
      return;
    case 0x0041:
      if (s) Replace(s->Window.Pane, TPaneRecord::CreateFromBody(id, body));
      return;
    case 0x00A0:
      if (s) Replace(s->Window.Scl, AsPlain<TSCLRecord>(r));
      return;
    case 0x088B:
      if (s) Replace(s->Window.Plv, AsPlain<TPlvRecord>(r));
      return;

    // Workbook globals.
    case 0x01AE: return g.References.AddSupBook(As<TSupBookRecord>(r));
    case 0x0023: case 0x0223: return g.References.AddExternName(As<TExternNameRecord>(r));
    case 0x0017: return g.References.LoadExternSheet(*r);
    // The name is parsed from its body joined with its CONTINUE bodies.
    case 0x0018: return (void)g.Names.Add(TNameRecord::LoadFromBiff8(&g.Names, id, JoinedBody(*r), g.FunctionCache));
    case 0x0894: return g.Names.AddComment(TNameCmtRecord::Create(body).get());
    case 0x0022: g.Dates1904 = ReadBoolRecord(body); return;
    // No encoding is passed here, unlike the BIFF5 path, which passes the workbook encoding.
    case 0x0031: g.Fonts.AddRecord(TFontRecord::CreateFromBytes(id, nullptr, body)); return;
    case 0x0040: g.Backup = ReadBoolRecord(body); return;
    case 0x0042: Replace(g.CodePage, As<TCodePageRecord>(r)); return;
    case 0x005B: g.FileEncryption.SetFileSharing(std::make_unique<TFileSharingRecord>(std::move(r->Data))); return;
    case 0x005C: g.FileEncryption.WriteAccess = std::make_unique<TWriteAccessRecord>(std::move(r->Data)); return;
    case 0x0060: g.IsTemplate = true; return;
    // Inside a sheet the record is kept as it is. In the globals, only write protection is marked
    // and the body is not kept.
    case 0x0086:
      if (s) return (void)s->OtherRecords.Add(std::move(r));
      g.FileEncryption.SetWriteProt(std::make_unique<TWriteProtRecord>());
      return;
    case 0x008C: Replace(g.Country, As<TCountryRecord>(r)); return;
    case 0x008D: g.HideObj = ReadUInt16Record(body); return;
    case 0x0085: return (void)g.BoundSheets.Add(As<TBoundSheetRecord>(r));
    case 0x013D: return (void)g.BoundSheets.LoadTabIds(*r);
    case 0x009A: case 0x009C: case 0x0898: return (void)g.FnGroups.Add(As<TFnGroupRecord>(r));
    case 0x00B8: case 0x00B9: return (void)g.Routing.Add(std::move(r));
    case 0x00D3: Replace(g.ObProj, As<TObProjRecord>(r)); return;
    case 0x00DA: Replace(g.BookBool, AsPlain<TBookBoolRecord>(r)); return;
    case 0x00DE: Replace(g.OleSize, As<TOleObjectSizeRecord>(r)); return;
    case 0x00E0: {
      // Without any XF map one is created, and this call then uses the globals' map.
      if (!xfMap) {
        g.CreateXFMap();
        xfMap = g.XFMap.get();
      }
      UpdateXFChecksum(body);
      xfMap->AddXF(TXFRecord::CreateFromBiff8(body, GetBorders() ? *GetBorders() : g.Borders,
                                              GetPatterns() ? *GetPatterns() : g.Patterns, xfMap));
      return;
    }
    case 0x00E1:
      // The flag is true between the two records, and the end record is added before it clears.
      g.InInterfaceBlock = true;
      return (void)g.FileEncryption.Records.Add(As<TInterfaceHdrRecord>(r));
    case 0x00E2:
      g.FileEncryption.Records.Add(As<TInterfaceEndRecord>(r));
      g.InInterfaceBlock = false;
      return;
    case 0x00EB: return g.DrawingGroup->LoadFromStream(std::move(r), *this, &g);
    case 0x0160: g.UsesElfs = ReadBoolRecord(body); return;
    case 0x01A9: return (void)g.UserViews.Add(As<TUserBViewRecord>(r));
    case 0x01B7: g.RefreshAll = ReadBoolRecord(body); return;
    case 0x01B9: return (void)g.LelList.Add(As<TLelRecord>(r));
    case 0x01BD: Replace(g.ObNoMacros, As<TObNoMacrosRecord>(r)); return;
    case 0x01C0: Replace(g.Excel9File, As<TExcel9FileRecord>(r)); return;
    case 0x01C1: Replace(g.RecalcId, As<TRecalcIdRecord>(r)); return;
    case 0x0293:
      return (void)g.Styles.Add(TStyleRecord::CreateFromBytes(body, nullptr, xfMap));
    case 0x0892: {
      const TStyleExRecord ext(r->Id, std::move(r->Data));
      return (void)g.Styles.ApplyStyleEx(ext);
    }
    case 0x041E: return (void)g.Formats.AddRecord(TFormatRecord::CreateFromBytes(body));
    case 0x0813: return (void)g.RealTimeData.Add(As<TRTDRecord>(r));
    case 0x080B: Replace(g.WOpt, As<TWOptRecord>(r)); return;
    case 0x0863: Replace(g.BookExt, As<TBookExtRecord>(r)); return;
    case 0x0876: return (void)g.DataConnections.Add(As<TDConnRecord>(r));
    case 0x087C: {
      // XFCRC and XFEXT matter only to the globals load that collects them;
      // a save writes its own.
      TWorkbookLoader* collector = d->XFCollector();
      if (collector == nullptr) return;
      const std::unique_ptr<TXFCRCRecord> crc = TXFCRCRecord::CreateFromBytes(body);
      collector->XFCount = crc->Count;
      collector->XFChecksum = crc->Crc;
      return;
    }
    case 0x087D:
      // XFEXT records are dropped without a collector.
      if (TWorkbookLoader* collector = d->XFCollector()) collector->XFExtensions.push_back(As<TXFExtRecord>(r));
      return;
    case 0x0884: case 0x0885: case 0x0886: case 0x0887: case 0x0888: case 0x0889: case 0x088A:
      return (void)g.MetaData.Add(As<TMetaDataRecord>(r));
    case 0x088C: Replace(g.Compat12, AsPlain<TCompat12Record>(r)); return;
    case 0x088D: return (void)g.DXFs.Add(TDXFRecord::CreateFromBiff8(body));
    case 0x088E:
    case 0x088F:
    case 0x0890: {
      std::unique_ptr<TBiff8TableStyleReader>& reader = d->Info().TableStyles;
      // A new reader starts at 0x088E, or when there is none yet. The other two ids add to the
      // current reader.
      if (!reader || id == 0x088E) reader = std::make_unique<TBiff8TableStyleReader>(g.TableStyles);
      return reader->Read(id, body);
    }
    case 0x0896: return (void)g.LoadTheme(*r);
    case 0x0897: Replace(g.GUIDTypeLib, As<TGUIDTypeLibRecord>(r)); return;
    case 0x089A: Replace(g.MTRSettings, AsPlain<TMTRSettingsRecord>(r)); return;
    case 0x089B: Replace(g.CompressPictures, AsPlain<TCompressPicturesRecord>(r)); return;
    case 0x08A3: Replace(g.ForceFullCalculation, AsPlain<TForceFullCalculationRecord>(r)); return;
    case 0x0801:
      if (s) return (void)s->WebPub.Add(As<TWebPubRecord>(r));
      return (void)g.WebPub.Add(As<TWebPubRecord>(r));
    case 0x01BA:
      if (s)
        Replace(s->CodeName, As<TCodeNameRecord>(r));
      else
        Replace(g.CodeName, As<TCodeNameRecord>(r));
      return;
    case 0x0092:
      // In the globals or a chart, the palette is replaced. In a worksheet it is kept with the
      // sheet while a globals section exists; otherwise it becomes the workbook palette.
      if (s == nullptr) return (void)Replace(g.Palette, As<TPaletteRecord>(r));
      if (chart) return (void)Replace(chart->Palette, As<TPaletteRecord>(r));
      if (HasGlobalsSection()) return (void)s->OtherRecords.Add(std::move(r));
      return (void)Replace(g.Palette, As<TPaletteRecord>(r));
    case 0x105C:
      if (s == nullptr) return (void)Replace(g.ClrtClient, As<TClrtClientRecord>(r));
      if (chart) return (void)Replace(chart->ClrtClient, As<TClrtClientRecord>(r));
      return (void)s->OtherRecords.Add(As<TClrtClientRecord>(r));

    // Pivot tables, query tables and data consolidation.
    case 0x0051: case 0x0052: case 0x01B5:
      // In a sheet these records go to the sheet's own list, otherwise to the globals pivot cache.
      if (s) return (void)s->DConn.Records.Add(std::move(r));
      return (void)g.PivotCache.Add(std::move(r));
    case 0x0050:
      if (s) Replace(s->DConn.DCon, As<TDConRecord>(r));
      return;
    case 0x00B0:
      if (s) return (void)s->PivotViews.Add(As<TSxViewRecord>(r));
      return (void)g.PivotCache.Add(As<TSxViewRecord>(r));
    case 0x00CD: case 0x00DC: case 0x0864: case 0x0881:
      return (void)d->AddQueryOrPivot(As<TPivotCacheRecord>(r));
    case 0x0802: case 0x0803: case 0x0804: case 0x0805: case 0x0806: case 0x0807: case 0x080A:
      return (void)d->AddQueryOrPivot(As<TPivotSheetRecord>(r));
    case 0x01AD: return (void)d->AddQueryOrPivot(As<TQSIRecord>(r));
    case 0x00D0: case 0x00D1: case 0x00D2: case 0x00D5: case 0x00E3:
      if (s) return (void)s->PivotViews.Add(As<TPivotCacheRecord>(r));
      return (void)g.PivotCache.Add(As<TPivotCacheRecord>(r));
    case 0x0858: case 0x0859: case 0x1048: {
      std::unique_ptr<TPivotTableRecord> pivot;
      if (id == 0x0858) pivot = As<TSxViewLinkRecord>(r);
      else if (id == 0x0859) pivot = As<TPivotChartBitsRecord>(r);
      else pivot = As<TChartSBaseRefRecord>(r);
      // The static_cast matches the type chosen above for the same id. In a chart each record
      // fills its own field; otherwise it goes to pivot views or the pivot cache.
      if (chart) {
        if (id == 0x0858) chart->SxViewLink.reset(static_cast<TSxViewLinkRecord*>(pivot.release()));
        else if (id == 0x0859) chart->PivotChartBits.reset(static_cast<TPivotChartBitsRecord*>(pivot.release()));
        else chart->SBaseRef.reset(static_cast<TChartSBaseRefRecord*>(pivot.release()));
        return;
      }
      if (s) return (void)s->PivotViews.Add(std::move(pivot));
      return (void)g.PivotCache.Add(std::move(pivot));
    }
    case 0x00AE: if (s) Replace(s->Scenarios.ScenMan, As<TScenManRecord>(r)); return;
    case 0x00AF: if (s) s->Scenarios.Scenarios.Add(As<TScenarioRecord>(r)); return;

    // Sort and filter.
    case 0x0090: if (s) Replace(s->SortAndFilter.Sort, As<TSortRecord>(r)); return;
    case 0x009B: if (s) s->SortAndFilter.FilterMode = true; return;
    case 0x0874: if (s) Replace(s->SortAndFilter.DropDownObjIds, As<TDropDownObjIdsRecord>(r)); return;
    case 0x0895: return (void)d->AddSortData(std::move(r));
    case 0x087E: {
      if (s == nullptr) return;
      auto filter = As<TAutoFilter12Record>(r);
      // A view-related filter goes to the sheet's autofilter when its GUID is zero, or to the
      // matching custom view. A filter that is not view-related, or whose view is not found, goes
      // to Features11.
      if (AutoFilter12InCustomView(filter->Data)) {
        const TViewGuid guid = AutoFilter12ViewGuid(filter->Data);
        if (guid == TViewGuid{}) return (void)s->SortAndFilter.AutoFilter.Filters12.Add(std::move(filter));
        if (TCustomView* v = s->FindCustomView(guid)) return (void)v->AutoFilter.Filters12.Add(std::move(filter));
      }
      return (void)s->Features11.Add(std::move(filter));
    }

    // Kept sheet parts.
    case 0x001C: if (s) s->Notes.LoadNote(*r); return;
    case 0x00E5: if (s) s->MergedCells.LoadFromRecord(*r, nullptr); return;
    case 0x00E9: if (s) Replace(s->BgPic, TBgPicRecord::CreateFromBiff8(*r)); return;
    // The chart flag tells the drawing whether it belongs to a chart sheet.
    case 0x00EC:
      if (s) s->Drawing->LoadFromStream(std::move(r), *this, &g, s->GetSheetKind() == skChart);
      return;
    case 0x0866:
      if (s) return s->HeaderImages->LoadFromStream(std::move(r), *this, &g, s->GetSheetKind() == skChart);
      return g.HeaderImageGroup->LoadFromStream(std::move(r), *this, &g);
    case 0x013F: if (s) s->SortList.Add(As<TRRSortRecord>(r)); return;
    case 0x015F: if (s) Replace(s->LRng, As<TLRngRecord>(r)); return;
    case 0x0418: case 0x043C: if (s) s->BigNames.Add(As<TBigNameRecord>(r)); return;
    case 0x0862: if (s) Replace(s->SheetExt, TSheetExtRecord::Create(body)); return;
    case 0x0871: case 0x0872: case 0x0878: case 0x0877: if (s) s->Features11.Add(std::move(r)); return;
    // The two flags differ by record kind: true then false, false then true, or both false.
    case 0x01B0: case 0x0879: return (void)d->AddConditionalFormat(std::move(r), true, false);
    case 0x01B1: case 0x087A: return (void)d->AddConditionalFormat(std::move(r), false, true);
    case 0x087B: return (void)d->AddConditionalFormat(std::move(r), false, false);
    case 0x01B2: if (s) s->DataValidation.LoadDVal(*r); return;
    case 0x01BE: {
      if (s == nullptr) return;
      // The validation is read with the sheet's validation context before it is added.
      auto validation = std::make_unique<TDataValidation>();
      validation->LoadFromRecord(*r, s->DataValidationContext(), nullptr);
      return (void)s->DataValidation.Add(std::move(validation));
    }
    case 0x01B8: return (void)d->AddHyperlink(std::move(r));
    case 0x0800: return (void)d->AddHyperlinkTip(std::move(r));
    case 0x089D: case 0x08A7: return (void)d->AddSheetOther(std::move(r));

    // Chart sheets.
    case 0x0850:
      if (chart) return (void)Replace(chart->FrtInfo, As<TFrtInfoRecord>(r));
      return (void)d->AddSheetOther(As<TFrtInfoRecord>(r));
    case 0x089E:
      if (chart) return (void)chart->ChartRecords.Add(As<TCrtMlFrtRecord>(r));
      return (void)d->AddSheetOther(As<TCrtMlFrtRecord>(r));
    case 0x1001:
      if (chart) chart->Units = ReadUInt16Record(body);
      return;
    case 0x1002:
      // A chart definition record outside a chart sheet is invalid. The definition is created on
      // first use and is given this loader to read from.
      if (chart == nullptr) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      if (!chart->ChartDef) chart->ChartDef = TCoreChartDef::Create(&g);
      return (void)chart->ChartDef->LoadFromStream(*this, std::move(r));
    case 0x1065:
      if (chart) {
        // The index is added before LoadCells, so the cells it reads go into a record the chart
        // already owns; added stays valid because moving the unique_ptr keeps the object.
        std::unique_ptr<TChartSIIndexRecord> index = TChartSIIndexRecord::Create(body);
        TChartSIIndexRecord* added = index.get();
        chart->SeriesData.Add(std::move(index));
        return (void)added->LoadCells(*this, rcx);
      }
      return (void)d->AddSheetOther(std::move(r));

    default:
      // Unmatched ids fall into three groups. Pivot view ids go to the sheet or the pivot cache.
      // Ids from 0x1001 up are wrapped as kept chart records. All others are kept as read through
      // AddSheetOther.
      if (IsPivotViewRecordId(id)) {
        if (s) return (void)s->PivotViews.Add(As<TPivotSheetRecord>(r));
        return (void)g.PivotCache.Add(As<TPivotSheetRecord>(r));
      }
      if (id >= 0x1001) return (void)d->AddSheetOther(As<TKeptChartRecord>(r));
      return (void)d->AddSheetOther(std::move(r));
  }
}

}  // namespace dzv
