/*
 * Virtual-mode reading: AddCell holds each loaded cell back by one step, and FlushCell then
 * delivers it through the workbook's cell-read event, either when the next cell arrives or when a
 * sheet ends. The delay lets the records that follow a formula still complete it. TVirtualCellList
 * owns the array and data-table master formulas of the sheet being read, and answers formula
 * evaluation in place of the cell table. T2dCellList maps each cell of a shared formula range to
 * its master, so ExpandSharedFormula can build a formula for that cell. StartReading runs first
 * and picks the first sheet, and ClearSheetState runs at each sheet start; the handler's reply and
 * sheet name set Stopped, NextSheet and Finished.
 */
#include "engine/biff8/VirtualReader.h"

#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/VirtualCells.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

namespace {
// Message number that SheetToRead raises when no sheet at or after the loaded count has the name.
constexpr int32_t kSheetAlreadyRead = 90;

// Null when the cell has no record or the record is not a formula; the dynamic_cast also yields
// null for a formula-flagged record of another type.
TFormulaRecord* StoredFormulaOf(const TCell& cell) {
  TBaseRowColRecord* r = cell.GetRecord();
  return r && r->IsFormula() ? dynamic_cast<TFormulaRecord*>(r) : nullptr;
}
}  // namespace

// Row-input cell becomes the first input and column-input cell the second; e.g. a one-input record
// that is not a row input gives TwoInputs false and ColumnInputOnly true.
void FillFormulaDataTable(const TTableRecord& record, TFormulaDataTable& table) {
  table.FirstInputRow = record.RowInputRow;
  table.FirstInputCol = record.RowInputCol;
  table.SecondInputRow = record.ColInputRow;
  table.SecondInputCol = record.ColInputCol;
  table.TwoInputs = record.IsTwoInputs();
  table.ColumnInputOnly = !record.IsTwoInputs() && !record.IsRowInput();
}

// TVirtualCellList.

TVirtualCellList::~TVirtualCellList() { Clear(); }

// try_emplace keeps an existing entry, so re-adding the same pointer does nothing. A different
// formula at that cell frees the old one; its tables_ entry is erased first because tables_
// borrows from arrays_ and would point at freed memory.
void TVirtualCellList::AddArrayMaster(int32_t row, int32_t col, TFormulaRecord* formula) {
  auto [it, added] = arrays_.try_emplace({row, col}, formula);
  if (added || it->second == formula) return;
  tables_.erase({row, col});
  it->second->FreeRowColRecord();
  it->second = formula;
}

// Registering as an array master first makes the list own the formula and frees any older master
// there; tables_ then only borrows it.
void TVirtualCellList::AddTableMaster(int32_t row, int32_t col, TFormulaRecord* formula) {
  AddArrayMaster(row, col, formula);
  tables_[{row, col}] = formula;
}

// The borrowed table pointers go before arrays_ frees the formulas they point to.
void TVirtualCellList::Clear() {
  tables_.clear();
  for (auto& [at, formula] : arrays_) formula->FreeRowColRecord();
  arrays_.clear();
}

bool TVirtualCellList::Contains(int32_t row, int32_t col) const {
  return arrays_.count({row, col}) > 0 || tables_.count({row, col}) > 0;
}

TFormulaRecord* TVirtualCellList::Find(int32_t row, int32_t col) const {
  const auto it = arrays_.find({row, col});
  return it == arrays_.end() ? nullptr : it->second;
}

IFormulaGlobals* TVirtualCellList::Globals() { return globals_ ? globals_->GetFormulaGlobals() : nullptr; }

// Null when there is no master at the cell or the master has no array record.
const TParsedTokenList* TVirtualCellList::GetMasterFormula(int32_t row, int32_t col) {
  TArrayRecord* a = nullptr;
  return GetArrayRecord(row, col, a) ? a->Tokens.get() : nullptr;
}

bool TVirtualCellList::GetDataTable(int32_t row, int32_t col, TFormulaDataTable& table) {
  TTableRecord* t = nullptr;
  if (!GetTableRecord(row, col, t)) return false;
  FillFormulaDataTable(*t, table);
  return true;
}

bool TVirtualCellList::GetArrayRecord(int32_t row, int32_t col, TArrayRecord*& record) {
  TFormulaRecord* f = Find(row, col);
  record = f ? f->ArrayRecord() : nullptr;
  return record != nullptr;
}

// Only tables_ is searched, so an array master never registered as a table, or a table master
// whose Table() is null, answers false.
bool TVirtualCellList::GetTableRecord(int32_t row, int32_t col, TTableRecord*& record) {
  const auto it = tables_.find({row, col});
  record = it == tables_.end() ? nullptr : it->second->Table();
  return record != nullptr;
}

// A shared static empty list gives callers a valid reference when there is no array or it has no
// tokens.
const TParsedTokenList& TVirtualCellList::GetArrayTokens(int32_t row, int32_t col) {
  static const TParsedTokenList kNone{};
  TArrayRecord* a = nullptr;
  return GetArrayRecord(row, col, a) && a->Tokens ? *a->Tokens : kNone;
}

// On a miss the shared static record is reset each time, so a change made through an earlier
// returned reference is not seen by the next caller.
TTableRecord& TVirtualCellList::GetTable(int32_t row, int32_t col) {
  TTableRecord* t = nullptr;
  if (GetTableRecord(row, col, t)) return *t;
  static TTableRecord none;
  none = TTableRecord();
  return none;
}

// T2dCellList.

void T2dCellList::AddRange(const TXlsCellRange& range, TFormulaRecord* master) {
  // The top-left cell is skipped because it holds the master itself; e.g. rows 2–3, columns 1–2
  // map (2,2), (3,1) and (3,2). A later range overwrites the mappings of overlapping cells.
  for (int32_t r = range.Top; r <= range.Bottom; ++r)
    for (int32_t c = range.Left; c <= range.Right; ++c)
      if (r != range.Top || c != range.Left) cells_[{r, c}] = master;
}

TFormulaRecord* T2dCellList::Find(int32_t row, int32_t col) const {
  const auto it = cells_.find({row, col});
  return it == cells_.end() ? nullptr : it->second;
}

// TVirtualReader.

TVirtualReader::TVirtualReader(IWorkbookApi* workbookApi, TWorkbook* workbook)
    : WorkbookApi(workbookApi),
      VirtualCells(workbook ? workbook->Globals.get() : nullptr),
      workbook_(workbook),
      readArgs_(std::make_unique<TVirtualCellReadEventArgs>(std::vector<plat::UString>{})) {}

// A still-waiting cell is freed, not delivered.
TVirtualReader::~TVirtualReader() { ReleasePending(); }

// Names are fetched once and cached, and copied into the read-event args so every handler call
// sees them.
const std::vector<plat::UString>& TVirtualReader::SheetNames() {
  if (!haveNames_) {
    sheetNames_.clear();
    if (workbook_)
      for (int32_t i = 0; i < workbook_->Globals->GetSheetCount(); ++i)
        sheetNames_.push_back(workbook_->Globals->BoundSheets.Sheet(i)->GetName());
    readArgs_->SheetNames = sheetNames_;
    haveNames_ = true;
  }
  return sheetNames_;
}

int32_t TVirtualReader::SheetsLoaded() const { return workbook_ ? workbook_->SheetCount() : 0; }

// A handler that leaves SheetToRead empty ends reading before any cell.
void TVirtualReader::StartReading() {
  TVirtualCellStartReadingEventArgs args(SheetNames());
  if (WorkbookApi) WorkbookApi->DoVirtualCellStartReading(args);
  NextSheet = args.SheetToRead;
  Finished = NextSheet.empty();
}

// A cell still waiting from the previous sheet is freed without delivery.
void TVirtualReader::ClearSheetState() {
  if (pendingCell_.HasData()) ReleasePending();
  VirtualCells.Clear();
  SharedFormulas.Clear();
}

// The search begins at the loaded count so sheets already read cannot match; names compare
// case-insensitively.
int32_t TVirtualReader::SheetToRead(const plat::UString& name, int32_t loaded) const {
  const std::vector<plat::UString>& names = const_cast<TVirtualReader*>(this)->SheetNames();
  for (size_t i = static_cast<size_t>(std::max(loaded, 0)); i < names.size(); ++i)
    if (plat::SameText(names[i], name)) return static_cast<int32_t>(i);
  DzvRaiseXlsError(kSheetAlreadyRead, {TVarRec(name)});
}

// The new record copies the master's flags and tokens, rebased to row; the caller owns it.
// Top-left cells of a range are not in SharedFormulas and give null.
TFormulaRecord* TVirtualReader::ExpandSharedFormula(int32_t row, int32_t col) const {
  const TFormulaRecord* master = SharedFormulas.Find(row, col);
  if (!master || !master->Tokens) return nullptr;
  auto formula = std::make_unique<TFormulaRecord>();
  formula->Row = row;
  formula->Col = col;
  formula->OptionFlags = master->OptionFlags;
  formula->SetTokens(*master->Tokens, row, true);
  return formula.release();
}

void TVirtualReader::AddCell(int32_t sheetIndex, int32_t row, const TCell& cell) {
  // Passing the 1-based sheetIndex minus one gives FlushCell this cell's own sheet as 0-based
  // index, so with nothing waiting NextSheet becomes this sheet's name.
  FlushCell(sheetIndex - 1);
  // A cell of a cancelled sheet is not delivered, but waits like the others:
  // the records after a formula still reach it.
  pendingDiscard_ = Stopped;
  pendingSheet_ = sheetIndex;
  pendingRow_ = row;
  pendingCell_ = cell;
}

void TVirtualReader::ReleasePending() {
  // pendingRow_ is 1-based and the list 0-based, hence the minus one; a formula the list holds at
  // that cell is left for the list to free.
  TFormulaRecord* formula = StoredFormulaOf(pendingCell_);
  // Array and table masters stay with the list for the cells that refer to them.
  if (!formula || VirtualCells.Find(pendingRow_ - 1, pendingCell_.GetCol()) != formula) pendingCell_.Free();
  pendingCell_ = TCell();
  pendingDiscard_ = false;
}

void TVirtualReader::FlushCell(int32_t sheetIndex0) {
  const std::vector<plat::UString>& names = SheetNames();
  // A discarded cell is released first, so the branch below sees nothing waiting and never
  // delivers it.
  if (pendingDiscard_) ReleasePending();
  if (!pendingCell_.HasData()) {
    // A cancelled sheet keeps the next sheet its handler chose.
    if (!Stopped)
      NextSheet = sheetIndex0 >= 0 && static_cast<size_t>(sheetIndex0) < names.size()
                      ? names[static_cast<size_t>(sheetIndex0)]
                      : plat::UString();
    return;
  }
  TCellValue value;
  // Formulas evaluate against VirtualCells so references to array and table masters resolve
  // without a cell table.
  if (TFormulaRecord* formula = StoredFormulaOf(pendingCell_))
    formula->GetValueEx(&VirtualCells, 0, false, value);
  else
    pendingCell_.GetValue(WorkbookApi, value);
  // The next sheet a handler finds by default is the one after the cell's
  // sheet: a cancel that names none goes on with it.
  readArgs_->SetCell(pendingSheet_, pendingRow_, pendingCell_.GetCol() + 1, pendingSheet_, pendingCell_.GetXF(),
                     value);
  try {
    if (WorkbookApi) WorkbookApi->DoVirtualCellRead(*readArgs_);
  } catch (...) {
    ReleasePending();
    throw;
  }
  // Any nonzero reply stops reading; a stop with no next sheet also finishes it.
  NextSheet = readArgs_->SheetName;
  if (readArgs_->Reply != 0) Stopped = true;
  if (Stopped && NextSheet.empty()) Finished = true;
  // Released after delivery, so each cell reaches the handler once.
  ReleasePending();
}

}  // namespace dzv
