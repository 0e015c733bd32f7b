/*
 * Keeps a sheet's cells as one sorted cell list per row, each with an optional ROW record, all
 * placed in a row arena that the list owns. Loading adds cells through AddCell, AddLoadedCell and
 * LoadCells, or hands them to a virtual reader. Reads go through GetCell and the calc getters, and
 * writes go through SetCellValue, WriteCell and MakeRecord; array formulas and data tables put a
 * reference token in every cell of their span and the master record on the top-left cell. Saving
 * first runs ComputeDimensions, which also stores each 16-row block's column span, then writes
 * rows in blocks of 32, ROW records before cells. The formula cache, currentRow_, the ROW-record
 * index and the row-height sums are state that several methods share; the index and the sums are
 * rebuilt when their version keys change.
 */
#include "engine/biff8/CellList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "engine/biff8/ColInfo.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/VirtualReader.h"
#include "engine/biff8/RKNumbers.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/DataStream.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/PublicTokenConversion.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

using plat::UString;

namespace {

// Error text raised by SetArrayFormula and SetDataTable when the top-left cell they have just
// written holds no formula.
constexpr const char16_t* kNoFormulaInCell = u"The cell with the formula must not be null, we just added it.";

// Inline cells carry no record, so they never count as formulas; the dynamic_cast runs only after
// IsFormula has said yes.
TFormulaRecord* AsFormula(const TCell& cell) {
  if (cell.IsInline()) return nullptr;
  TBaseRowColRecord* r = cell.GetRecord();
  return r && r->IsFormula() ? dynamic_cast<TFormulaRecord*>(r) : nullptr;
}

// Compares ignoring case, the ASCII and Latin letters folded.
UString Upper(const UString& s) { return plat::UpperCase(s); }

// Gives each cell of an array formula or data table its own one-token list pointing back to the
// master cell.
std::unique_ptr<TParsedTokenList> SingleTokenList(TTokenPtr token) {
  std::vector<TTokenPtr> tokens;
  tokens.push_back(std::move(token));
  return std::make_unique<TParsedTokenList>(std::move(tokens));
}

}  // namespace

// globals, defaultRowHeight and colInfo may be null, and each use below checks for that; every row
// list and ROW record is later placed in the arena created here.
TCellList::TCellList(ICellTableGlobals* globals, bool isMacroSheet, const TxBaseRecord* defaultRowHeight,
                     TColInfoList* colInfo)
    : globals_(globals),
      isMacroSheet_(isMacroSheet),
      defaultRowHeight_(defaultRowHeight),
      colInfo_(colInfo),
      arena_(TRowArenaRef::Adopt(TRowArena::Create())) {}

TCellList::~TCellList() {
  // The rows unlink their formulas from the cache, which must still exist.
  rows_.Clear();
}

// Placement-new into the arena; every list gets the shared formula cache so that the formulas it
// holds can link to it, which is why the const method casts the cache to mutable.
TBaseRowColRecordList* TCellList::CreateRowList(int32_t capacity) const {
  TRowArena* arena = arena_.Get();
  return new (arena) TCellAndRowRecordList(const_cast<TFormulaCache*>(&formulaCache_), capacity, arena);
}

// currentRow_ goes back to -1 so the next AddCell does not trim a row index from before the clear.
void TCellList::Clear() {
  TBaseRowColList::Clear();
  formulaCache_.Clear();
  currentRow_ = -1;
}

// What SaveToStream writes: the dimensions computed (which also stores the
// column spans), or the range given.
int64_t TCellList::TotalSize() const {
  // The const_cast is needed because ComputeDimensions writes the span columns into the first list
  // of each 16-row block.
  return TotalRangeSize(const_cast<TCellList*>(this)->ComputeDimensions());
}

// Starts from a fixed 18 and adds the ROW record and measured cells of every row in range that has
// a list; last clips the range to existing rows, so rows 0..100 over 10 rows scan only 0..9.
int64_t TCellList::TotalRangeSize(const TXlsCellRange& range) const {
  int64_t size = 18;
  const int32_t last = std::min(range.Bottom, Count() - 1);
  for (int32_t r = std::max(0, range.Top); r <= last; ++r)
    if (const TCellAndRowRecordList* list = GetRowList(r)) {
      if (list->RowRecord) size += list->RowRecord->TotalSize();
      size += list->MeasureRange(range, r);
    }
  return size;
}

// Without globals there is no workbook API, and GetDateSystem answers false (the 1900 system).
IWorkbookApi* TCellList::GetWorkbookApi() const { return globals_ ? globals_->GetWorkbookApi() : nullptr; }
bool TCellList::GetDateSystem() const { return globals_ && globals_->GetDates1904(); }

// Out-of-range rows and rows kept as null placeholders both give null rather than raising.
TCellAndRowRecordList* TCellList::GetRowList(int32_t row) const {
  if (row < 0 || row >= Count()) return nullptr;
  return static_cast<TCellAndRowRecordList*>(GetRow(row));
}

// Raises error 37 for a bad row and 38 for a bad column, the same codes used elsewhere in this
// list.
void TCellList::CheckRowCol(int32_t row, int32_t col) const {
  if (row < 0 || row > DzvConsts::MaxRow()) DzvRaiseXlsError(37, {TVarRec(row)});
  if (col < 0 || col > DzvConsts::MaxColumn()) DzvRaiseXlsError(38, {TVarRec(col)});
}

// Loading.

void TCellList::AddCell(const TCell& cell, int32_t row, bool mergeFormula) {
  // The cell is freed before raising, since it will not be stored anywhere.
  if (row < 0 || row > DzvConsts::MaxRow()) {
    cell.Free();
    DzvRaiseXlsError(37, {TVarRec(row)});
  }
  // Rows skipped over stay without a list until something is put in them.
  while (Count() < row) AddRow(nullptr);
  // A row exactly one past the end is appended with a new list.
  if (Count() == row) AddRow(CreateRowList(NewRowCapacity(row)));
  TCellAndRowRecordList* list = GetRowList(row);
  // A row that exists only as a null placeholder gets its list now.
  if (list == nullptr) {
    SetRowAt(CreateRowList(NewRowCapacity(row)), row);
    list = GetRowList(row);
  }
  // Formulas take the workbook's date system so that dates in their results are read correctly.
  if (TFormulaRecord* f = AsFormula(cell)) f->Dates1904 = GetDateSystem();
  int32_t index;
  // Find reports whether the column is present and gives the index where it is or would be
  // inserted, which keeps the row sorted by column.
  const bool found = list->Find(cell.GetCol(), index);
  // In merge mode a value landing on an existing formula becomes that formula's cached result, the
  // new XF is copied over if it differs, and the incoming cell is freed instead of replacing the
  // formula.
  if (mergeFormula && cell.HasData() && found) {
    if (TFormulaRecord* f = AsFormula(list->GetItem(index))) {
      TCellValue value;
      cell.GetValue(GetWorkbookApi(), value);
      f->CachedResult = value.ToSingleFormulaValue();
      if (list->GetItem(index).GetXF() != cell.GetXF()) list->SetXF(index, cell.GetXF());
      cell.Free();
    } else {
      list->Replace(index, cell);
    }
  } else if (found) {
    list->Replace(index, cell);
  } else {
    list->Insert(index, cell);
  }
  // When loading moves to another row, the previous row's list trims its spare capacity; with
  // currentRow_ at -1, GetRowList returns null and nothing is trimmed.
  if (row != currentRow_) {
    if (TCellAndRowRecordList* previous = GetRowList(currentRow_)) previous->TrimCapacity();
    currentRow_ = row;
  }
}

// Fast path for cells arriving in column order: if row 5 holds columns 0 and 3, a cell at column 7
// is appended without a search, while one at column 2 goes through AddCell and is inserted in
// order.
void TCellList::AddLoadedCell(const TCell& cell, int32_t row) {
  if (row == currentRow_) {
    TCellAndRowRecordList* list = GetRowList(row);
    if (list != nullptr) {
      const int32_t n = list->Count();
      if (n == 0 || list->Items()[static_cast<size_t>(n - 1)].GetCol() < cell.GetCol()) {
        list->Append(cell);
        return;
      }
    }
  }
  AddCell(cell, row);
}

// With a virtual reader each record goes to the reader without shared-formula expansion; otherwise
// it is stored in this list.
void TCellList::LoadCells(std::unique_ptr<TMultipleValueRecord> source, int32_t row, TVirtualReader* reader) {
  while (!source->Eof()) {
    if (reader)
      AddCellVirtual(source->ExtractOneRecord(), row, *reader, false);
    else
      AddCell(source->ExtractOneRecord(), row);
  }
}

// Cells are handed to the reader, not stored here, and the row is passed 1-based; with
// expandShared, a cell whose shared formula the reader can expand is replaced by that formula,
// keeping its column, XF and its own value as the cached result.
void TCellList::AddCellVirtual(const TCell& cell, int32_t row, TVirtualReader& reader, bool expandShared) {
  if (row < 0 || row > DzvConsts::MaxRow()) {
    cell.Free();
    DzvRaiseXlsError(37, {TVarRec(row)});
  }
  TCell slot = cell;
  if (expandShared && slot.HasData()) {
    if (TFormulaRecord* expanded = reader.ExpandSharedFormula(row, slot.GetCol())) {
      TCellValue value;
      if (TFormulaRecord* own = AsFormula(slot))
        own->GetValueEx(&reader.VirtualCells, 0, true, value);
      else
        slot.GetValue(GetWorkbookApi(), value);
      // A formula value is reduced to its result, because only a plain value can be the cached
      // result.
      if (value.IsFormula()) value = TCellValue::FromSingleFormulaValue(value.GetAsFormula().Result);
      expanded->CachedResult = value.ToSingleFormulaValue();
      const int32_t col = slot.GetCol(), xf = slot.GetXF();
      slot.Free();
      slot = TCell::Create(col, xf, expanded);
    }
  }
  // Empty cells are dropped here, after the expansion step has had its chance.
  if (!slot.HasData()) return;
  // Table and array masters are registered with the reader's virtual cells so that other cells can
  // find their ranges.
  if (TFormulaRecord* f = AsFormula(slot)) {
    f->Dates1904 = GetDateSystem();
    if (f->Table())
      reader.VirtualCells.AddTableMaster(row, slot.GetCol(), f);
    else if (f->ArrayRecord())
      reader.VirtualCells.AddArrayMaster(row, slot.GetCol(), f);
  }
  reader.AddCell(reader.SheetsLoaded(), row + 1, slot);
}

// A row that already has a ROW record keeps it, and the record given here is destroyed on return.
void TCellList::SetRowRecord(int32_t row, std::unique_ptr<TRowRecord> record) {
  if (row < 0 || row > DzvConsts::MaxRow()) DzvRaiseXlsError(37, {TVarRec(row)});
  if (row < Count()) {
    TCellAndRowRecordList* list = GetRowList(row);
    if (list == nullptr) {
      // An empty list where there was none changes no row.
      list = static_cast<TCellAndRowRecordList*>(CreateRowList(0));
      rows_.SetItem(row, list);
    }
    if (!list->RowRecord) {
      list->RowRecord = std::move(record);
      RowRecordGiven(row);
    }
    return;
  }
  while (Count() < row) AddRow(nullptr);
  auto* list = static_cast<TCellAndRowRecordList*>(CreateRowList(NewRowCapacity(row)));
  list->RowRecord = std::move(record);
  AddRow(list);
}

// Grows only the row-pointer index, capped at 65536 rows; for example 1000 rows over a capacity of
// 200 with 8-byte pointers costs 6400 bytes, and nothing is reserved when there is no growth or
// the cost exceeds mostBytes.
int64_t TCellList::ReserveRows(int64_t rows, int64_t mostBytes) {
  const auto wanted = static_cast<int32_t>(std::min<int64_t>(rows, 65536));
  const int64_t bytes = (int64_t{wanted} - rows_.GetCapacity()) * int64_t{sizeof(void*)};
  if (bytes <= 0 || bytes > mostBytes) return 0;
  rows_.SetCapacity(wanted);
  return bytes;
}

// Guesses sizes from the XML byte count: a range of 100 rows by 10 columns from 2000 bytes allows
// min(100, 333) = 100 rows and min(1000, 500) = 500 cells.
int64_t TCellList::ReserveCells(const TXlsCellRange& range, int64_t sourceBytes, int64_t mostBytes) {
  if (range.Top < 0 || range.Left < 0 || range.Bottom < range.Top || range.Right < range.Left ||
      range.Bottom > DzvConsts::MaxRow() || range.Right > DzvConsts::MaxColumn())
    return 0;
  constexpr int64_t kLeastRowXml = 6;   // <row/>
  constexpr int64_t kLeastCellXml = 4;  // <c/>
  const int64_t cols = int64_t{range.Right} - range.Left + 1;
  const int64_t rows = std::min(int64_t{range.Bottom} - range.Top + 1, sourceBytes / kLeastRowXml);
  const int64_t cells = std::min(rows * cols, sourceBytes / kLeastCellXml);
  if (rows <= 0 || cells <= 0) return 0;

  // The row index as far as the XML can reach: a first row far down is
  // believed when it comes.
  int64_t taken = 0;
  const int64_t indexRows = std::min(int64_t{range.Bottom} + 1, sourceBytes / kLeastRowXml);
  const int64_t indexBytes = (indexRows - rows_.GetCapacity()) * int64_t{sizeof(void*)};
  if (indexBytes > 0 && indexBytes <= mostBytes) {
    rows_.SetCapacity(static_cast<int32_t>(indexRows));
    taken = indexBytes;
  }
  // Each row's list and its slots as the arena cuts them, and the slot
  // arrays the first row outgrows on its way to its size.
  if (cols * int64_t{sizeof(TCell)} > int64_t{TRowArena::kLargest}) return taken;
  // Slots per row are the average cells per row plus one, capped at the column count: 500 cells
  // over 100 rows gives 6.
  const auto slots = static_cast<int64_t>(
      TRowArena::PieceSize(static_cast<size_t>(std::min<int64_t>(cells / rows + 1, cols)) * sizeof(TCell)));
  const auto list =
      static_cast<int64_t>(TRowArena::PieceSize(sizeof(TCellAndRowRecordList) + TRowArena::kTaggedAlign));
  // Each row needs its list and its slots, and 4 more slot arrays cover the first row outgrowing
  // its array; the total is capped by the budget left after the index.
  const int64_t storage = std::min(rows * (list + slots) + 4 * slots, mostBytes - taken);
  if (storage <= 0) return taken;
  const size_t before = arena_.Get()->Reserved();
  arena_.Get()->Reserve(static_cast<size_t>(storage));
  // Only bytes the arena actually added are reported, so a failed or refused reserve costs
  // nothing.
  return arena_.Get()->Reserved() > before ? taken + storage : taken;
}

// Rows keep their positions, null rows stay null, and each list is rebuilt in this list's arena
// with its ROW record carried over.
void TCellList::TakeRowsFrom(TBaseRowColList& other) {
  for (int32_t i = 0; i < other.Count(); ++i) {
    TBaseRowColRecordList* from = other.DetachRow(i);
    if (from == nullptr) {
      AddRow(nullptr);
      continue;
    }
    auto* list = static_cast<TCellAndRowRecordList*>(CreateRowList(from->Count()));
    for (int32_t k = 0; k < from->Count(); ++k) list->Insert(k, from->GetItem(k));
    // The slots now belong to the new list; the old one must not free them.
    while (from->Count() > 0) from->Remove(from->Count() - 1);
    list->TakeRowRecordFrom(from);
    delete from;
    AddRow(list);
  }
}

// Reading.

void TCellList::GetValueAndXF(int32_t row, int32_t col, int32_t colIndex, TCellValue& value, int32_t& xf) const {
  CheckRowCol(row, col);
  value.Assign(TCellValueKind::Empty, 0);
  xf = -1;
  if (colIndex >= 0 && row >= Count()) DzvRaiseXlsError(37, {TVarRec(row)});
  const TCellAndRowRecordList* list = GetRowList(row);
  if (!list) return;
  int32_t index = colIndex;
  if (colIndex >= 0) {
    if (colIndex >= list->Count()) DzvRaiseXlsError(38, {TVarRec(colIndex)});
  } else if (!list->Find(col, index)) {
    return;
  }
  const TCell cell = list->GetItem(index);
  xf = cell.GetXF();
  if (TFormulaRecord* f = AsFormula(cell)) {
    // Formulas are read through GetValueEx with the workbook's reference style, not through the
    // cell's plain value.
    f->GetValueEx(const_cast<TCellList*>(this), globals_ ? globals_->GetReferenceStyle() : 0, false, value);
    return;
  }
  cell.GetValue(GetWorkbookApi(), value);
}

// Uses the same lookup rules as GetValueAndXF; -1 means there is no cell.
int32_t TCellList::GetXF(int32_t row, int32_t col, int32_t colIndex) const {
  CheckRowCol(row, col);
  const TCellAndRowRecordList* list = GetRowList(row);
  if (!list) return -1;
  int32_t index = colIndex;
  if (colIndex >= 0) {
    if (colIndex >= list->Count()) DzvRaiseXlsError(38, {TVarRec(colIndex)});
  } else if (!list->Find(col, index)) {
    return -1;
  }
  return list->GetItem(index).GetXF();
}

// Does no range check; a missing row or column gives a default, empty TCell.
TCell TCellList::GetCell(int32_t row, int32_t col) const {
  const TCellAndRowRecordList* list = GetRowList(row);
  int32_t index;
  if (!list || !list->Find(col, index)) return TCell();
  return list->GetItem(index);
}

TFormulaRecord* TCellList::FormulaAt(int32_t row, int32_t col) const { return AsFormula(GetCell(row, col)); }
TFormulaRecord* TCellList::GetFormula(int32_t row, int32_t col) const { return FormulaAt(row, col); }

const TParsedTokenList* TCellList::GetFormulaTokens(int32_t row, int32_t col) const {
  TFormulaRecord* f = FormulaAt(row, col);
  return f ? f->Tokens.get() : nullptr;
}

// Gives null when the cell holds no formula or the formula has no tokens.
std::shared_ptr<ITokenList> TCellList::GetFormulaTokenList(int32_t row, int32_t col) {
  if (row < 0 || row > DzvConsts::MaxRow()) DzvRaiseXlsError(37, {TVarRec(row)});
  TFormulaRecord* f = FormulaAt(row, col);
  if (!f || !f->Tokens) return nullptr;
  return ConvertParsedTokensToTokenList(Globals(), *f->Tokens);
}

// Rows are sorted, so each row's last cell holds its highest column; a row reaching column 9 makes
// the count 10.
int32_t TCellList::GetColCount() const {
  int32_t n = 0;
  for (int32_t r = 0; r < Count(); ++r)
    if (const TCellAndRowRecordList* list = GetRowList(r); list && list->Count() > 0)
      n = std::max(n, list->GetItem(list->Count() - 1).GetCol() + 1);
  return n;
}

// Converts the 0-based TABLE fields to 1-based addresses; a single-input column table stores its
// input in the RowInput fields, as SetDataTable writes it, so that address becomes colInput here.
void TCellList::GetDataTableInfo(int32_t row, int32_t col, TXlsCellRange& range, TCellAddress& rowInput,
                                 TCellAddress& colInput) const {
  range = TXlsCellRange::Null();
  rowInput = colInput = TCellAddress();
  TFormulaRecord* f = FormulaAt(row, col);
  if (!f || !f->Table()) return;
  const TTableRecord& t = *f->Table();
  range = TXlsCellRange::Create(t.FirstRow + 1, t.FirstCol + 1, t.LastRow + 1, t.LastCol + 1);
  const bool first = t.RowInputCol >= 0, second = t.ColInputCol >= 0;
  const TCellAddress a = first ? TCellAddress::Create(t.RowInputRow + 1, t.RowInputCol + 1) : TCellAddress();
  const TCellAddress b = second ? TCellAddress::Create(t.ColInputRow + 1, t.ColInputCol + 1) : TCellAddress();
  if (t.IsTwoInputs()) {
    rowInput = a;
    colInput = b;
  } else if (t.IsRowInput()) {
    rowInput = a;
  } else {
    colInput = a;
  }
}

// Returns true when the caller must read the formula as empty because it holds SUBTOTAL or
// AGGREGATE and is being read inside one; outside that mode it only recalculates and returns
// false.
bool TCellList::RecalcForRead(TFormulaRecord* f, int32_t sheet, TCalcFlags flags, TCalcState& state,
                              const TFormulaCalcSettings& settings) {
  IFormulaWorkbook* workbook = globals_ ? globals_->GetFormulaWorkbook() : nullptr;
  if (!state.IgnoreNestedSubtotals) {
    f->Recalc(this, workbook, sheet, flags, state, settings);
    return false;
  }
  // The formula itself is calculated as anywhere else, under a copy that
  // leaves its own subtotals alone.
  TCalcState inner = state.Clone();
  inner.IgnoreNestedSubtotals = false;
  f->Recalc(this, workbook, sheet, flags, inner, settings);
  // Circular references found under the copy are carried back to the caller's state.
  state.Circular = state.Circular || inner.Circular;
  return f->HasSubtotal || f->HasAggregate;
}

namespace {

// A formula read while a data table substitutes its input cells: calculated
// under the substitution into a result of its own, so that the formula's
// stored result stays. A formula met again for the same data table cell
// reads that result.
TCellValue WhatIfValue(TCellList& cells, TFormulaRecord* f, int32_t sheet, TCalcFlags flags, TCalcState& state,
                       const TFormulaCalcSettings& settings) {
  // The kept result is reused only when it was computed for this same data table cell and sheet.
  const TWhatIfData* kept = f->WhatIf();
  const bool same = kept && kept->Row == state.DataTableRow && kept->Col == state.DataTableCol &&
                    kept->Third == state.DataTableSheet;
  if (same) {
    if (cells.RecalcForRead(f, sheet, flags, state, settings)) return TCellValue();
    return f->WhatIf()->Result;
  }
  // The destructor puts the formula's previous what-if data back even if Recalc raises; the value
  // being returned has already been copied out by then.
  struct TRestore {
    TFormulaRecord* Formula;
    std::unique_ptr<TWhatIfData> Saved;
    ~TRestore() { Formula->SetWhatIf(std::move(Saved)); }
  } restore{f, f->SetWhatIf(std::make_unique<TWhatIfData>())};
  TWhatIfData& whatIf = *f->WhatIf();
  whatIf.Row = state.DataTableRow;
  whatIf.Col = state.DataTableCol;
  whatIf.Third = state.DataTableSheet;
  if (cells.RecalcForRead(f, sheet, flags, state, settings)) return TCellValue();
  return f->WhatIf()->Result;
}

}  // namespace

// Input cells being substituted by a data table answer with the state's values; the cell is
// matched 1-based.
TCellValue TCellList::GetCellValueForCalc(int32_t sheet, int32_t row, int32_t col, TCalcState& state,
                                          TCalcFlags flags, const TFormulaCalcSettings& settings) {
  CheckRowCol(row, col);
  if (state.HasDataTableSubstitution()) {
    const TCalcInputCell& a = state.RowInputCell;
    const TCalcInputCell& b = state.ColInputCell;
    if (TCalcState::IsSubstitutedCell(a, sheet, row + 1, col + 1)) return state.RowInputValue;
    if (TCalcState::IsSubstitutedCell(b, sheet, row + 1, col + 1)) return state.ColInputValue;
  }
  const TCell cell = GetCell(row, col);
  if (!cell.HasData()) return TCellValue();
  if (TFormulaRecord* f = AsFormula(cell)) {
    if (state.HasDataTableSubstitution()) return WhatIfValue(*this, f, sheet, flags, state, settings);
    // Inside SUBTOTAL and AGGREGATE a nested subtotal reads as empty.
    if (RecalcForRead(f, sheet, flags, state, settings)) return TCellValue();
    // A formula met again while iterating reads as its last result.
    return TCellValue::FromSingleFormulaValue(f->CachedResult.Value());
  }
  TCellValue value;
  cell.GetValue(GetWorkbookApi(), value);
  return value;
}

// With a substitution the number comes from the value path: booleans become 1 or 0, errors set
// error, and text gives 0 with kind set; error keeps 255 unless an error value is met.
double TCellList::GetCellNumberForCalc(int32_t sheet, int32_t row, int32_t col, TCalcState& state, TCalcFlags flags,
                                       const TFormulaCalcSettings& settings, TCellValueKind& kind, int32_t& error) {
  CheckRowCol(row, col);
  kind = TCellValueKind::Empty;
  error = 255;
  if (state.HasDataTableSubstitution()) {
    const TCellValue v = GetCellValueForCalc(sheet, row, col, state, flags, settings);
    kind = v.Kind;
    if (v.IsNumber() || v.IsDateTime()) return v.GetAsNumber();
    if (v.IsBoolean()) return v.GetAsBoolean() ? 1 : 0;
    if (v.IsError()) error = v.GetAsError();
    return 0;
  }
  const TCell cell = GetCell(row, col);
  if (!cell.HasData()) return 0;
  if (TFormulaRecord* f = AsFormula(cell)) {
    if (RecalcForRead(f, sheet, flags, state, settings)) return 0;
    return f->GetNumberValue(kind, error);
  }
  return cell.GetNumber(kind, error);
}

// Writing.

int32_t TCellList::DefaultXF(int32_t row) const {
  if (const TCellAndRowRecordList* list = GetRowList(row); list && list->RowRecord && list->RowRecord->HasFormat())
    return list->RowRecord->GetXF();
  return -1;
}

// The base cell is 1-based; without globals the active sheet is taken as 1.
std::unique_ptr<TParsedTokenList> TCellList::ParseFormula(const UString& text, int32_t row, int32_t col) const {
  IFormulaWorkbook* workbook = globals_ ? globals_->GetFormulaWorkbook() : nullptr;
  TFormulaConvertTextToInternal parser(workbook, text, globals_ ? globals_->GetActiveSheet() : 1);
  parser.SetBaseCell(row + 1, col + 1);
  parser.Parse();
  return parser.TakeParsedTokens();
}

// A null result means nothing is stored: an empty value, or an empty string unless empty strings
// are kept, both give null when the XF equals the default, and a shared blank otherwise.
TBaseRowColRecord* TCellList::MakeRecord(int32_t row, int32_t col, const TCellValue& value, int32_t xf,
                                         int32_t defaultXF) {
  switch (value.Kind) {
    case TCellValueKind::Empty: return xf != defaultXF ? TBlankRecord::Shared() : nullptr;
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: {
      // A date-time is stored as its serial number under the workbook's date system, as an RK
      // record when it fits that form exactly and as a NUMBER otherwise.
      const double n = value.IsNumber() ? value.GetAsNumber() : DateTimeToSerial(GetDateSystem(), value.GetAsDateTime());
      uint32_t rk;
      if (TryNumberToRK(n, rk)) return new TRKRecord(rk);
      return new TNumberRecord(n);
    }
    case TCellValueKind::StringValue: {
      const TRichString& rich = value.GetAsRichString();
      if (rich.GetValue().empty() && !(globals_ && globals_->GetKeepEmptyStrings()))
        return xf != defaultXF ? TBlankRecord::Shared() : nullptr;
      // Strings go into the shared string table, which needs globals, so without them this raises.
      if (!globals_) DzvRaiseCoreError(0);
      return globals_->GetSST().AddRichString(rich, GetWorkbookApi());
    }
    case TCellValueKind::Boolean: return TBoolErrRecord::FromBoolean(value.GetAsBoolean()).release();
    case TCellValueKind::Error:
      return TBoolErrRecord::FromError(static_cast<uint8_t>(value.GetAsError())).release();
    case TCellValueKind::Formula: {
      const TFormula formula = value.GetAsFormula();
      auto tokens = ParseFormula(formula.Text, row, col);
      auto f = TFormulaRecord::CreateFromTokens(row, false, 0, formula.Result, nullptr, std::move(tokens),
                                                TXlsCellRange::Null(), col, 0);
      f->Dates1904 = GetDateSystem();
      // A formula given without a result is marked uncalculated.
      if (formula.Result.IsEmpty()) f->Calculated = false;
      return f.release();
    }
  }
  return nullptr;
}

// EnsureRowRecord also creates the row's list, so list is not null below; the XF used is the
// explicit one, else the existing cell's, else the default.
void TCellList::WriteCell(int32_t row, int32_t col, int32_t xf,
                          const std::function<TBaseRowColRecord*(int32_t, int32_t)>& make) {
  CheckRowCol(row, col);
  EnsureRowRecord(row);
  int32_t defaultXF = DefaultXF(row);
  // A negative column XF is clamped to 0; for example xf -1 with no cell, no row format and column
  // XF 15 gives 15, an empty value then makes no record, and an existing cell would be deleted.
  if (defaultXF < 0) defaultXF = colInfo_ ? std::max(0, colInfo_->GetColXF(col)) : 0;
  TCellAndRowRecordList* list = GetRowList(row);
  int32_t index;
  const bool found = list->Find(col, index);
  const int32_t used = xf >= 0 ? xf : found ? list->GetItem(index).GetXF() : defaultXF;
  TBaseRowColRecord* record = make(used, defaultXF);
  if (record) {
    const TCell cell = TCell::Create(col, used, record);
    if (found)
      list->Replace(index, cell);
    else
      list->Insert(index, cell);
  } else if (found) {
    list->Delete(index);
  }
}

// Formula text that starts with '{' is an array formula or a {=TABLE(a,b)} data table, and both
// write their whole span from the top-left cell.
void TCellList::SetCellValue(int32_t row, int32_t col, const TCellValue& value, int32_t xf) {
  if (value.IsFormula()) {
    const TFormula formula = value.GetAsFormula();
    const UString& text = formula.Text;
    if (text.size() >= 2 && text[0] == u'{') {
      CheckRowCol(row, col);
      const TFormulaSpan& span = formula.Span;
      // A data table: {=TABLE(a,b)}.
      UString inner = text.substr(1);
      size_t p = 0;
      while (p < inner.size() && inner[p] == u' ') ++p;
      const bool isTable = inner.size() > p + 1 && inner[p] == u'=' &&
                           Upper(inner.substr(p + 1, 6)) == u"TABLE(" && text.size() >= 2 &&
                           text.substr(text.size() - 2) == u")}";
      if (isTable) {
        // For "{=TABLE(A1,B2)}" inner is "=TABLE(A1,B2)}", 14 characters with p = 0, so args is
        // the 5 characters "A1,B2"; exactly one comma is required.
        const UString args = inner.substr(p + 7, inner.size() - p - 7 - 2);
        const size_t comma = args.find(u',');
        if (comma != UString::npos && args.find(u',', comma + 1) == UString::npos) {
          // Cells other than the span's top-left only take the XF, because the top-left call
          // writes the whole table.
          if (!span.IsTopLeft()) {
            SetCellXF(row, col, xf);
            return;
          }
          // An empty part, or one that is not an A1 address, leaves -1, -1, meaning no input cell
          // on that side.
          auto parse = [&](UString part, int32_t& r, int32_t& c) {
            r = c = -1;
            part = plat::Trim(part);
            if (part.empty()) return;
            TCellAddress a;
            if (a.TryParseA1(part)) {
              r = a.Row - 1;
              c = a.Col - 1;
            }
          };
          int32_t r1, c1, r2, c2;
          parse(args.substr(0, comma), r1, c1);
          parse(args.substr(comma + 1), r2, c2);
          SetDataTable(TXlsCellRange::Create(row, col, row + span.RowCount() - 1, col + span.ColCount() - 1), r1, c1,
                       r2, c2, xf);
          return;
        }
      }
      // Text in braces that is not a well-formed TABLE call is taken as an array formula.
      if (!span.IsTopLeft()) {
        SetCellXF(row, col, xf);
        return;
      }
      SetArrayFormula(row, col, xf, formula);
      return;
    }
  }
  WriteCell(row, col, xf, [&](int32_t used, int32_t defaultXF) { return MakeRecord(row, col, value, used, defaultXF); });
}

void TCellList::SetCellFromString(int32_t row, int32_t col, int32_t xf, const UString& text) {
  SetCellValue(row, col, TCellValue::FromString(text), xf);
}

void TCellList::SetCellFromRichString(int32_t row, int32_t col, int32_t xf, const TRichString& text) {
  SetCellValue(row, col, TCellValue::FromRichString(text), xf);
}

void TCellList::SetCellFromNumber(int32_t row, int32_t col, int32_t xf, double number) {
  SetCellValue(row, col, TCellValue::FromNumber(number), xf);
}

// The record starts without a result and marked uncalculated; the tokens move into it, which works
// because WriteCell calls make only once.
void TCellList::SetCellFromTokens(int32_t row, int32_t col, std::unique_ptr<TParsedTokenList> tokens, int32_t xf) {
  WriteCell(row, col, xf, [&](int32_t, int32_t) -> TBaseRowColRecord* {
    auto f = TFormulaRecord::CreateFromTokens(row, false, 0, TSingleFormulaValue(), nullptr, std::move(tokens),
                                              TXlsCellRange::Null(), col, 0);
    f->Calculated = false;
    f->Dates1904 = GetDateSystem();
    return f.release();
  });
}

void TCellList::SetCellXF(int32_t row, int32_t col, int32_t xf) {
  CheckRowCol(row, col);
  // The row is searched whether or not it has a ROW record: a loaded cell
  // in a row without one keeps its value.
  if (TCellAndRowRecordList* list = GetRowList(row)) {
    int32_t index;
    if (list->Find(col, index)) {
      // An existing cell keeps its value and only changes XF, with a negative XF clamped to 0.
      list->SetXF(index, std::max(0, xf));
      return;
    }
  }
  // With no cell, a negative XF changes nothing; otherwise a shared blank is stored, even when the
  // XF equals the default.
  if (xf < 0) return;
  WriteCell(row, col, xf, [](int32_t, int32_t) -> TBaseRowColRecord* { return TBlankRecord::Shared(); });
}

// Deleting a missing cell does nothing.
void TCellList::DeleteCell(int32_t row, int32_t col) {
  CheckRowCol(row, col);
  TCellAndRowRecordList* list = GetRowList(row);
  int32_t index;
  if (list && list->Find(col, index)) list->Delete(index);
}

// For a 2 by 3 span at row 4, column 1, cells in rows 4 to 5 and columns 1 to 3 get a token
// pointing to (4,1), and the ARRAY record covers (4,1)-(5,3).
void TCellList::SetArrayFormula(int32_t row, int32_t col, int32_t xf, const TFormula& formula) {
  const int32_t rows = formula.Span.RowCount(), cols = formula.Span.ColCount();
  CheckRowCol(row + rows - 1, col + cols - 1);
  UString text = formula.Text;
  if (text.size() >= 2 && text.front() == u'{' && text.back() == u'}') text = text.substr(1, text.size() - 2);
  // Parsed first, so that a parse error leaves the cells unchanged.
  auto arrayTokens = ParseFormula(text, row, col);
  // Each cell goes through SetCellFromTokens, so whatever was there before, a previous master
  // included, is replaced.
  for (int32_t r = row + rows - 1; r >= row; --r)
    for (int32_t c = col + cols - 1; c >= col; --c)
      SetCellFromTokens(r, c, SingleTokenList(MakeToken<TExp_Token>(row, col)), xf);
  TFormulaRecord* top = FormulaAt(row, col);
  if (!top) DzvRaiseCoreError(0, {TVarRec(UString(kNoFormulaInCell))});
  top->SetArrayRecord(std::make_unique<TArrayRecord>(
      TArrayRecord::kId, 0, std::move(arrayTokens), TXlsCellRange::Create(row, col, row + rows - 1, col + cols - 1)));
  // The given result is kept as the top cell's cached result.
  top->CachedResult = formula.Result;
}

// Every cell of the range gets a TABLE token pointing to the top-left, which holds the TABLE
// record with 0-based bounds.
void TCellList::SetDataTable(const TXlsCellRange& range, int32_t rowInputRow, int32_t rowInputCol,
                             int32_t colInputRow, int32_t colInputCol, int32_t xf) {
  if (range.IsNull()) return;
  CheckRowCol(range.Bottom, range.Right);
  for (int32_t r = range.Bottom; r >= range.Top; --r)
    for (int32_t c = range.Right; c >= range.Left; --c)
      SetCellFromTokens(r, c, SingleTokenList(MakeToken<TTableToken>(range.Top, range.Left)), xf);
  TFormulaRecord* top = FormulaAt(range.Top, range.Left);
  if (!top) DzvRaiseCoreError(0, {TVarRec(UString(kNoFormulaInCell))});
  auto t = std::make_unique<TTableRecord>();
  t->FirstRow = range.Top;
  t->LastRow = range.Bottom;
  t->FirstCol = range.Left;
  t->LastCol = range.Right;
  const bool hasRow = rowInputRow >= 0 && rowInputCol >= 0, hasCol = colInputRow >= 0 && colInputCol >= 0;
  uint16_t flags = 0;
  // Only a column input sets neither kRowInput nor kTwoInputs; with no input at all kRowInput is
  // set together with both deleted flags.
  if (!hasCol)
    flags |= TTableRecord::kRowInput;
  else if (hasRow)
    flags |= TTableRecord::kTwoInputs;
  if (!hasRow && !hasCol) {
    flags |= TTableRecord::kDeleted1 | TTableRecord::kDeleted2;
    t->RowInputRow = t->RowInputCol = -1;
  } else if (hasRow) {
    t->RowInputRow = rowInputRow;
    t->RowInputCol = rowInputCol;
  } else {
    // A single column input is stored in the RowInput fields, and GetDataTableInfo reads it back
    // from there.
    t->RowInputRow = colInputRow;
    t->RowInputCol = colInputCol;
  }
  if (hasRow && hasCol) {
    t->ColInputRow = colInputRow;
    t->ColInputCol = colInputCol;
  }
  t->OptionFlags = flags;
  top->SetTable(std::move(t));
}

// Evaluates in a temporary formula that no cell holds, with a fresh state and default settings;
// empty text gives an empty value.
TCellValue TCellList::EvaluateFormulaText(int32_t sheet, const UString& text, int32_t row, int32_t col) {
  if (text.empty()) return TCellValue();
  auto formula = TFormulaRecord::CreateFromTokens(row, false, 0, TSingleFormulaValue(), nullptr,
                                                  ParseFormula(text, row, col), TXlsCellRange::Null(), col, 0);
  formula->Calculated = false;
  TCalcState state;
  TFormulaCalcSettings settings;
  formula->Recalc(this, globals_ ? globals_->GetFormulaWorkbook() : nullptr, sheet, EmptyCalcFlags(), state,
                  settings);
  return TCellValue::FromSingleFormulaValue(formula->CachedResult.Value());
}

// Evaluates the text as a reference: single addresses become 1-by-1 ranges, and range lists come
// as corner pairs, with an odd trailing address ignored.
std::vector<TCellList::TFormulaRange> TCellList::GetFormulaRanges(int32_t sheet, const UString& text, int32_t row,
                                                                  int32_t col) {
  std::vector<TFormulaRange> ranges;
  auto tokens = ParseFormula(text, row, col);
  TCalcState state;
  TWorkbookInfo info(globals_ ? globals_->GetFormulaWorkbook() : nullptr, sheet, row, col, 1, 1, 0, 0, false);
  const TFormulaValue v = tokens->EvaluateRef(info, EmptyCalcFlags(), state);
  if (v.IsCellAddress()) {
    for (const TAddress& a : v.GetAsCellAddress())
      ranges.push_back({a.Sheet, TXlsCellRange::Create(a.Row, a.Col, a.Row, a.Col)});
  } else if (v.IsCellRange()) {
    const std::vector<TAddress> list = v.GetAsCellRange();
    for (size_t i = 0; i + 1 < list.size(); i += 2)
      ranges.push_back({list[i].Sheet, TXlsCellRange::Create(list[i].Row, list[i].Col, list[i + 1].Row,
                                                             list[i + 1].Col)});
  }
  return ranges;
}

// Rows.

void TCellList::SetRowOutlineCollapse(int32_t row, int32_t level, int32_t mode, bool collapse) {
  // A ROW record is created first if the row has none.
  EnsureRowRecord(row).ApplyOutlineLevel(level, mode, collapse);
}

void TCellList::SetRowAutofitOptions(int32_t row, bool value, bool which, int32_t maxHeight, int32_t minHeight,
                                     int32_t fixedAddition, double factor) {
  // Rows without a ROW record are left alone.
  if (!HasRowRecord(row)) return;
  TRowRecord& r = *GetRowList(row)->RowRecord;
  // which chooses bit 16 or bit 8, and GetRowAutofitOption reads only bit 8.
  r.SetOption(which ? (1u << 16) : (1u << 8), value);
  uint64_t bits;
  // The factor's 64 bits are split into two ints, low half first, because the parameters are
  // stored as ints.
  std::memcpy(&bits, &factor, sizeof bits);
  r.AutofitParams[0] = static_cast<int32_t>(static_cast<uint32_t>(bits));
  r.AutofitParams[1] = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
  r.AutofitParams[2] = fixedAddition;
  r.AutofitParams[3] = minHeight;
  r.AutofitParams[4] = maxHeight;
}

bool TCellList::GetRowAutofitOption(int32_t row) const {
  return HasRowRecord(row) && (GetRowList(row)->RowRecord->Options & (1u << 8)) != 0;
}

bool TCellList::HasRowRecord(int32_t row) const {
  const TCellAndRowRecordList* list = GetRowList(row);
  return list && list->RowRecord;
}

void TCellList::RowRecordGiven(int32_t row) {
  // Rows not yet looked at are looked at on the next question.
  if (recordRowsVersion_ == RowsVersion() && row < recordRowsSeen_) recordRows_.Insert(row);
}

// Gives the nearest rows with ROW records around row, from a cached index kept with RowsVersion:
// before is negative when there is none, and after is Count() when there is none.
void TCellList::RowRecordsAround(int32_t row, int32_t& before, int32_t& after) const {
  const auto lookUp = [&] {
    // A new version or a shrunk row count drops the index and rescans from row 0.
    if (recordRowsVersion_ != RowsVersion() || recordRowsSeen_ > Count()) {
      recordRows_.Clear();
      recordRowsSeen_ = 0;
      recordRowsVersion_ = RowsVersion();
    }
    // Rows added at the end since the last question.
    for (; recordRowsSeen_ < Count(); ++recordRowsSeen_)
      if (HasRowRecord(recordRowsSeen_)) recordRows_.Insert(recordRowsSeen_);
    const int32_t next = recordRows_.Next(row);
    after = next < 0 ? Count() : next;
    before = recordRows_.Previous(row);
  };
  lookUp();
  // A change that bypassed the version shows at the ends of the run.
  if ((before >= 0 && !HasRowRecord(before)) || (after < Count() && !HasRowRecord(after))) {
    // Setting the version to all ones makes the second lookUp rebuild the whole index.
    recordRowsVersion_ = ~uint64_t{0};
    lookUp();
  }
}

// Any change of row version, global height generation, row count or maxRow gives a new key and so
// new sums.
TCellList::THeightSumsKey TCellList::HeightSumsKey(int32_t maxRow) const {
  return {RowsVersion(), TRowHeightsGeneration::Current(), Count(), maxRow};
}

bool TCellList::RowHeightSumsReady(int32_t maxRow) const { return HeightSumsKey(maxRow) == heightSumsKey_; }

// Rows without ROW records add no run and hidden rows add 0; rows 0 to 2 with heights 300, hidden
// and 255 give the runs (1,1,300), (2,2,0) and (3,3,255).
const TRowHeightSums& TCellList::RowHeightSums(int32_t maxRow) const {
  const THeightSumsKey key = HeightSumsKey(maxRow);
  if (key == heightSumsKey_) return heightSums_;
  TRowHeightSums sums;
  const int32_t last = std::min(Count() - 1, maxRow);
  for (int32_t row = 0; row <= last; ++row) {
    const TCellAndRowRecordList* list = GetRowList(row);
    if (list == nullptr || !list->RowRecord) continue;
    const TRowRecord& r = *list->RowRecord;
    sums.AddRun(row + 1, row + 1, r.IsHidden() ? 0 : r.Height);
  }
  heightSums_ = std::move(sums);
  heightSumsKey_ = key;
  return heightSums_;
}

std::unique_ptr<TRowRecord> TCellList::NewRowRecord() const {
  int32_t height = 255;
  // The height is 255 unless the default-height record has at least 4 data bytes, in which case it
  // is the 16-bit value at offset 2.
  if (defaultRowHeight_ && defaultRowHeight_->DataSize() >= 4) height = defaultRowHeight_->GetUInt16(2);
  return TRowRecord::CreateWithHeight(height, arena_.Get());
}

// Creates the row's list and ROW record if either is missing, and the result always refers to a
// ROW record.
TRowRecord& TCellList::EnsureRowRecord(int32_t row) {
  if (row < 0 || row > DzvConsts::MaxRow()) DzvRaiseXlsError(37, {TVarRec(row)});
  if (!HasRowRecord(row)) SetRowRecord(row, NewRowRecord());
  return *GetRowList(row)->RowRecord;
}

// Only rows that hold cells get a record; missing or empty rows stay as they are.
void TCellList::EnsureRowRecords(int32_t firstRow, int32_t lastRow) {
  const int32_t last = std::min(lastRow, Count() - 1);
  for (int32_t r = std::max(0, firstRow); r <= last; ++r)
    if (TCellAndRowRecordList* list = GetRowList(r); list && list->Count() > 0 && !list->RowRecord) {
      list->RowRecord = NewRowRecord();
      RowRecordGiven(r);
    }
}

int32_t TCellList::GetRowOptions(int32_t row) const {
  const TCellAndRowRecordList* list = GetRowList(row);
  return list && list->RowRecord ? list->RowRecord->GetFlagsWord() : 0;
}

void TCellList::SetRowOptions(int32_t row, int32_t options) {
  // The cast keeps only the low 8 bits of options.
  EnsureRowRecord(row).SetFlags(static_cast<uint8_t>(options));
}

// -1 means the row has no ROW record; a hidden row reads 0 only when hiddenAsZero is set.
int32_t TCellList::GetRowHeight(int32_t row, bool hiddenAsZero) const {
  const TCellAndRowRecordList* list = GetRowList(row);
  if (!list || !list->RowRecord) return -1;
  if (hiddenAsZero && list->RowRecord->IsHidden()) return 0;
  return list->RowRecord->Height;
}

void TCellList::SetRowHeight(int32_t row, int32_t height) {
  TRowRecord& r = EnsureRowRecord(row);
  // The height is clamped to MaxRowHeight and then marked custom.
  r.SetHeight(std::min(height, TBaseRecord::MaxRowHeight));
  r.SetCustomHeight();
}

void TCellList::SetRowAutoHeight(int32_t row, bool autoHeight) {
  // Turning auto height on never creates a record, while turning it off does.
  if (autoHeight) {
    if (HasRowRecord(row)) GetRowList(row)->RowRecord->SetAutoHeight();
    return;
  }
  EnsureRowRecord(row).SetCustomHeight();
}

bool TCellList::IsRowAutoHeight(int32_t row) const {
  const TCellAndRowRecordList* list = GetRowList(row);
  // A row without a ROW record counts as auto height.
  return !list || !list->RowRecord || list->RowRecord->IsAutoHeight();
}

// lastRow is exclusive; level 0 skips rows without records and stops at Count(), while other
// levels create records; without replace a level is only raised, so level 2 leaves an existing 3.
void TCellList::SetRowGroupLevel(int32_t firstRow, int32_t lastRow, bool replace, int32_t level) {
  if (level == 0) lastRow = std::min(lastRow, Count());
  for (int32_t r = std::max(0, firstRow); r < lastRow; ++r) {
    if (!HasRowRecord(r)) {
      if (level == 0) continue;
      EnsureRowRecord(r);
    }
    TRowRecord& rec = *GetRowList(r)->RowRecord;
    if (replace || rec.KeepTogetherLevel < level) rec.KeepTogetherLevel = level;
  }
}

int32_t TCellList::GetRowGroupLevel(int32_t row) const {
  const TCellAndRowRecordList* list = GetRowList(row);
  return list && list->RowRecord ? list->RowRecord->KeepTogetherLevel : 0;
}

bool TCellList::HasRowGroupLevels() const {
  for (int32_t r = 0; r < Count(); ++r)
    if (const TCellAndRowRecordList* list = GetRowList(r); list && list->RowRecord && list->RowRecord->KeepTogetherLevel)
      return true;
  return false;
}

int32_t TCellList::MaxOutlineLevel() const {
  int32_t level = 0;
  for (int32_t r = 0; r < Count(); ++r)
    if (const TCellAndRowRecordList* list = GetRowList(r); list && list->RowRecord)
      level = std::max(level, list->RowRecord->GetOutlineLevel());
  return level;
}

// Walks up from the bottom: rows with cells get ROW records, and empty rows lose records that
// match the defaults and have no comment.
void TCellList::NormalizeRows(int32_t defaultHeight, int32_t options, const std::function<bool(int32_t)>& hasComment) {
  RowsChanged();
  for (int32_t r = Count() - 1; r >= 0; --r) {
    TCellAndRowRecordList* list = GetRowList(r);
    if (!list) continue;
    if (list->Count() > 0) {
      if (!list->RowRecord) list->RowRecord = NewRowRecord();
      continue;
    }
    if (list->RowRecord && !list->RowRecord->DiffersFromDefault(defaultHeight, (options & 2) != 0) &&
        !(hasComment && hasComment(r))) {
      list->RowRecord.reset();
      // Walking upward lets each empty trailing row become the last in turn and be deleted; a null
      // row is skipped and ends that chain.
      if (r == Count() - 1) DeleteRow(r);
    }
  }
}

// Saving.

TXlsCellRange TCellList::ComputeDimensions() {
  // A row counts when it has a ROW record or cells: writers may leave the
  // ROW record of a row out.
  // Deleted rows can leave empty row lists at the end: they are not used.
  auto used = [this](int32_t r) {
    const TCellAndRowRecordList* list = GetRowList(r);
    return list && (list->RowRecord || list->Count() > 0);
  };
  // bottom is the last used row and top the first; both stay -1 on a sheet with no used row.
  int32_t top = -1, bottom = Count() - 1;
  while (bottom >= 0 && !used(bottom)) --bottom;
  for (int32_t r = 0; r <= bottom; ++r)
    if (used(r)) {
      top = r;
      break;
    }
  int32_t left = std::numeric_limits<int32_t>::max(), right = -1;
  if (top >= 0) {
    // Blocks start on multiples of 16, so a top of 37 starts at 32; each block's column span,
    // right end exclusive, is stored in its first row's list for rows without cells to use when
    // saving.
    for (int32_t block = top - top % 16; block <= bottom; block += 16) {
      int32_t blockLeft = std::numeric_limits<int32_t>::max(), blockRight = 0;
      for (int32_t r = std::max(block, top); r < block + 16 && r <= bottom; ++r) {
        const TCellAndRowRecordList* list = GetRowList(r);
        if (!list || list->Count() == 0) continue;
        blockLeft = std::min(blockLeft, list->GetItem(0).GetCol());
        blockRight = std::max(blockRight, list->GetItem(list->Count() - 1).GetCol() + 1);
      }
      // Blocks without cells do not affect left and right, but their span is still stored as 0 to
      // 0.
      if (blockRight > 0) {
        left = std::min(left, blockLeft);
        right = std::max(right, blockRight);
      }
      if (TCellAndRowRecordList* first = GetRowList(block)) {
        first->SetSpanFirstCol(blockRight > 0 ? blockLeft : 0);
        first->SetSpanLastCol(blockRight);
      }
    }
  }
  if (left == std::numeric_limits<int32_t>::max()) left = -1;
  if (top < 0) {
    top = 0;
    bottom = -1;
  }
  int32_t lastCol = right - 1;  // inclusive while widening
  if (WidenDimensions) {
    int32_t l = left, t = top, rr = lastCol, b = bottom;
    WidenDimensions(l, t, rr, b);
    left = l;
    top = t;
    lastCol = rr;
    bottom = b;
  }
  // Column definitions widen the range, with their last column capped at MaxColumn.
  if (colInfo_)
    for (int32_t i = 0; i < colInfo_->Count(); ++i) {
      const TColInfo& ci = colInfo_->Items(i);
      left = left < 0 ? ci.First : std::min(left, ci.First);
      lastCol = std::max(lastCol, std::min(ci.Last, DzvConsts::MaxColumn()));
    }
  if (left < 0) left = 0;
  // An empty sheet gives top 0, bottom -1, left 0 and right -1, because lastCol is -2 and left - 1
  // is -1.
  return TXlsCellRange::Create(top, left, bottom, std::max(lastCol, left - 1));
}

// Bottom and right are written exclusive and computed in 64 bits.
void TCellList::WriteDimensions(IDataStream& writer, const TXlsCellRange& range) const {
  TDimensionsRecord::Write(writer, range.Top, static_cast<int64_t>(range.Bottom) + 1, range.Left,
                           static_cast<int64_t>(range.Right) + 1);
}

// A given range overrides the computed one, but ComputeDimensions still runs first so that the
// block spans are up to date.
void TCellList::SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) {
  TXlsCellRange dims = ComputeDimensions();
  if (!range.IsNull()) dims = range;
  WriteDimensions(writer, dims);
  const int32_t last = std::min(dims.Bottom, Count() - 1);
  for (int32_t block = std::max(0, dims.Top); block <= last; block += 32) {
    const int32_t blockEnd = std::min(block + 31, last);
    for (int32_t r = block; r <= blockEnd; ++r) {
      const TCellAndRowRecordList* list = GetRowList(r);
      // A row without a ROW record writes none, but its cells are still written in the second
      // pass.
      if (!list || !list->RowRecord) continue;
      const TCellAndRowRecordList* spanRow = GetRowList(r - r % 16);
      int32_t first = 0, lastPlus1 = 0;
      if (list->Count() > 0) {
        first = list->GetItem(0).GetCol();
        lastPlus1 = list->GetItem(list->Count() - 1).GetCol() + 1;
      } else if (spanRow) {
        first = spanRow->SpanFirstCol();
        lastPlus1 = spanRow->SpanLastCol();
      }
      list->RowRecord->SaveRangeToStream(writer, saveData, lastPlus1, first, r, dims.Right, dims.Left);
    }
    for (int32_t r = block; r <= blockEnd; ++r)
      if (const TCellAndRowRecordList* list = GetRowList(r)) list->SaveRangeToStream(writer, saveData, dims, r);
  }
}

// Uses the same 32-row layout over all rows; formulas are written with their column and XF through
// SaveFormulaToPxl.
void TCellList::SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) const {
  for (int32_t block = 0; block < Count(); block += 32) {
    const int32_t end = std::min(block + 32, Count());
    for (int32_t r = block; r < end; ++r)
      if (const TCellAndRowRecordList* list = GetRowList(r); list && list->RowRecord)
        list->RowRecord->SaveToPxlRow(pxl, r, saveData);
    for (int32_t r = block; r < end; ++r)
      if (const TCellAndRowRecordList* list = GetRowList(r)) {
        for (const TCell& c : list->Items()) {
          if (TFormulaRecord* f = AsFormula(c))
            f->SaveFormulaToPxl(pxl, r, saveData, c.GetCol(), c.GetXF());
          else
            c.SaveToPxl(pxl, r, 1, true, saveData);
        }
      }
  }
}

// Statistics.

void TCellList::ForEachCellIn(const std::vector<TXlsCellRange>& ranges,
                              const std::function<void(int32_t, const TCell&)>& visit) const {
  for (const TXlsCellRange& range : ranges) {
    if (range.IsNull()) continue;
    const int32_t top = std::max(0, range.Top - 1), bottom = std::min(range.Bottom - 1, Count() - 1);
    for (int32_t r = top; r <= bottom; ++r) {
      const TCellAndRowRecordList* list = GetRowList(r);
      if (!list) continue;
      int32_t index;
      // The index lands on the first cell at or after the range's left column.
      list->Find(range.Left - 1, index);
      for (; index < list->Count(); ++index) {
        const TCell cell = list->GetItem(index);
        if (cell.GetCol() > range.Right - 1) break;
        visit(r, cell);
      }
    }
  }
}

// Formulas give their cached results without recalculating; numbers and dates add to sum, and
// positions gets every cell whose value repeats, ignoring case.
void TCellList::CollectRangeValues(const std::vector<TXlsCellRange>& ranges, std::vector<double>* numbers,
                                   std::vector<TCellAddress>* positions, double& sum) const {
  sum = 0;
  struct Hash {
    size_t operator()(const TCellValue& v) const {
      return static_cast<size_t>(TObjectCaseInsensitiveComparer::Instance().GetHashCode(v));
    }
  };
  struct Eq {
    bool operator()(const TCellValue& a, const TCellValue& b) const {
      return TObjectCaseInsensitiveComparer::Instance().Equals(a, b);
    }
  };
  std::unordered_map<TCellValue, std::pair<TCellAddress, bool>, Hash, Eq> seen;
  ForEachCellIn(ranges, [&](int32_t row, const TCell& cell) {
    TCellValue value;
    if (TFormulaRecord* f = AsFormula(cell))
      value = TCellValue::FromSingleFormulaValue(f->CachedResult.Value());
    else
      cell.GetValue(GetWorkbookApi(), value);
    if (value.IsEmpty()) return;
    if (value.IsNumber() || value.IsDateTime()) {
      sum += value.GetAsNumber();
      if (numbers) numbers->push_back(value.GetAsNumber());
    }
    if (!positions) return;
    const TCellAddress here = TCellAddress::Create(row + 1, cell.GetCol() + 1);
    // Values "x", "X", "x" in A1 to A3 add A1 when A2 is met, then A2 and A3; a value seen only
    // once adds no position.
    auto [it, added] = seen.try_emplace(value, here, false);
    if (added) return;
    if (!it->second.second) {
      positions->push_back(it->second.first);
      it->second.second = true;
    }
    positions->push_back(here);
  });
}

// Only cells of kind Number count, and min and max start from the first one; with none, all
// results stay 0.
void TCellList::GetRangeValueStats(const std::vector<TXlsCellRange>& ranges, int64_t& count, double& sum,
                                   double& min, double& max) const {
  count = 0;
  sum = min = max = 0;
  ForEachCellIn(ranges, [&](int32_t, const TCell& cell) {
    TCellValueKind kind;
    int32_t error;
    double n;
    if (TFormulaRecord* f = AsFormula(cell))
      n = f->GetNumberValue(kind, error);
    else
      n = cell.GetNumber(kind, error);
    if (kind != TCellValueKind::Number) return;
    if (count == 0) min = max = n;
    min = std::min(min, n);
    max = std::max(max, n);
    sum += n;
    ++count;
  });
}

// ICellList.

IFormulaGlobals* TCellList::Globals() { return globals_ ? globals_->GetFormulaGlobals() : nullptr; }

// Gives null when the cell is not an array master.
const TParsedTokenList* TCellList::GetMasterFormula(int32_t row, int32_t col) {
  TArrayRecord* a = nullptr;
  if (GetArrayRecord(row, col, a)) return a->Tokens.get();
  return nullptr;
}

bool TCellList::GetDataTable(int32_t row, int32_t col, TFormulaDataTable& table) {
  TTableRecord* t = nullptr;
  if (!GetTableRecord(row, col, t)) return false;
  FillFormulaDataTable(*t, table);
  return true;
}

// The non-raising lookup: out-of-range addresses and cells without an ARRAY record give false with
// record set to null.
bool TCellList::GetArrayRecord(int32_t row, int32_t col, TArrayRecord*& record) {
  record = nullptr;
  if (row < 0 || row >= Count() || col < 0 || col > DzvConsts::MaxColumn()) return false;
  TFormulaRecord* f = FormulaAt(row, col);
  if (!f || !f->ArrayRecord()) return false;
  record = f->ArrayRecord();
  return true;
}

// Works like GetArrayRecord, but for the TABLE record.
bool TCellList::GetTableRecord(int32_t row, int32_t col, TTableRecord*& record) {
  record = nullptr;
  if (row < 0 || row >= Count() || col < 0 || col > DzvConsts::MaxColumn()) return false;
  TFormulaRecord* f = FormulaAt(row, col);
  if (!f || !f->Table()) return false;
  record = f->Table();
  return true;
}

// The raising lookup: error 40 when there is no formula, and error 8 with the 1-based address when
// the formula has no array tokens.
const TParsedTokenList& TCellList::GetArrayTokens(int32_t row, int32_t col) {
  if (row < 0 || row >= Count()) DzvRaiseXlsError(37, {TVarRec(row)});
  if (col < 0 || col > DzvConsts::MaxColumn()) DzvRaiseXlsError(38, {TVarRec(col)});
  TFormulaRecord* f = FormulaAt(row, col);
  if (!f) DzvRaiseXlsError(40);
  if (!f->ArrayRecord() || !f->ArrayRecord()->Tokens)
    DzvRaiseXlsError(8, {TVarRec(row + 1), TVarRec(col + 1), TVarRec(1)});
  return *f->ArrayRecord()->Tokens;
}

TTableRecord& TCellList::GetTable(int32_t row, int32_t col) {
  if (row < 0 || row >= Count()) DzvRaiseXlsError(37, {TVarRec(row)});
  if (col < 0 || col > DzvConsts::MaxColumn()) DzvRaiseXlsError(38, {TVarRec(col)});
  TFormulaRecord* f = FormulaAt(row, col);
  if (!f) DzvRaiseXlsError(40);
  if (!f->Table()) DzvRaiseXlsError(8, {TVarRec(row + 1), TVarRec(col + 1), TVarRec(1)});
  return *f->Table();
}

// Comparer.

const TObjectCaseInsensitiveComparer& TObjectCaseInsensitiveComparer::Instance() {
  // A function-local static gives one shared instance.
  static const TObjectCaseInsensitiveComparer instance;
  return instance;
}

// Values of different kinds are ordered by kind first; strings compare case-folded and false sorts
// before true.
int32_t TObjectCaseInsensitiveComparer::Compare(const TCellValue& a, const TCellValue& b) const {
  if (a.Kind != b.Kind) return static_cast<int32_t>(a.Kind) < static_cast<int32_t>(b.Kind) ? -1 : 1;
  switch (a.Kind) {
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: {
      const double x = a.GetAsNumber(), y = b.GetAsNumber();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case TCellValueKind::StringValue: {
      const UString x = Upper(a.GetAsString()), y = Upper(b.GetAsString());
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case TCellValueKind::Boolean: return static_cast<int32_t>(a.GetAsBoolean()) - static_cast<int32_t>(b.GetAsBoolean());
    case TCellValueKind::Error: return a.GetAsError() - b.GetAsError();
    default: return 0;
  }
}

bool TObjectCaseInsensitiveComparer::Equals(const TCellValue& a, const TCellValue& b) const {
  if (a.Kind != b.Kind) return false;
  switch (a.Kind) {
    case TCellValueKind::Empty: return true;
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: return a.GetAsNumber() == b.GetAsNumber();
    case TCellValueKind::StringValue: return Upper(a.GetAsString()) == Upper(b.GetAsString());
    case TCellValueKind::Boolean: return a.GetAsBoolean() == b.GetAsBoolean();
    case TCellValueKind::Error: return a.GetAsError() == b.GetAsError();
    case TCellValueKind::Formula: {
      const TFormula x = a.GetAsFormula(), y = b.GetAsFormula();
      // Formula text is compared exactly, with case kept, together with the result.
      return x.Text == y.Text && x.Result == y.Result;
    }
  }
  return false;
}

int32_t TObjectCaseInsensitiveComparer::GetHashCode(const TCellValue& v) const {
  // Strings are hashed case-folded so that values Equals treats as equal share a hash, as the map
  // in CollectRangeValues needs.
  if (v.IsString()) return TCellValue::FromString(Upper(v.GetAsString())).GetHashCode();
  return v.GetHashCode();
}

}  // namespace dzv
