/*
 * Reads, edits and writes one sheet of a legacy binary workbook, kept as the records it was loaded
 * from. TSheet owns the BOF, EOF and code name records and keeps non-owning cache pointers to the
 * window, print and outline records that live in the worksheet's record lists. TWorkSheet::Load
 * sorts each record into cells, columns, notes, drawing, ranges, hyperlinks, page breaks or one of
 * two misc lists, and the save and size methods walk those parts in a fixed order. With a
 * TCellSource, plain value cells are not built during the load; only their byte runs are kept, and
 * they are read back on BuildPendingCells or earlier when order requires it. After copying or
 * clearing, the cache pointers must be set again so that none points into records the sheet no
 * longer owns.
 */
#include "legacyxls/XlsSheet.h"

#include <algorithm>
#include <array>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsFormulaRecords.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsValueRecords.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {

// ---- TSheet

TSheet::TSheet(TSheetGlobals* aWorkbookGlobals) : FWorkbookGlobals(aWorkbookGlobals) {}

TSheet::~TSheet() = default;

// Returns null for a null sheet; otherwise the virtual DoCopyTo makes the copy, so a worksheet is
// copied as a worksheet.
std::unique_ptr<TSheet> TSheet::CopyTo(const TSheet* aSheet) { return aSheet ? aSheet->DoCopyTo() : nullptr; }

// Copies only what TSheet owns: the BOF and EOF records are duplicated through
// TBaseRecord::CopyTo, and the copy shares the same workbook globals pointer.
std::unique_ptr<TSheet> TSheet::DoCopyTo() const {
  std::unique_ptr<TSheet> copy = Create(FWorkbookGlobals);
  copy->FBOF = TBaseRecord::CopyTo(FBOF.get());
  copy->FEOF = TBaseRecord::CopyTo(FEOF.get());
  copy->FOriginalDimensions = FOriginalDimensions;
  return copy;
}

// These pointers own nothing; they point into records held by the derived sheet's lists, so they
// are nulled whenever those lists are emptied to keep them from dangling.
void TSheet::ClearPointers() {
  FWindow2 = nullptr;
  FPageHeader = nullptr;
  FPageFooter = nullptr;
  FPrintGridLines = nullptr;
  FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = nullptr;
  FSetup = nullptr;
  FPrinterDriverSettings = nullptr;
  FWSBool = nullptr;
  FHCenter = FVCenter = nullptr;
  FZoom = nullptr;
  FGuts = nullptr;
  FPane = nullptr;
  FAutoFilterInfo = nullptr;
  FRefMode = nullptr;
}

// After this, CheckLoaded raises until a load stores new BOF and EOF records.
void TSheet::Clear() {
  FBOF.reset();
  FEOF.reset();
  ClearPointers();
}

// Counts only the frame and the code name; TWorkSheet::FixTotalSize adds this to the sizes of its
// own parts.
int64_t TSheet::TotalSize() const {
  int64_t n = 0;
  if (FBOF) n += FBOF->TotalSize();
  if (FEOF) n += FEOF->TotalSize();
  if (FCodeName) n += FCodeName->TotalSize();
  return n;
}

namespace xlssheet {

// The dynamic_cast nulls the field when a record has the expected id but not the expected class,
// so a cache pointer never holds a record of the wrong type.
template <class T>
void Point(T*& Field, TBaseRecord* R) {
  Field = dynamic_cast<T*>(R);
}

}  // namespace xlssheet

// Each matching id overwrites the field, so when a sheet has several records with one id, the last
// record seen stays cached; unknown ids and null are ignored.
void TSheet::SetCachePointer(TBaseRecord* R) {
  using xlssheet::Point;
  if (!R) return;
  switch (R->Id) {
    case 0x023E: Point(FWindow2, R); break;
    case 0x00A0: Point(FZoom, R); break;
    case 0x0015: Point(FPageFooter, R); break;
    case 0x0014: Point(FPageHeader, R); break;
    case 0x002B: Point(FPrintGridLines, R); break;
    case 0x0026: Point(FLeftMargin, R); break;
    case 0x0027: Point(FRightMargin, R); break;
    case 0x0028: Point(FTopMargin, R); break;
    case 0x0029: Point(FBottomMargin, R); break;
    case 0x00A1: Point(FSetup, R); break;
    case 0x004D: Point(FPrinterDriverSettings, R); break;
    case 0x0081: Point(FWSBool, R); break;
    case 0x0083: Point(FHCenter, R); break;
    case 0x0084: Point(FVCenter, R); break;
    case 0x0041: Point(FPane, R); break;
    case 0x0080: Point(FGuts, R); break;
    case 0x000F: Point(FRefMode, R); break;
    case 0x009D: Point(FAutoFilterInfo, R); break;
    default: break;
  }
}

// Raises when either frame record is missing, for example after Clear or after a load that threw
// before the BOF was stored.
void TSheet::CheckLoaded() const {
  if (!FBOF || !FEOF) RaiseXls(msg::ErrSectionNotLoaded);
}

// Takes the records every sheet kind handles the same way and returns true when it took R (R is
// then empty). Ignored records and DIMENSIONS are dropped; for DIMENSIONS only the range is kept,
// in FOriginalDimensions. EOF is kept for saving. The code name is released from R before
// FCodeName takes it, so the record always has exactly one owner.
bool TSheet::PlaceCommon(std::unique_ptr<TBaseRecord>& R) {
  if (dynamic_cast<TIgnoreRecord*>(R.get())) {
    R.reset();
    return true;
  }
  if (auto* d = dynamic_cast<TDimensionsRecord*>(R.get())) {
    FOriginalDimensions = d->Dim();
    R.reset();
    return true;
  }
  if (R->Id == recid::Eof) {
    FEOF = std::move(R);
    return true;
  }
  if (auto* c = dynamic_cast<TCodeNameRecord*>(R.get())) {
    R.release();
    FCodeName.reset(c);
    return true;
  }
  return false;
}

// The load check runs before any byte is written, so an unloaded sheet raises without leaving a
// partial section; the code name is always written just before EOF.
void TSheet::SaveFramed(TOle2File& DataStream, const std::function<void()>& Body) const {
  CheckLoaded();
  FBOF->SaveToStream(DataStream);
  Body();
  if (FCodeName) FCodeName->SaveToStream(DataStream);
  FEOF->SaveToStream(DataStream);
}

// ---- TWorkSheet

TWorkSheet::TWorkSheet(TSheetGlobals* aWorkbookGlobals)
    : TSheet(aWorkbookGlobals),
      FDrawing(aWorkbookGlobals ? aWorkbookGlobals->DrawingGroup() : nullptr),
      FCells(aWorkbookGlobals, &FColumns) {
  // Margin records and page header and footer size changes go to the first misc list, which holds
  // the records read before WINDOW2.
  FPrintRecords = &FMiscRecords1;
}

TWorkSheet::~TWorkSheet() {
  // The comments go while their shapes still exist.
  FRanges.Clear();
  FNotes.Clear();
}

// The new sheet is filled from the built-in empty workbook, not left without a frame.
std::unique_ptr<TWorkSheet> TWorkSheet::CreateFromData(TSheetGlobals* aWorkbookGlobals, TSST* SST) {
  auto s = std::make_unique<TWorkSheet>(aWorkbookGlobals);
  s->DoCreateFromData(SST);
  return s;
}

// Reloads the empty sheet; the workbook's shared string table is used when globals exist,
// otherwise none.
void TWorkSheet::ClearValues() {
  Clear();
  DoCreateFromData(FWorkbookGlobals ? &FWorkbookGlobals->SST() : nullptr);
}

// Reads the embedded empty workbook's "Workbook" stream: the globals section is read and dropped
// up to its EOF, and the next record must be a sheet BOF, otherwise it raises. Load calls Clear
// first, so whatever the sheet held before is lost.
void TWorkSheet::DoCreateFromData(TSST* SST) {
  const std::span<const uint8_t> bytes = EmptyWorkbook();
  plat::TMemoryStream stream(plat::TBytes(bytes.begin(), bytes.end()));
  TOle2File file(stream);
  file.SelectStream(u"Workbook");
  // The header starts as a zero-length EOF and is overwritten by the first four bytes of the
  // stream.
  TRecordHeader header{recid::Eof, 0};
  file.ReadMem(&header, 4);
  while (true) {
    std::unique_ptr<TBaseRecord> r = LoadRecord(file, header);
    if (r->Id == recid::Eof) break;
  }
  std::unique_ptr<TBaseRecord> bof = LoadRecord(file, header);
  if (bof->Id != sheetid::Bof) RaiseXls(msg::ErrExcelInvalid);
  LoadFromStream(file, header, std::move(bof), SST);
}

void TWorkSheet::Clear() {
  TSheet::Clear();
  FCellsPending = false;
  FPendingRuns.clear();
  FPendingSource.reset();
  FPendingSST = nullptr;
  FRanges.Clear();
  FCells.Clear();
  FNotes.Clear();
  FColumns.Clear();
  FHLinks.Clear();
  FDrawing.Clear();
  FVPageBreaks = TVPageBreakList();
  FHPageBreaks = THPageBreakList();
  FMiscRecords1.Clear();
  FMiscRecords2.Clear();
}

namespace xlssheet {

// The records LoadCellsLater may leave in the file: cells that are values,
// records of several of them, and ROW records.
bool IsPlainCell(uint16_t aId) {
  // FORMULA is not in this set, so formula cells and the STRING, ARRAY and SHRFMLA records that
  // follow them always go through LoadRecord and Place.
  switch (aId) {
    case TBlankRecord::kId:
    case TNumberRecord::kId:
    case TBoolErrRecord::kId:
    case TRKRecord::kId:
    case TLabelSSTRecord::kId:
    case TMulRKRecord::kId:
    case TMulBlankRecord::kId:
    case TRowRecord::kId: return true;
    default: return false;
  }
}

// A record the placing hands to the cells.
bool GoesToCells(const TBaseRecord* R) {
  // Wider than IsPlainCell because it tests classes, not ids: Load uses it to build the deferred
  // cells before any other cell record is placed, so cells reach FCells in file order.
  return dynamic_cast<const TCellRecord*>(R) || dynamic_cast<const TRowRecord*>(R) ||
         dynamic_cast<const TMultipleValueRecord*>(R);
}

}  // namespace xlssheet

std::unique_ptr<TOle2File> TCellSource::Open() const {
  // Each open rewinds the shared container, so the stream positions kept in the runs are read from
  // a fresh reader every time.
  FContainer->SetPosition(0);
  auto file = std::make_unique<TOle2File>(*FContainer);
  file->SelectStream(FStreamName);
  return file;
}

// No cell source is given, so every cell is built as it is read.
void TWorkSheet::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                                TSST* SST) {
  Load(DataStream, RecordHeader, std::move(First), SST, nullptr);
}

// Plain cells may stay unbuilt; Source is how PlacePendingCells reads their bytes back later.
void TWorkSheet::LoadCellsLater(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                                TSST& SST, std::shared_ptr<const TCellSource> Source) {
  Load(DataStream, RecordHeader, std::move(First), &SST, std::move(Source));
}

// Reads records until the section's EOF and routes them. Deferring stays on only until the first
// record that needs cells to be in order; after that, every record is built as read. On success,
// the BOF is stored last, so a load that threw leaves CheckLoaded failing.
void TWorkSheet::Load(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                      TSST* SST, std::shared_ptr<const TCellSource> Source) {
  Clear();
  // True only while plain cells are still being deferred; buildNow turns it off for the rest of
  // the load.
  bool CellsLater = Source != nullptr;
  FPendingSource = std::move(Source);
  FPendingSST = SST;
  // Records before WINDOW2 go to FMiscRecords1 and WINDOW2 and later ones go to FMiscRecords2, so
  // saving writes each group back at its own position among the other parts.
  TBaseRecordList* misc = &FMiscRecords1;
  // The most recent formula cell; the SHRFMLA, STRING and ARRAY records that follow a formula
  // attach to it in Place.
  TFormulaRecord* lastFormula = nullptr;
  TShrFmlaRecordList shrFmlas;
  // lastDefColWidth and standardWidthUsed decide whether DEFCOLWIDTH or STANDARDWIDTH sets
  // FDefColWidth; 8 stands for no DEFCOLWIDTH seen yet.
  int32_t lastDefColWidth = 8;
  bool standardWidthUsed = false;
  uint16_t id = 0;
  // Builds what was left so far; the rest of the sheet is built as read.
  const auto buildNow = [&] {
    PlacePendingCells();
    CellsLater = false;
  };
  try {
    do {
      CheckSectionGoesOn(RecordHeader);
      id = RecordHeader.Id;
      std::unique_ptr<TBaseRecord> r;
      // A null result means the cell's bytes were only remembered. The continue goes to the loop
      // test with id still holding a plain cell's id, so the loop goes on.
      if (CellsLater && xlssheet::IsPlainCell(id)) {
        r = ReadPendingCell(DataStream, RecordHeader, SST);
        if (!r) continue;
        // A record was returned because a continuation follows it, so it is built now; the earlier
        // runs are placed first to keep them ahead of it.
        buildNow();
      } else {
        r = LoadRecord(DataStream, RecordHeader);
        // A cell of another kind, such as a formula, ends deferring for the same reason: the
        // deferred cells before it must be placed first.
        if (CellsLater && xlssheet::GoesToCells(r.get())) buildNow();
      }
      // Cells, their ROW records and the records of several cells, most of a
      // sheet's records, go straight to the cells. The record factory builds
      // these ids as these classes, so no type test is needed.
      if (xlssheet::IsPlainCell(r->Id)) {
        if (r->Id == TLabelSSTRecord::kId && SST) static_cast<TLabelSSTRecord*>(r.get())->AttachToSST(SST);
        PlaceCell(std::move(r));
        continue;
      }
      // The switch comes before Place, so WINDOW2 itself is the first record in FMiscRecords2.
      if (r->Id == sheetid::Window2) misc = &FMiscRecords2;
      SetCachePointer(r.get());
      if (auto* f = dynamic_cast<TFormulaRecord*>(r.get())) lastFormula = f;
      // DEFCOLWIDTH sets the width scaled by kColWidthFactor, except a value of 8 after
      // STANDARDWIDTH was used. STANDARDWIDTH applies only while the last DEFCOLWIDTH is 8 or none
      // was seen. Example: DEFCOLWIDTH 10 then STANDARDWIDTH 2000 leaves 10 * kColWidthFactor;
      // STANDARDWIDTH 2000 then DEFCOLWIDTH 8 leaves 2000.
      if (auto* d = dynamic_cast<TDefColWidthRecord*>(r.get())) {
        const int32_t w = d->Width();
        if (!(standardWidthUsed && w == 8)) FDefColWidth = w * kColWidthFactor;
        lastDefColWidth = w;
      } else if (auto* s = dynamic_cast<TStandardWidthRecord*>(r.get())) {
        if (lastDefColWidth == 8) {
          FDefColWidth = s->Width();
          standardWidthUsed = true;
        }
      } else if (auto* h = dynamic_cast<TDefRowHeightRecord*>(r.get())) {
        FDefRowHeight = h->Height();
      }
      if (auto* l = dynamic_cast<TLabelSSTRecord*>(r.get()); l && SST) l->AttachToSST(SST);
      // The section's BOF was already passed in as First, so a BOF among its records makes the
      // file invalid.
      if (r->Id == sheetid::Bof) RaiseXls(msg::ErrExcelInvalid);
      // id is taken before r moves into Place, so the loop stops right after the EOF has been
      // placed in FEOF.
      id = r->Id;
      Place(std::move(r), DataStream, RecordHeader, SST, misc, lastFormula, shrFmlas);
    } while (id != recid::Eof);
  } catch (...) {
    // A failed load keeps what it read, the cells left so far included.
    if (CellsLater) PlacePendingCells();
    throw;
  }

  // Runs once all records are in: notes are tied to the drawing's shapes, and formulas are
  // resolved against the collected shared formulas.
  FNotes.FixDwgIds(&FDrawing);
  FCells.CellList().FixFormulas(shrFmlas);
  // Drawings are placed by the row heights.
  if (CellsLater && FDrawing.HasAnchors()) buildNow();
  // Object coordinates are saved from the row heights, after the pending cells were built when
  // there are anchors.
  FDrawing.SaveObjectCoords(this);
  FCells.FixRows();
  FBOF = std::move(First);
  // The source and string table are kept only while runs are still waiting; otherwise they are
  // released at once.
  FCellsPending = CellsLater && !FPendingRuns.empty();
  if (!FCellsPending) {
    FPendingRuns = {};
    FPendingSource.reset();
    FPendingSST = nullptr;
  }
}

// Reads one plain cell. When the next record is a continuation, the cell is built and returned at
// once; otherwise it checks what building would check, adds its bytes to the pending runs and
// returns null. RecordHeader is left holding the next record's header, as LoadRecord leaves it.
std::unique_ptr<TBaseRecord> TWorkSheet::ReadPendingCell(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                                         const TSST* SST) {
  const TRecordHeader h = RecordHeader;
  // The header has already been read, so the run starts four bytes before the current position.
  const int64_t from = DataStream.GetPosition() - 4;
  // Record sizes are 16-bit, so a body always fits this buffer.
  std::array<uint8_t, 0xFFFF> bytes;
  if (h.Size != 0) DataStream.ReadMem(bytes.data(), h.Size);
  const std::span<const uint8_t> body(bytes.data(), h.Size);
  // What the record's class checks as it is built.
  if (h.Id != TMulRKRecord::kId && h.Id != TMulBlankRecord::kId && h.Size < 4)
    RaiseXls(msg::ErrInvalidRecordId, {static_cast<int64_t>(h.Id)});
  ReadRecordHeader(DataStream, RecordHeader);
  if (FollowsRecord(RecordHeader.Id)) {
    std::unique_ptr<TBaseRecord> r = CreateRecordOfId(h.Id, TRecordBytes(body.begin(), body.end()));
    LoadFollowing(*r, DataStream, RecordHeader);
    return r;
  }
  // What the string cell checks as it is attached to the table.
  if (h.Id == TLabelSSTRecord::kId && SST && GetCardinal(body, 6) >= static_cast<uint32_t>(SST->Count()))
    RaiseXls(msg::ErrExcelInvalid);
  // Consecutive cells form one run. Example: a run {100, 120} followed by a 10-byte cell at 120
  // becomes {100, 134}.
  const int64_t to = from + 4 + h.Size;
  if (!FPendingRuns.empty() && FPendingRuns.back().To == from)
    FPendingRuns.back().To = to;
  else
    FPendingRuns.push_back({from, to});
  return nullptr;
}

// The runs are moved out and FPendingRuns emptied before reading, so a throw part way through, or
// a second call from Load's catch, never places them twice.
void TWorkSheet::PlacePendingCells() {
  const std::vector<TStreamRun> runs = std::move(FPendingRuns);
  FPendingRuns = {};
  if (runs.empty()) return;
  const std::unique_ptr<TOle2File> file = FPendingSource->Open();
  for (const TStreamRun& run : runs) {
    file->Seek(run.From);
    while (file->GetPosition() < run.To) {
      uint8_t h[4];
      file->ReadMem(h, 4);
      // Headers are read little-endian; bytes FD 00 0A 00 give id 0x00FD and size 10.
      const uint16_t id = static_cast<uint16_t>(h[0] | (h[1] << 8)), size = static_cast<uint16_t>(h[2] | (h[3] << 8));
      TRecordBytes body(size);
      if (size != 0) file->ReadMem(body.data(), size);
      std::unique_ptr<TBaseRecord> r = CreateRecordOfId(id, std::move(body));
      // Deferred string cells attach through AttachToFileSST to the table kept at load time, since
      // by now Load's SST argument is gone.
      if (id == TLabelSSTRecord::kId && FPendingSST)
        static_cast<TLabelSSTRecord*>(r.get())->AttachToFileSST(FPendingSST);
      PlaceCell(std::move(r));
    }
  }
}

// Does nothing unless cells are pending. The flag is cleared first, the source and table are
// released after placing, and the rows are fixed up again since placing may add ROW records.
void TWorkSheet::BuildPendingCells() {
  if (!FCellsPending) return;
  FCellsPending = false;
  PlacePendingCells();
  FPendingSource.reset();
  FPendingSST = nullptr;
  FCells.FixRows();
}

// The ids handled here are known to be built as these classes, so static casts are used.
// Multiple-value records are handed to AddMultipleCells by reference and freed on return; ROW and
// single cell records move into FCells.
void TWorkSheet::PlaceCell(std::unique_ptr<TBaseRecord> R) {
  switch (R->Id) {
    case TMulRKRecord::kId:
    case TMulBlankRecord::kId:
      FCells.AddMultipleCells(static_cast<TMultipleValueRecord&>(*R));
      return;
    case TRowRecord::kId:
      FCells.AddRow(std::unique_ptr<TRowRecord>(static_cast<TRowRecord*>(R.release())));
      return;
    default: {
      auto* cell = static_cast<TCellRecord*>(R.release());
      const int32_t row = cell->Row();
      FCells.AddCell(std::unique_ptr<TCellRecord>(cell), row);
    }
  }
}

// MSODRAWING is tested first because its loader reads further records from the stream; the
// conditional format and merged cells loaders also take the header record and read on. Records
// matching no branch are kept in the current misc list.
void TWorkSheet::Place(std::unique_ptr<TBaseRecord> R, TOle2File& DataStream, TRecordHeader& RecordHeader,
                       TSST* SST, TBaseRecordList*& Misc, TFormulaRecord*& LastFormula,
                       TShrFmlaRecordList& ShrFmlas) {
  (void)SST;
  // A record whose placing fails is freed on the way out (unique_ptr).
  if (R->Id == escher::MsoDrawing) {
    FDrawing.LoadFromStream(DataStream, RecordHeader, std::move(R));
    return;
  }
  if (PlaceCommon(R)) return;
  if (auto* n = dynamic_cast<TNoteRecord*>(R.get())) {
    R.release();
    FNotes.Add(std::unique_ptr<TNoteRecord>(n));
  } else if (auto* c = dynamic_cast<TColInfoRecord*>(R.get())) {
    R.release();
    FColumns.AddRecord(std::unique_ptr<TColInfoRecord>(c));
  } else if (auto* row = dynamic_cast<TRowRecord*>(R.get())) {
    R.release();
    FCells.AddRow(std::unique_ptr<TRowRecord>(row));
  } else if (auto* cell = dynamic_cast<TCellRecord*>(R.get())) {
    R.release();
    const int32_t at = cell->Row();
    FCells.AddCell(std::unique_ptr<TCellRecord>(cell), at);
  } else if (auto* m = dynamic_cast<TMultipleValueRecord*>(R.get())) {
    FCells.AddMultipleCells(*m);
  } else if (R->Id == TCondFmt::kId) {
    auto e = std::make_unique<TCondFmt>();
    e->LoadFromStream(DataStream, RecordHeader, std::move(R));
    FRanges.Add(std::move(e));
  } else if (R->Id == TMergedCells::kId) {
    auto e = std::make_unique<TMergedCells>();
    e->LoadFromStream(DataStream, RecordHeader, std::move(R));
    FRanges.Add(std::move(e));
  } else if (auto* l = dynamic_cast<THLinkRecord*>(R.get())) {
    R.release();
    FHLinks.Add(std::unique_ptr<THLinkRecord>(l));
  } else if (auto* s = dynamic_cast<TShrFmlaRecord*>(R.get())) {
    if (!LastFormula) RaiseXls(msg::ErrExcelInvalid);
    // The key puts the column in the high 16 bits and the row in the low 16; a formula at column
    // 2, row 5 gives 0x00020005.
    s->Key = (static_cast<uint32_t>(LastFormula->Column()) << 16) | LastFormula->Row();
    R.release();
    ShrFmlas.Add(std::unique_ptr<TShrFmlaRecord>(s));
  } else if (auto* hb = dynamic_cast<THPageBreakRecord*>(R.get())) {
    R.release();
    FHPageBreaks.AddRecord(std::unique_ptr<THPageBreakRecord>(hb));
  } else if (auto* vb = dynamic_cast<TVPageBreakRecord*>(R.get())) {
    R.release();
    FVPageBreaks.AddRecord(std::unique_ptr<TVPageBreakRecord>(vb));
  } else if (R->Id == recid::String) {
    if (!LastFormula) RaiseXls(msg::ErrExcelInvalid);
    // The STRING record holds the text result of the formula just before it.
    LastFormula->SetFormulaValue(StringRecordText(*R));
  } else if (auto* a = dynamic_cast<TArrayRecord*>(R.get())) {
    if (!LastFormula) RaiseXls(msg::ErrExcelInvalid);
    R.release();
    LastFormula->SetArrayRecord(std::unique_ptr<TArrayRecord>(a));
  } else {
    Misc->Add(std::move(R));
  }
}

// Outline guts are recomputed only when a setter flagged them. The order of the parts here is the
// order of the records in the written sheet.
void TWorkSheet::SaveToStream(TOle2File& DataStream) {
  SaveFramed(DataStream, [&] {
    if (FGuts && FGuts->RecalcNeeded) {
      FCells.RowList().CalcGuts(*FGuts);
      FColumns.CalcGuts(*FGuts);
      FGuts->RecalcNeeded = false;
    }
    FMiscRecords1.SaveToStream(DataStream);
    FHPageBreaks.SaveToStream(DataStream);
    FVPageBreaks.SaveToStream(DataStream);
    FColumns.SaveToStream(DataStream);
    FCells.SaveToStream(DataStream);
    FDrawing.SaveToStream(DataStream);
    FNotes.SaveToStream(DataStream);
    FMiscRecords2.SaveToStream(DataStream);
    FRanges.SaveToStream(DataStream);
    FHLinks.SaveToStream(DataStream);
  });
}

// Like SaveToStream, but only the parts that depend on position are cut to the range, the misc
// lists are written whole, the drawing is left out, and guts are not recomputed.
void TWorkSheet::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) {
  SaveFramed(DataStream, [&] {
    FMiscRecords1.SaveToStream(DataStream);
    FHPageBreaks.SaveRangeToStream(DataStream, CellRange);
    FVPageBreaks.SaveRangeToStream(DataStream, CellRange);
    FColumns.SaveRangeToStream(DataStream, CellRange);
    FCells.SaveRangeToStream(DataStream, CellRange);
    FNotes.SaveRangeToStream(DataStream, CellRange);
    FMiscRecords2.SaveToStream(DataStream);
    FRanges.SaveRangeToStream(DataStream, CellRange);
    FHLinks.SaveRangeToStream(DataStream, CellRange);
  });
}

int64_t TWorkSheet::FixTotalSize(bool NeedsRecalc) const {
  // The const_cast is there only because the column and page break size calls used here are not
  // const.
  auto& self = const_cast<TWorkSheet&>(*this);
  // Adds up the same parts SaveToStream writes, and NeedsRecalc is passed on to the cells.
  return FMiscRecords1.GetTotalSize() + TSheet::TotalSize() + FHPageBreaks.TotalSize() + FVPageBreaks.TotalSize() +
         FCells.FixTotalSize(NeedsRecalc) + FRanges.TotalSize() + FDrawing.TotalSize() +
         FMiscRecords2.GetTotalSize() + FNotes.TotalSize() + self.FColumns.TotalSize() + FHLinks.TotalSize();
}

int64_t TWorkSheet::TotalRangeSize(const TXlsCellRange& CellRange) const {
  // Adds up the same parts SaveRangeToStream writes, with the drawing left out too.
  auto& self = const_cast<TWorkSheet&>(*this);
  return FMiscRecords1.GetTotalSize() + TSheet::TotalSize() + self.FHPageBreaks.TotalRangeSize(CellRange) +
         self.FVPageBreaks.TotalRangeSize(CellRange) + FCells.TotalRangeSize(CellRange) +
         FRanges.TotalRangeSize(CellRange) + FMiscRecords2.GetTotalSize() + FNotes.TotalRangeSize(CellRange) +
         self.FColumns.TotalRangeSize(CellRange) + FHLinks.TotalRangeSize(CellRange);
}

// Copied records are new objects, so every cache pointer is found again by scanning both misc
// lists.
void TWorkSheet::FixCachePointers() {
  for (TBaseRecordList* list : {&FMiscRecords1, &FMiscRecords2})
    for (int32_t i = 0; i < list->Count(); ++i) SetCachePointer(list->Item(i));
}

// The static_cast assumes Create gave a TWorkSheet. The drawing is copied before the notes are
// linked to it, and the cache pointers are set last, once the lists hold their copied records.
std::unique_ptr<TSheet> TWorkSheet::DoCopyTo() const {
  std::unique_ptr<TSheet> base = TSheet::DoCopyTo();
  auto* s = static_cast<TWorkSheet*>(base.get());
  s->FMiscRecords1.CopyFrom(&FMiscRecords1);
  s->FMiscRecords2.CopyFrom(&FMiscRecords2);
  s->FHPageBreaks.CopyFrom(&FHPageBreaks);
  s->FVPageBreaks.CopyFrom(&FVPageBreaks);
  s->FDrawing.CopyFrom(FDrawing, s);
  s->FCells.CopyFrom(FCells);
  s->FRanges.CopyFrom(FRanges);
  s->FNotes.CopyFrom(FNotes);
  s->FColumns.CopyFrom(FColumns);
  s->FHLinks.CopyFrom(&FHLinks);
  s->FNotes.FixDwgIds(&s->FDrawing);
  s->FDefColWidth = FDefColWidth;
  s->FDefRowHeight = FDefRowHeight;
  s->FixCachePointers();
  return base;
}

namespace xlssheet {

// Raises only for a positive count that would go past Max. A Last of -1 means nothing moves.
// Example: last row 65530, 10 rows in, Max 65535 gives 65540 and raises.
void Beyond(int64_t Last, int32_t Count, int32_t Max) {
  if (Count > 0 && Last + Count > Max) RaiseXls(msg::ErrTooManyEntries, {Last + Count, Max});
}

}  // namespace xlssheet

// Finds the furthest row and column, at or after the destination, among cells, ROW records, notes,
// hyperlink ends and page breaks, then checks that shifting them by the inserted counts stays in
// range.
void TWorkSheet::CheckInsertLimits(int32_t RowsIn, int32_t DestRow, int32_t ColsIn, int32_t DestCol) {
  // The last row and column at or after the insertion point of every part
  // that moves with it.
  int64_t lastRow = -1, lastCol = -1;
  const auto row = [&](int64_t r) {
    if (r >= DestRow) lastRow = std::max(lastRow, r);
  };
  const auto col = [&](int64_t c) {
    if (c >= DestCol) lastCol = std::max(lastCol, c);
  };
  const TCellList& cells = FCells.CellList();
  for (int32_t r = 0; r < cells.Count(); ++r)
    if (const TCellRecordList* list = cells.Items(r))
      for (int32_t i = 0; i < list->Count(); ++i)
        if (const TCellRecord* c = list->Items(i)) {
          row(c->Row());
          col(c->Column());
        }
  for (int32_t r = 0; r < FCells.RowList().Count(); ++r)
    if (FCells.RowList().HasRow(r)) row(r);
  FNotes.ForEach([&](TNoteRecord& n) {
    row(n.Row());
    col(n.Column());
  });
  for (int32_t i = 0; i < FHLinks.Count(); ++i)
    if (const THLinkRecord* l = FHLinks.Items(i)) {
      row(l->LastRow());
      col(l->LastCol());
    }
  for (int32_t i = 0; i < FHPageBreaks.Count(); ++i) row(FHPageBreaks.Items(i).Row);
  for (int32_t i = 0; i < FVPageBreaks.Count(); ++i) col(FVPageBreaks.Items(i).Col);
  xlssheet::Beyond(lastRow, RowsIn, kMaxRow);
  xlssheet::Beyond(lastCol, ColsIn, kMaxCol);
}

void TWorkSheet::InsertAndCopyRowsAndCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aRowCount,
                                          int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aColCount,
                                          const TSheetInfo& SheetInfo, bool OnlyFormulas) {
  // Rows inserted = copies times block height; rows 2..4 copied 3 times gives 9.
  const int32_t rowsIn = aRowCount > 0 ? aRowCount * (LastRow - FirstRow + 1) : 0;
  const int32_t colsIn = aColCount > 0 ? aColCount * (LastCol - FirstCol + 1) : 0;
  // The limit check runs before any part changes, so an insert that would overflow leaves the
  // sheet untouched.
  CheckInsertLimits(rowsIn, DestRow, colsIn, DestCol);
  if (aRowCount > 0) {
    FCells.InsertAndCopyRows(FirstRow, LastRow, DestRow, aRowCount, SheetInfo, OnlyFormulas);
    FRanges.InsertAndCopyRowsOrCols(FirstRow, LastRow, DestRow, aRowCount, SheetInfo, false);
    FNotes.InsertAndCopyRows(FirstRow, LastRow, DestRow, aRowCount, SheetInfo);
    FHPageBreaks.InsertRows(DestRow, rowsIn);
    FHLinks.InsertAndCopyRange({0, FirstRow, kMaxCol, LastRow}, DestRow, 0, aRowCount, 0, SheetInfo);
  }
  if (aColCount > 0) {
    FCells.InsertAndCopyCols(FirstCol, LastCol, DestCol, aColCount, SheetInfo, OnlyFormulas);
    FRanges.InsertAndCopyRowsOrCols(FirstCol, LastCol, DestCol, aColCount, SheetInfo, true);
    FNotes.InsertAndCopyCols(FirstCol, LastCol, DestCol, aColCount, SheetInfo);
    FVPageBreaks.InsertCols(DestCol, colsIn);
    FHLinks.InsertAndCopyRange({FirstCol, 0, LastCol, kMaxRow}, 0, DestCol, 0, aColCount, SheetInfo);
  }
  // The drawing is always called; negative counts are passed as 0.
  FDrawing.InsertAndCopyRowsAndCols(FirstRow, LastRow, DestRow, std::max(aRowCount, 0), FirstCol, LastCol, DestCol,
                                    std::max(aColCount, 0), SheetInfo, this);
}

// Each part shifts its own contents. Hyperlinks are deleted over ranges spanning every column for
// rows, or every row for columns.
void TWorkSheet::DeleteRowsAndCols(int32_t aRow, int32_t aRowCount, int32_t aCol, int32_t aColCount,
                                   const TSheetInfo& SheetInfo) {
  if (aRowCount != 0) {
    FCells.DeleteRows(aRow, aRowCount, SheetInfo);
    FDrawing.DeleteRows(aRow, aRowCount, SheetInfo, this);
    FRanges.DeleteRowsOrCols(aRow, aRowCount, SheetInfo, false);
    FNotes.DeleteRows(aRow, aRowCount, SheetInfo);
    FHPageBreaks.DeleteRows(aRow, aRowCount);
    FHLinks.DeleteRange({0, aRow, kMaxCol, aRow + aRowCount - 1}, 1, 0, SheetInfo);
  }
  if (aColCount != 0) {
    FCells.DeleteCols(aCol, aColCount, SheetInfo);
    FDrawing.DeleteCols(aCol, aColCount, SheetInfo, this);
    FRanges.DeleteRowsOrCols(aCol, aColCount, SheetInfo, true);
    FNotes.DeleteCols(aCol, aColCount, SheetInfo);
    FVPageBreaks.DeleteCols(aCol, aColCount);
    FHLinks.DeleteRange({aCol, 0, aCol + aColCount - 1, kMaxRow}, 0, 1, SheetInfo);
  }
}

void TWorkSheet::ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos,
                                          int32_t InsColCount, const TSheetInfo& SheetInfo) {
  FCells.ArrangeInsertRowsAndCols(InsRowPos, InsRowCount, InsColPos, InsColCount, SheetInfo);
  FDrawing.ArrangeInsertRowsAndCols(InsRowPos, InsRowCount, InsColPos, InsColCount, SheetInfo, this);
}

void TWorkSheet::ArrangeCopySheet(const TSheetInfo& SheetInfo) {
  FCells.ArrangeInsertSheet(SheetInfo);
  FDrawing.ArrangeCopySheet(SheetInfo);
}

// A row without a ROW record has the default height; a hidden row has height 0 only when
// HiddenIsZero is set.
int32_t TWorkSheet::GetRowHeight(int32_t aRow, bool HiddenIsZero) {
  const TRowRecordList& rows = FCells.RowList();
  if (!rows.HasRow(aRow)) return FDefRowHeight;
  const TRowRecord* r = rows.Items(aRow);
  if (HiddenIsZero && r->IsHidden()) return 0;
  return r->Height();
}

int32_t TWorkSheet::GetColWidth(int32_t aCol, bool HiddenIsZero) {
  int32_t index = 0;
  if (!FColumns.Find(aCol, index)) return FDefColWidth;
  const TColInfo& c = FColumns.GetItems(index);
  // Bit 0 of the column options is the hidden flag, as also used by SetColHidden.
  if (HiddenIsZero && (c.Options & 1) != 0) return 0;
  return c.Width;
}

}  // namespace legacyxls

// ---- window and print settings

namespace legacyxls {

namespace xlssheet {

// Default margins in inches; the comments give the same lengths in centimetres.
constexpr double kLeftRightMargin = 0.7480314960629921;  // 1.9 cm
constexpr double kTopBottomMargin = 0.984251968503937;   // 2.5 cm

// Raises for values outside 0..65535 instead of letting the cast wrap them.
uint16_t Checked16(int32_t v, const char16_t* name) {
  if (v < 0 || v > 65535) RaiseXls(msg::ErrXlsIndexOutBounds, {v, plat::UString(name), 0, 65535});
  return static_cast<uint16_t>(v);
}

// The index of R in aList, -1 when it is not there.
int32_t IndexIn(const TBaseRecordList& aList, const TBaseRecord* R) {
  for (int32_t i = 0; i < aList.Count(); ++i)
    if (aList.Item(i) == R) return i;
  return -1;
}

}  // namespace xlssheet

// The getters below give a fixed default when the record is absent. Most setters do nothing in
// that case; zoom and margins add the record.
bool TSheet::Selected() const { return FWindow2 && FWindow2->Selected(); }
void TSheet::SetSelected(bool v) {
  if (FWindow2) FWindow2->SetSelected(v);
}
bool TSheet::ShowGridLines() const { return !FWindow2 || FWindow2->ShowGridLines(); }
void TSheet::SetShowGridLines(bool v) {
  if (FWindow2) FWindow2->SetShowGridLines(v);
}
bool TSheet::ShowGridHeaders() const { return !FWindow2 || FWindow2->ShowGridHeaders(); }
void TSheet::SetShowGridHeaders(bool v) {
  if (FWindow2) FWindow2->SetShowGridHeaders(v);
}
bool TSheet::PrintGridLines() const { return !FPrintGridLines || FPrintGridLines->Value(); }
void TSheet::SetPrintGridLines(bool v) {
  if (FPrintGridLines) FPrintGridLines->SetValue(v);
}
plat::UString TSheet::PageHeader() const { return FPageHeader ? FPageHeader->Text() : plat::UString(); }
void TSheet::SetPageHeader(plat::UStringView v) {
  if (FPageHeader) SetPageHeaderFooter(FPageHeader, v);
}
plat::UString TSheet::PageFooter() const { return FPageFooter ? FPageFooter->Text() : plat::UString(); }
void TSheet::SetPageFooter(plat::UStringView v) {
  if (FPageFooter) SetPageHeaderFooter(FPageFooter, v);
}

// The record's size change (after minus before) is passed to the print record list so its size
// total follows the new text.
void TSheet::SetPageHeaderFooter(TPageHeaderFooterRecord* R, plat::UStringView Value) {
  const int64_t before = R->TotalSize();
  R->SetText(Value);
  if (FPrintRecords) FPrintRecords->AdaptSize(R->TotalSize() - before);
}

TXlsMargins TSheet::Margins() const {
  using namespace xlssheet;
  TXlsMargins m;
  m.Left = FLeftMargin ? FLeftMargin->Value() : kLeftRightMargin;
  m.Right = FRightMargin ? FRightMargin->Value() : kLeftRightMargin;
  m.Top = FTopMargin ? FTopMargin->Value() : kTopBottomMargin;
  m.Bottom = FBottomMargin ? FBottomMargin->Value() : kTopBottomMargin;
  if (FSetup) {
    m.Header = FSetup->HeaderMargin();
    m.Footer = FSetup->FooterMargin();
  }
  return m;
}

// Builds an 8-byte margin record and returns null without a print list, freeing the record.
// Scanning from the end, it is inserted after the last margin, VCENTER or DEFAULTROWHEIGHT record
// found, or appended when there is none.
TMarginRecord* TSheet::AddMargin(uint16_t aId, double aValue) {
  plat::TBytes body(8, 0);
  auto r = std::make_unique<TMarginRecord>(aId, std::move(body));
  r->SetValue(aValue);
  TMarginRecord* result = r.get();
  if (!FPrintRecords) return nullptr;
  int32_t at = FPrintRecords->Count();
  for (int32_t i = FPrintRecords->Count() - 1; i >= 0; --i) {
    const TBaseRecord* x = FPrintRecords->Item(i);
    if (!x) continue;
    if ((x->Id >= 0x0026 && x->Id <= 0x0029) || x->Id == 0x0084 || x->Id == sheetid::DefaultRowHeight) {
      at = i + 1;
      break;
    }
  }
  FPrintRecords->Insert(at, std::move(r));
  return result;
}

void TSheet::SetMargins(const TXlsMargins& v) {
  // A record that exists is updated in place; otherwise a new one is added and cached, and the
  // field stays null if AddMargin returned null.
  const auto put = [&](TMarginRecord*& field, uint16_t id, long double value) {
    if (field) {
      field->SetValue(static_cast<double>(value));
    } else if (TMarginRecord* r = AddMargin(id, static_cast<double>(value))) {
      field = r;
    }
  };
  put(FLeftMargin, 0x0026, v.Left);
  put(FRightMargin, 0x0027, v.Right);
  put(FTopMargin, 0x0028, v.Top);
  put(FBottomMargin, 0x0029, v.Bottom);
  if (FSetup) {
    FSetup->SetHeaderMargin(static_cast<double>(v.Header));
    FSetup->SetFooterMargin(static_cast<double>(v.Footer));
  }
}

int32_t TSheet::SheetZoom() const { return FZoom ? FZoom->Zoom() : 100; }
void TSheet::SetSheetZoom(int32_t v) {
  // AddZoomRecord may add nothing, so the pointer is tested again.
  if (!FZoom) AddZoomRecord();
  if (FZoom) FZoom->SetZoom(v);
}
bool TSheet::IsR1C1() const { return FRefMode && FRefMode->IsR1C1(); }
void TSheet::SetIsR1C1(bool v) {
  if (FRefMode) FRefMode->SetIsR1C1(v);
}
plat::UString TSheet::CodeName() const { return FCodeName ? FCodeName->SheetName() : plat::UString(); }
void TSheet::SetCodeName(plat::UStringView v) {
  // The old code name record is freed and a new one created even for the same text.
  FCodeName.reset();
  FCodeName = TCodeNameRecord::CreateNew(v);
}

// The pane is frozen when row or col is positive. The split is set, and the first visible row and
// column are raised to at least the split and at least 1. Example: (3, 0) gives RowSplit 3,
// FirstVisibleRow at least 3, ColSplit 0 and FirstVisibleCol at least 1.
void TSheet::FreezePanes(int32_t row, int32_t col) {
  const bool frozen = row > 0 || col > 0;
  if (FWindow2) {
    FWindow2->SetIsFrozen(frozen);
    FWindow2->SetIsFrozenButNoSplit(frozen);
  }
  AddOrRemovePane(frozen);
  if (!FPane) return;
  FPane->SetRowSplit(static_cast<uint16_t>(row));
  if (FPane->FirstVisibleRow() < std::max(row, 1)) FPane->SetFirstVisibleRow(static_cast<uint16_t>(std::max(row, 1)));
  FPane->SetColSplit(static_cast<uint16_t>(col));
  if (FPane->FirstVisibleCol() < std::max(col, 1)) FPane->SetFirstVisibleCol(static_cast<uint16_t>(std::max(col, 1)));
  FPane->EnsureSelectedVisible();
}

// Offsets are stored as the split with both frozen flags cleared; the first visible row and column
// are raised to at least 1.
void TSheet::SplitWindow(int32_t xOffset, int32_t yOffset) {
  const bool split = xOffset > 0 || yOffset > 0;
  if (FWindow2) {
    FWindow2->SetIsFrozen(false);
    FWindow2->SetIsFrozenButNoSplit(false);
  }
  AddOrRemovePane(split);
  if (!FPane) return;
  FPane->SetRowSplit(static_cast<uint16_t>(yOffset));
  FPane->SetColSplit(static_cast<uint16_t>(xOffset));
  if (FPane->FirstVisibleRow() <= 0) FPane->SetFirstVisibleRow(1);
  if (FPane->FirstVisibleCol() <= 0) FPane->SetFirstVisibleCol(1);
  FPane->EnsureSelectedVisible();
}

void TSheet::GetFrozenPanes(int32_t& row, int32_t& col) const {
  row = col = 0;
  // Without WINDOW2, any pane counts as frozen; the split window getter below needs WINDOW2 and
  // reports only unfrozen panes.
  if (FPane && (!FWindow2 || FWindow2->IsFrozen())) {
    row = FPane->RowSplit();
    col = FPane->ColSplit();
  }
}

void TSheet::GetSplitWindow(int32_t& xOffset, int32_t& yOffset) const {
  xOffset = yOffset = 0;
  if (FPane && FWindow2 && !FWindow2->IsFrozen()) {
    xOffset = FPane->ColSplit();
    yOffset = FPane->RowSplit();
  }
}

// Needs at least two records in FMiscRecords2 and inserts at index 1, right after its first
// record, which is WINDOW2 for a loaded sheet.
void TWorkSheet::AddZoomRecord() {
  if (FMiscRecords2.Count() < 2) return;
  std::unique_ptr<TSCLRecord> r = TSCLRecord::CreateFromData(100);
  FZoom = r.get();
  FMiscRecords2.Insert(1, std::move(r));
}

void TWorkSheet::AddOrRemovePane(bool Add) {
  // A new pane has a zeroed 10-byte body and goes at index 1 of FMiscRecords2. Removing it
  // searches for its index, since other inserts may have moved it.
  if (Add && !FPane && FMiscRecords2.Count() >= 2) {
    auto r = std::make_unique<TPaneRecord>(uint16_t{0x0041}, plat::TBytes(10, 0));
    FPane = r.get();
    FMiscRecords2.Insert(1, std::move(r));
  } else if (!Add && FPane) {
    const int32_t at = xlssheet::IndexIn(FMiscRecords2, FPane);
    FPane = nullptr;
    if (at >= 0) FMiscRecords2.Delete(at);
  }
}

bool TWorkSheet::PrintToFit() const { return FWSBool && FWSBool->FitToPage(); }
void TWorkSheet::SetPrintToFit(bool v) {
  if (FWSBool) FWSBool->SetFitToPage(v);
}
bool TWorkSheet::PrintHCentered() const { return FHCenter && FHCenter->Centered(); }
void TWorkSheet::SetPrintHCentered(bool v) {
  if (FHCenter) FHCenter->SetCentered(v);
}
bool TWorkSheet::PrintVCentered() const { return FVCenter && FVCenter->Centered(); }
void TWorkSheet::SetPrintVCentered(bool v) {
  if (FVCenter) FVCenter->SetCentered(v);
}
int32_t TWorkSheet::PrintScale() const { return FSetup ? FSetup->Scale() : 100; }
void TWorkSheet::SetPrintScale(int32_t v) {
  const uint16_t x = xlssheet::Checked16(v, u"PrintScale");
  if (FSetup) FSetup->SetScale(x);
}
int32_t TWorkSheet::PrintNumberOfHorizontalPages() const { return FSetup ? FSetup->FitWidth() : 1; }
void TWorkSheet::SetPrintNumberOfHorizontalPages(int32_t v) {
  if (FSetup) FSetup->SetFitWidth(static_cast<uint16_t>(v));
}
int32_t TWorkSheet::PrintNumberOfVerticalPages() const { return FSetup ? FSetup->FitHeight() : 1; }
void TWorkSheet::SetPrintNumberOfVerticalPages(int32_t v) {
  if (FSetup) FSetup->SetFitHeight(static_cast<uint16_t>(v));
}
int32_t TWorkSheet::PrintOptions() const { return FSetup ? FSetup->PrintOptions() : 0; }
void TWorkSheet::SetPrintOptions(int32_t v) {
  if (FSetup) FSetup->SetPrintOptions(static_cast<uint16_t>(v));
}
int32_t TWorkSheet::PrintPaperSize() const { return FSetup ? FSetup->PrintPaperSize() : 1; }
void TWorkSheet::SetPrintPaperSize(int32_t v) {
  const uint16_t x = xlssheet::Checked16(v, u"PrintPaperSize");
  if (FSetup) FSetup->SetPrintPaperSize(x);
}
int32_t TWorkSheet::PrintCopies() const { return FSetup ? FSetup->PrintCopies() : 1; }
void TWorkSheet::SetPrintCopies(int32_t v) {
  const uint16_t x = xlssheet::Checked16(v, u"PrintCopies");
  if (FSetup) FSetup->SetPrintCopies(x);
}
int32_t TWorkSheet::PrintXResolution() const { return FSetup ? FSetup->PrintXResolution() : 600; }
void TWorkSheet::SetPrintXResolution(int32_t v) {
  const uint16_t x = xlssheet::Checked16(v, u"PrintXResolution");
  if (FSetup) FSetup->SetPrintXResolution(x);
}
int32_t TWorkSheet::PrintYResolution() const { return FSetup ? FSetup->PrintYResolution() : 600; }
void TWorkSheet::SetPrintYResolution(int32_t v) {
  const uint16_t x = xlssheet::Checked16(v, u"PrintYResolution");
  if (FSetup) FSetup->SetPrintYResolution(x);
}

TPrinterDriverSettings TWorkSheet::PrinterDriverSettings() const {
  return FPrinterDriverSettings ? FPrinterDriverSettings->PrinterData() : TPrinterDriverSettings{};
}

// Empty data only removes every 0x004D record from both misc lists. Otherwise the new record is
// built before the old ones are removed, so a failing build keeps them. It goes before SETUP, or
// at the end, and SETUP's option bit 0x0004 is cleared.
void TWorkSheet::SetPrinterDriverSettings(const TPrinterDriverSettings& v) {
  const auto removeAll = [&] {
    for (TBaseRecordList* list : {&FMiscRecords1, &FMiscRecords2})
      for (int32_t i = list->Count() - 1; i >= 0; --i)
        if (const TBaseRecord* r = list->Item(i); r && r->Id == 0x004D) list->Delete(i);
    FPrinterDriverSettings = nullptr;
  };
  if (v.Data.empty()) {
    removeAll();
    return;
  }
  std::unique_ptr<TPlsRecord> pls = TPlsRecord::CreateFromData(v);
  removeAll();
  const int32_t setup = FSetup ? xlssheet::IndexIn(FMiscRecords1, FSetup) : -1;
  FPrinterDriverSettings = pls.get();
  FMiscRecords1.Insert(setup >= 0 ? setup : FMiscRecords1.Count(), std::move(pls));
  if (FSetup) FSetup->SetPrintOptions(static_cast<uint16_t>(FSetup->PrintOptions() & ~0x0004));
}

bool TWorkSheet::OutlineSummaryRowsBelowDetail() const { return !FWSBool || FWSBool->OutlineSummaryRowsBelowDetail(); }
void TWorkSheet::SetOutlineSummaryRowsBelowDetail(bool v) {
  if (FWSBool) FWSBool->SetOutlineSummaryRowsBelowDetail(v);
}
bool TWorkSheet::OutlineSummaryColsRightOfDetail() const {
  return !FWSBool || FWSBool->OutlineSummaryColsRightOfDetail();
}
void TWorkSheet::SetOutlineSummaryColsRightOfDetail(bool v) {
  if (FWSBool) FWSBool->SetOutlineSummaryColsRightOfDetail(v);
}
bool TWorkSheet::OutlineAutomaticStyles() const { return FWSBool && FWSBool->OutlineAutomaticStyles(); }
void TWorkSheet::SetOutlineAutomaticStyles(bool v) {
  if (FWSBool) FWSBool->SetOutlineAutomaticStyles(v);
}

}  // namespace legacyxls

// ---- rows, columns, merged cells, autofilter

namespace legacyxls {

// Find gives the insertion index when the column is missing, so the new entry keeps the list
// ordered; the entry is returned either way.
TColInfo& TWorkSheet::ColumnEntry(int32_t aCol, uint16_t aWidth, uint16_t aXF, uint16_t aOptions) {
  int32_t index = 0;
  if (!FColumns.Find(aCol, index)) FColumns.Insert(index, TColInfo(static_cast<uint16_t>(aCol), aWidth, aXF, aOptions));
  return FColumns.GetItems(index);
}

// A new entry gets XF 15 and no options.
void TWorkSheet::SetColWidth(int32_t aCol, int32_t Value) {
  int32_t index = 0;
  if (FColumns.Find(aCol, index))
    FColumns.GetItems(index).Width = static_cast<uint16_t>(Value);
  else
    ColumnEntry(aCol, static_cast<uint16_t>(Value), 15, 0);
}

bool TWorkSheet::GetRowHidden(int32_t aRow) const {
  return FCells.RowList().HasRow(aRow) && FCells.RowList().Items(aRow)->IsHidden();
}

void TWorkSheet::SetRowHidden(int32_t aRow, bool Value) {
  if (!FCells.RowList().HasRow(aRow)) FCells.RowList().AddRow(aRow);
  FCells.RowList().Items(aRow)->Hide(Value);
}

bool TWorkSheet::GetColHidden(int32_t aCol) {
  int32_t index = 0;
  return FColumns.Find(aCol, index) && (FColumns.GetItems(index).Options & 1) != 0;
}

// Unhiding a column of width 0 restores the default width so it does not stay invisible; hiding a
// column with no entry adds one with the hidden bit set.
void TWorkSheet::SetColHidden(int32_t aCol, bool Value) {
  int32_t index = 0;
  if (FColumns.Find(aCol, index)) {
    TColInfo& c = FColumns.GetItems(index);
    if (Value) {
      c.Options |= 1;
    } else {
      if (c.Width == 0) c.Width = static_cast<uint16_t>(FDefColWidth);
      c.Options &= static_cast<uint16_t>(~1);
    }
  } else if (Value) {
    ColumnEntry(aCol, static_cast<uint16_t>(FDefColWidth), 15, 1);
  }
}

// -1 means the row has no format, either because no ROW record exists or because it is not marked
// formatted.
int32_t TWorkSheet::GetRowFormat(int32_t aRow) const {
  if (!FCells.RowList().HasRow(aRow)) return -1;
  const TRowRecord* r = FCells.RowList().Items(aRow);
  return r->IsFormatted() ? r->XF() : -1;
}

// The row's existing cells get the XF too, not only the ROW record.
void TWorkSheet::SetRowFormat(int32_t aRow, int32_t Value) {
  if (!FCells.RowList().HasRow(aRow)) FCells.RowList().AddRow(aRow);
  FCells.RowList().Items(aRow)->SetXF(static_cast<uint16_t>(Value));
  if (TCellRecordList* cells = FCells.CellList().Items(aRow))
    for (int32_t i = 0; i < cells->Count(); ++i)
      if (TCellRecord* c = cells->Items(i)) c->SetXF(static_cast<uint16_t>(Value));
}

int32_t TWorkSheet::GetColFormat(int32_t aCol) {
  int32_t index = 0;
  return FColumns.Find(aCol, index) ? FColumns.GetItems(index).XF : -1;
}

// Also sets the XF of each existing cell in that column, row by row.
void TWorkSheet::SetColFormat(int32_t aCol, int32_t Value) {
  int32_t index = 0;
  if (FColumns.Find(aCol, index))
    FColumns.GetItems(index).XF = static_cast<uint16_t>(Value);
  else
    ColumnEntry(aCol, static_cast<uint16_t>(FDefColWidth), static_cast<uint16_t>(Value), 0);
  TCellList& cells = FCells.CellList();
  for (int32_t r = 0; r < cells.Count(); ++r)
    if (TCellRecordList* row = cells.Items(r)) {
      int32_t at = 0;
      if (row->Find(aCol, at)) row->Items(at)->SetXF(static_cast<uint16_t>(Value));
    }
}

// Adds a zeroed guts record before DEFAULTROWHEIGHT in FMiscRecords1, or at its end, and caches
// it.
void TWorkSheet::EnsureGuts() {
  if (FGuts) return;
  auto g = std::make_unique<TGutsRecord>(uint16_t{0x0080}, plat::TBytes(8, 0));
  FGuts = g.get();
  int32_t at = FMiscRecords1.Count();
  for (int32_t i = 0; i < FMiscRecords1.Count(); ++i)
    if (const TBaseRecord* r = FMiscRecords1.Item(i); r && r->Id == sheetid::DefaultRowHeight) {
      at = i;
      break;
    }
  FMiscRecords1.Insert(at, std::move(g));
}

int32_t TWorkSheet::GetRowOutlineLevel(int32_t aRow) const {
  if (!FCells.RowList().HasRow(aRow)) return 0;
  // The outline level is kept in the low three bits of the row options.
  return FCells.RowList().Items(aRow)->Options() & 7;
}

void TWorkSheet::SetRowOutlineLevel(int32_t aRow, int32_t Value) {
  EnsureGuts();
  // The flag makes the next SaveToStream recompute guts from the row and column levels.
  FGuts->RecalcNeeded = true;
  if (!FCells.RowList().HasRow(aRow)) FCells.RowList().AddRow(aRow);
  FCells.RowList().Items(aRow)->SetRowOutlineLevel(Value);
}

int32_t TWorkSheet::GetColOutlineLevel(int32_t aCol) {
  int32_t index = 0;
  return FColumns.Find(aCol, index) ? FColumns.GetItems(index).GetColOutlineLevel() : 0;
}

void TWorkSheet::SetColOutlineLevel(int32_t aCol, int32_t Value) {
  EnsureGuts();
  FGuts->RecalcNeeded = true;
  ColumnEntry(aCol, static_cast<uint16_t>(FDefColWidth), 15, 0).SetColOutlineLevel(Value);
}

TXlsCellRange TWorkSheet::CellMergedBounds(int32_t aRow, int32_t aCol) const {
  // When a merge contains the cell, CheckCell puts that merge's bounds in r; otherwise the result
  // is the cell alone.
  TXlsCellRange r{aCol, aRow, aCol, aRow};
  for (int32_t i = 0; i < FRanges.Count(); ++i)
    if (const auto* m = dynamic_cast<const TMergedCells*>(FRanges.Items(i)); m && m->CheckCell(aRow, aCol, r))
      return r;
  return {aCol, aRow, aCol, aRow};
}

int32_t TWorkSheet::CellMergedListCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < FRanges.Count(); ++i)
    if (const auto* m = dynamic_cast<const TMergedCells*>(FRanges.Items(i))) n += m->MergedCount();
  return n;
}

// The index runs across all merged blocks in order. With blocks of 3 and 5 merges, index 4 is
// merge 1 of the second block; out of range gives an empty range.
TXlsCellRange TWorkSheet::CellMergedList(int32_t index) const {
  if (index < 0) return {};
  for (int32_t i = 0; i < FRanges.Count(); ++i)
    if (const auto* m = dynamic_cast<const TMergedCells*>(FRanges.Items(i))) {
      if (index < m->MergedCount()) return m->MergedCell(index);
      index -= m->MergedCount();
    }
  return {};
}

// PreMerge grows the range over merges that overlap it. Growth can reach further merges, so the
// pass repeats until the bounds stop changing. The result goes into the last merged block, or into
// a new one.
void TWorkSheet::MergeCells(int32_t aRow1, int32_t aCol1, int32_t aRow2, int32_t aCol2) {
  if (aRow1 > aRow2) std::swap(aRow1, aRow2);
  if (aCol1 > aCol2) std::swap(aCol1, aCol2);
  while (true) {
    const int32_t r1 = aRow1, c1 = aCol1, r2 = aRow2, c2 = aCol2;
    for (int32_t i = 0; i < FRanges.Count(); ++i)
      if (auto* m = dynamic_cast<TMergedCells*>(FRanges.Items(i))) m->PreMerge(aRow1, aCol1, aRow2, aCol2);
    if (r1 == aRow1 && c1 == aCol1 && r2 == aRow2 && c2 == aCol2) break;
  }
  TMergedCells* last = nullptr;
  for (int32_t i = 0; i < FRanges.Count(); ++i)
    if (auto* m = dynamic_cast<TMergedCells*>(FRanges.Items(i))) last = m;
  if (!last) {
    auto e = std::make_unique<TMergedCells>();
    last = e.get();
    FRanges.Add(std::move(e));
  }
  last->MergeCells(aRow1, aCol1, aRow2, aCol2);
}

void TWorkSheet::UnMergeCells(int32_t aRow1, int32_t aCol1, int32_t aRow2, int32_t aCol2) {
  if (aRow1 > aRow2) std::swap(aRow1, aRow2);
  if (aCol1 > aCol2) std::swap(aCol1, aCol2);
  for (int32_t i = 0; i < FRanges.Count(); ++i)
    if (auto* m = dynamic_cast<TMergedCells*>(FRanges.Items(i))) m->UnMergeCells(aRow1, aCol1, aRow2, aCol2);
}

// Col2 < Col1 removes the filter. A new AUTOFILTERINFO goes before the first DEFCOLWIDTH or
// DIMENSIONS in FMiscRecords1, its drop-down count is the number of columns, and the drawing's
// filter objects are rebuilt. With workbook globals, a sheet-level name covering the header row is
// also added.
void TWorkSheet::SetAutoFilter(int32_t SheetIndex, int32_t Row, int32_t Col1, int32_t Col2) {
  if (Col2 < Col1) return RemoveAutoFilter();
  if (!FAutoFilterInfo) {
    auto r = std::make_unique<TAutoFilterInfoRecord>(uint16_t{0x009D}, plat::TBytes(2, 0));
    FAutoFilterInfo = r.get();
    int32_t at = FMiscRecords1.Count();
    for (int32_t i = 0; i < FMiscRecords1.Count(); ++i)
      if (const TBaseRecord* x = FMiscRecords1.Item(i);
          x && (x->Id == sheetid::DefColWidth || x->Id == sheetid::Dimensions)) {
        at = i;
        break;
      }
    FMiscRecords1.Insert(at, std::move(r));
  }
  FAutoFilterInfo->SetDropDownCount(static_cast<uint16_t>(Col2 - Col1 + 1));
  FDrawing.RemoveAutoFilter();
  FDrawing.AddAutoFilter(Row, Col1, Col2, this);
  if (!FWorkbookGlobals) return;
  TXlsNamedRange name;
  name.Name = plat::UString(1, char16_t{13});
  name.NameSheetIndex = SheetIndex;
  name.OptionFlags = 33;
  const plat::UString row = u"$" + plat::IntToStr(Row + 1);
  // The formula uses absolute references built from the 1-based column numbers and row Row + 1.
  name.RangeFormula = u"=$" + EncodeColumnLetters(Col1 + 1) + row + u":$" + EncodeColumnLetters(Col2 + 1) + row;
  FWorkbookGlobals->AddName(name, &FCells.CellList());
}

void TWorkSheet::RemoveAutoFilter() {
  // Scans backwards so deleting does not skip the next record.
  for (int32_t i = FMiscRecords1.Count() - 1; i >= 0; --i)
    if (const TBaseRecord* r = FMiscRecords1.Item(i); r && (r->Id == 0x009E || r->Id == 0x009D || r->Id == 0x009B))
      FMiscRecords1.Delete(i);
  FAutoFilterInfo = nullptr;
  FDrawing.RemoveAutoFilter();
}

TXlsCellRange TWorkSheet::GetAutoFilterRange(int32_t Sheet) const {
  TXlsCellRange r{-1, -1, -1, -1};
  // All -1 means no filter: no info record, no globals, or no filter name for that sheet.
  if (!FAutoFilterInfo || !FWorkbookGlobals || !FWorkbookGlobals->FilterNameRange(Sheet, r)) return {-1, -1, -1, -1};
  return r;
}

bool TWorkSheet::HasAutoFilter(int32_t Sheet, int32_t Row, int32_t Col) const {
  if (!HasAutoFilter()) return false;
  const TXlsCellRange r = GetAutoFilterRange(Sheet);
  // True only for a cell inside the filter range, bounds included.
  return Row >= r.Top && Row <= r.Bottom && Col >= r.Left && Col <= r.Right;
}

}  // namespace legacyxls
