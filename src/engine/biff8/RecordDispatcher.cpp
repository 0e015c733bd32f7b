/*
 * Files each record that a loader has read into the workbook model: cells, formulas and their
 * ARRAY, TABLE and STRING records, custom views, conditional formats, query tables, pivots, sort
 * data and hyperlinks, or into the globals' lists when no sheet is open. Per-section state lives
 * in a TLoaderInfo, and PushSection and PopSection swap it with the current sheet so that a nested
 * sheet starts fresh and the outer one resumes. Formula records depend on order: FORMULA sets the
 * last formula that later ARRAY, TABLE and STRING records reach, and every other cell clears it.
 */
#include "engine/biff8/RecordDispatcher.h"

#include "engine/biff8/CellRecords.h"
#include "engine/biff8/CellSlot.h"
#include "engine/biff8/OptionRecords.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/biff8/Sections.h"
#include "engine/core/TableStyleRecords.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
constexpr int32_t kArrayIds[] = {0x0021, 0x0221};
constexpr int32_t kTableId = 0x0236;
constexpr int32_t kHLinkId = 0x01B8;

// A body with the CONTINUE records that carry its rest.
plat::TBytes WholeBody(const TxBaseRecord& record) {
  plat::TBytes body = record.Data;
  for (const TxBaseRecord* c = record.Continue.get(); c != nullptr; c = c->Continue.get())
    body.insert(body.end(), c->Data.begin(), c->Data.end());
  return body;
}
constexpr int32_t kQsiId = 0x01AD;

// The two ARRAY ids and the TABLE id are the records that attach to the formula read just before
// them.
bool IsArrayOrTable(int32_t id) { return id == kArrayIds[0] || id == kArrayIds[1] || id == kTableId; }
}  // namespace

TLoaderInfo::TLoaderInfo() = default;
TLoaderInfo::~TLoaderInfo() = default;

RecordDispatcher::RecordDispatcher(TSheet* section, TWorkbookLoader* xfCollector, TBaseRecordLoader* loader,
                                   TWorkbookGlobals* globals)
    : section_(section),
      xfCollector_(xfCollector),
      loader_(loader),
      globals_(globals),
      info_(std::make_unique<TLoaderInfo>()) {}

RecordDispatcher::~RecordDispatcher() = default;

void RecordDispatcher::PushSection(TSheet* section) {
  // All or nothing: without the memory for the new state the section being
  // read stays as it was, so that the refusal still finds its state.
  auto info = std::make_unique<TLoaderInfo>();
  sections_.reserve(sections_.size() + 1);
  infos_.reserve(infos_.size() + 1);
  sections_.push_back(section_);
  infos_.push_back(std::move(info_));
  section_ = section;
  info_ = std::move(info);
}

void RecordDispatcher::PopSection() {
  // The two stacks only grow and shrink together, so checking infos_ covers sections_ as well.
  if (infos_.empty()) RaiseIndexOutOfBounds();
  info_ = std::move(infos_.back());
  infos_.pop_back();
  section_ = sections_.back();
  sections_.pop_back();
}

TFormulaReadState& RecordDispatcher::Formulas() {
  // The formula state is created on first use and kept for the section; the loader's function
  // cache is used ahead of the globals' own.
  if (!info_->Formulas) {
    TFunctionCache* cache = loader_->GetFunctionCache();
    if (cache == nullptr) cache = &globals_->FunctionCache;
    // Cell formulas see the defined names: "_xlfn." names of newer functions
    // and the recovery switch come from them.
    info_->Formulas = std::make_unique<TFormulaReadState>(globals_ ? &globals_->Names : nullptr, *cache);
  }
  return *info_->Formulas;
}

void RecordDispatcher::AddCell(int32_t row, int32_t col, int32_t xf, TBaseRecord* record) {
  // The cell may take the place of the last formula, which STRING, ARRAY and
  // TABLE must then no longer reach.
  if (info_->Formulas) info_->Formulas->SetLastFormula(nullptr);
  StoreCell(row, col, xf, record);
}

void RecordDispatcher::AddRKCell(int32_t row, int32_t col, int32_t xf, uint32_t rk) {
  AddValueCell(row, TCell::CreateInline(col, xf, rk));
}

void RecordDispatcher::AddNumberCell(int32_t row, int32_t col, int32_t xf, double value) {
  AddValueCell(row, TCell::CreateNumber(col, xf, value));
}

void RecordDispatcher::AddValueCell(int32_t row, const TCell& cell) {
  if (info_->Formulas) info_->Formulas->SetLastFormula(nullptr);
  // With no sheet or no cell table the cell is released here, because no table will take what it
  // holds.
  if (section_ == nullptr || !section_->Cells) {
    cell.Free();
    return;
  }
  // When the loader has a virtual reader, the cell goes to it instead of being stored.
  if (TVirtualReader* reader = loader_->GetVirtualReader())
    section_->Cells->AddCellVirtual(cell, row, *reader, false);
  else
    section_->Cells->AddLoadedCell(cell, row);
}

void RecordDispatcher::AddCells(std::unique_ptr<TMultipleValueRecord> record, int32_t row) {
  if (info_->Formulas) info_->Formulas->SetLastFormula(nullptr);
  // Without a sheet, the MULRK or MULBLANK record is dropped when its unique_ptr goes out of
  // scope.
  if (section_ != nullptr && section_->Cells)
    section_->Cells->LoadCells(std::move(record), row, loader_->GetVirtualReader());
}

void RecordDispatcher::StoreCell(int32_t row, int32_t col, int32_t xf, TBaseRecord* record) {
  // Callers pass only row-column cell records; the cell table takes ownership of the record, or it
  // is freed here.
  auto* cell = static_cast<TBaseRowColRecord*>(record);
  if (section_ == nullptr || !section_->Cells) {
    cell->FreeRowColRecord();
    return;
  }
  PlaceCell(row, TCell::Create(col, xf, cell));
}

void RecordDispatcher::PlaceCell(int32_t row, const TCell& cell) {
  if (TVirtualReader* reader = loader_->GetVirtualReader())
    section_->Cells->AddCellVirtual(cell, row, *reader, false);
  else
    section_->Cells->AddCell(cell, row);
}

void RecordDispatcher::AddText(int32_t row, int32_t col, int32_t xf, std::unique_ptr<TxBaseRecord> record) {
  if (section_ == nullptr) return;
  const TLabelRecord label(std::move(record));
  IWorkbookApi* api = globals_->Workbook;
  // The loader's SST is used ahead of the globals' own; the interned rich string becomes the
  // cell's record, and AddCell clears the last formula.
  TSST* sst = loader_->GetSST() ? loader_->GetSST() : &globals_->SST;
  AddCell(row, col, xf, sst->AddRichString(label.ReadText(api), api));
}

void RecordDispatcher::AddFormula(TRCX& rcx, const plat::TBytes& body) {
  if (section_ == nullptr) return;
  std::unique_ptr<TFormulaRecord> formula = Formulas().ReadFormula(body);
  // This must be set before the next record is loaded, so that an ARRAY or TABLE dispatched from
  // there reaches this formula.
  Formulas().SetLastFormula(formula.get());
  const int32_t row = rcx.Row, col = rcx.Col, xf = rcx.XF;
  // The header buffer already holds the next record's id, so an ARRAY or TABLE that follows is
  // read and dispatched before the formula is stored.
  if (IsArrayOrTable(loader_->RecordId())) {
    TRCX next;
    loader_->LoadRecord(next, 0);
  }
  // Ownership passes to the cell here; until this line, the unique_ptr still destroys the formula
  // if loading the next record throws.
  StoreCell(row, col, xf, formula.release());
}

void RecordDispatcher::AddSharedFormula(const plat::TBytes& body) {
  // SHRFMLA, ARRAY, TABLE and STRING are refused outside a sheet rather than dropped.
  if (section_ == nullptr) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  Formulas().ReadSharedFormula(body);
}

void RecordDispatcher::AddArrayOrTable(int32_t id, const plat::TBytes& body) {
  if (section_ == nullptr) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  if (id == kTableId)
    Formulas().ReadTable(body, id);
  else
    Formulas().ReadArray(body, id);
}

void RecordDispatcher::AddString(TxBaseRecord& record) {
  if (section_ == nullptr) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // The body is moved out of the caller's record, leaving its Data empty.
  TStringRecord text(record.Id, std::move(record.Data), record.Continue);
  Formulas().ReadString(text);
}

void RecordDispatcher::BeginCustomView(std::unique_ptr<TxBaseRecord> record) {
  if (section_ == nullptr) return;
  auto begin = std::make_unique<TUserSViewBeginRecord>(record->Id, std::move(record->Data), record->Continue);
  // OpenView stays set until EndCustomView, and AddSortData checks it.
  info_->OpenView = section_->CustomViews.Add(std::move(begin));
}

void RecordDispatcher::AddConditionalFormat(std::unique_ptr<TBaseRecord> record, bool opens, bool needsOpen) {
  if (section_ == nullptr) return;
  // Once a block is opened, the flag stays set for the rest of this section's state.
  if (needsOpen && !info_->ConditionalFormatOpen) DzvRaiseXlsError(33);
  if (opens) info_->ConditionalFormatOpen = true;
  section_->ConditionalFormats.Add(std::move(record));
}

void RecordDispatcher::AddQueryOrPivot(std::unique_ptr<TBaseRecord> record) {
  // Without a sheet, these records go to the globals' pivot cache.
  if (section_ == nullptr) {
    globals_->PivotCache.Add(std::move(record));
    return;
  }
  const int32_t id = record->GetId();
  if (id == kQsiId) {
    info_->QueryBlock = true;
    section_->QueryTables.Records.Add(std::move(record));
    return;
  }
  // After a QSI, a record stays with the query tables only while both it and the record read just
  // before it have query table ids; the first other record ends the block, and that record goes to
  // the pivot views.
  if (info_->QueryBlock && IsQueryTableRecordId(id) && IsQueryTableRecordId(info_->LastRecordId)) {
    section_->QueryTables.Records.Add(std::move(record));
    return;
  }
  info_->QueryBlock = false;
  section_->PivotViews.Add(std::move(record));
}

void RecordDispatcher::AddSortData(std::unique_ptr<TxBaseRecord> record) {
  if (section_ == nullptr) return;
  auto sortData = std::make_unique<TSortDataRecord>(record->Id, std::move(record->Data), record->Continue);
  // The sort-on value chooses the owner; under 2, only the first record is kept, and only while no
  // custom view is open, otherwise the record is destroyed.
  switch (sortData->GetSortOn()) {
    case 0: section_->SortAndFilter.SortData = std::move(sortData); break;
    case 1: section_->Features11.Add(std::move(sortData)); break;
    case 2:
      if (section_->SortAndFilter.AutoFilter.Filters12.Count() == 0 && info_->OpenView == nullptr)
        section_->SortAndFilter.AutoFilter.Filters12.Add(std::move(sortData));
      break;
    case 3: section_->QueryTables.Records.Add(std::move(sortData)); break;
    default: section_->OtherRecords.Add(std::move(sortData)); break;
  }
}

void RecordDispatcher::AddHyperlink(std::unique_ptr<TxBaseRecord> record) {
  if (section_ == nullptr) return;
  // LastHyperlink lets a screen tip that follows attach to this link.
  auto link = THLinkRecord::CreateHLinkRecord(record->Id, WholeBody(*record));
  info_->LastHyperlink = link.get();
  section_->HLinks.AddRecord(std::move(link));
}

void RecordDispatcher::AddHyperlinkTip(std::unique_ptr<TxBaseRecord> record) {
  // A tip is accepted only when the record just before it was an HLINK of this sheet.
  if (info_->LastRecordId != kHLinkId || info_->LastHyperlink == nullptr || section_ == nullptr)
    DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  info_->LastHyperlink->ScreenTip = TScreenTipRecord::Create(record->Id, WholeBody(*record));
}

void RecordDispatcher::AddGlobalsOther(std::unique_ptr<TBaseRecord> record) {
  // While the globals are in their interface block, these records go with the file encryption
  // records.
  if (globals_->InInterfaceBlock)
    globals_->FileEncryption.Records.Add(std::move(record));
  else
    globals_->OtherRecords.Add(std::move(record));
}

void RecordDispatcher::AddSheetOther(std::unique_ptr<TBaseRecord> record) {
  if (section_ == nullptr) {
    AddGlobalsOther(std::move(record));
    return;
  }
  section_->OtherRecords.Add(std::move(record));
}

}  // namespace dzv
