/*
 * Stores a worksheet's cells as one record list per row and keeps those lists in step with the
 * sheet's ROW records. TBaseRowColList holds the per-row lists and moves or copies them when rows
 * and columns change. TCellList adds value, format and formula access on top, plus the views used
 * by the formula codec and the autofit code. SetValueX2 and AssignFormulaX pick a record type and
 * pass it to PutRecord, which removes the old cell, trims empty trailing rows, widens the ROW
 * bounds and inserts the new record. TCells applies every row change to both lists, and
 * WriteBlocks does both sizing and saving: with a null stream it only counts bytes.
 */
#include "legacyxls/XlsCellList.h"

#include <algorithm>
#include <cstring>

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsColInfo.h"
#include "legacyxls/XlsFormulaParser.h"
#include "legacyxls/XlsFormulaRecords.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsTokenFixups.h"
#include "legacyxls/XlsValueRecords.h"
#include "legacyxls/DzvMessages.h"

namespace legacyxls {

namespace xlscelllist {

// Raises for a row outside 0..kMaxRow or a column outside 0..kMaxCol; the public accessors call it
// before any lookup or change.
void CheckCell(int32_t Row, int32_t Col) {
  if (Row < 0 || Row > kMaxRow) RaiseXls(msg::ErrInvalidRow, {Row});
  if (Col < 0 || Col > kMaxCol) RaiseXls(msg::ErrInvalidColumn, {Col});
}

// Rows per block in WriteBlocks: each block writes its ROW records, then its cells.
// kRowReserveLimit caps the reservation AddCell makes.
constexpr int32_t kRowBlock = 32;
constexpr int32_t kRowReserveLimit = 32;

// A ROW record's first and last column set from its cells; false (nothing
// set) for a row without cells.
bool SetRowColumns(TRowRecord& r, const TCellRecordList* cells) {
  // Leaves the record untouched when there are no cells; the caller decides what an empty row
  // becomes.
  if (!cells || cells->Count() == 0) return false;
  // lo starts at the largest value so that the first cell sets it.
  uint16_t lo = 0xFFFF, hi = 0;
  for (int32_t i = 0; i < cells->Count(); ++i) {
    lo = std::min(lo, cells->Items(i)->Column());
    hi = std::max(hi, cells->Items(i)->Column());
  }
  r.SetMinCol(lo);
  // MaxCol is one past the last column: cells in columns 2 and 5 give MinCol 2 and MaxCol 6.
  r.SetMaxCol(static_cast<uint16_t>(hi + 1));
  return true;
}
// Record id written at the head of the cell block by WriteBlocks.
constexpr uint16_t kDimensionsId = 0x0200;

}  // namespace xlscelllist

using namespace xlscelllist;

// ---- TBaseRowColList

template <class TList>
TList& TBaseRowColList<TList>::RowList(int32_t Row) {
  while (Count() <= Row) FRows.push_back(nullptr);
  // The loop above pads FRows with null slots: asking for row 3 on an empty list makes slots 0 to
  // 3, and only slot 3 gets a list.
  auto& slot = FRows[static_cast<size_t>(Row)];
  if (!slot) slot = std::make_unique<TList>();
  return *slot;
}

template <class TList>
void TBaseRowColList<TList>::AddRecord(std::unique_ptr<TCellRecord> aRecord, int32_t aRow) {
  // The index Find reports is used as the insertion point and its result is ignored, so no
  // existing record in that column is removed here.
  TList& row = RowList(aRow);
  int32_t index;
  row.Find(aRecord->Column(), index);
  row.Insert(index, std::move(aRecord));
}

template <class TList>
void TBaseRowColList<TList>::CopyFrom(const TBaseRowColList& aList) {
  // Source rows without a list are skipped; rows of this list are created on demand.
  for (int32_t r = 0; r < aList.Count(); ++r) {
    if (!aList.Items(r)) continue;
    TList& row = RowList(r);
    row.CopyFrom(aList.Items(r));
  }
}

template <class TList>
void TBaseRowColList<TList>::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const {
  // Starts at row 0 at the earliest and stops at Bottom or the last slot, whichever comes first;
  // empty slots write nothing.
  for (int32_t r = std::max(CellRange.Top, 0); r <= CellRange.Bottom && r < Count(); ++r)
    if (const TList* row = Items(r)) row->SaveRangeToStream(DataStream, CellRange);
}

template <class TList>
int64_t TBaseRowColList<TList>::TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc) const {
  // Same row bounds as SaveRangeToStream, so the size counts exactly the rows that method writes.
  int64_t total = 0;
  for (int32_t r = std::max(CellRange.Top, 0); r <= CellRange.Bottom && r < Count(); ++r)
    if (const TList* row = Items(r)) total += row->TotalRangeSize(CellRange, NeedsRecalc);
  return total;
}

template <class TList>
void TBaseRowColList<TList>::DeleteRows(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo) {
  // The end is clamped to Count: deleting 3 rows at 5 from 6 slots removes only slot 5. The
  // remaining records are then shifted up by aCount rows, with column position INT32_MAX and count
  // 0 so that no column moves.
  const int32_t end = std::min(aRow + aCount, Count());
  if (aRow < end) FRows.erase(FRows.begin() + aRow, FRows.begin() + end);
  ArrangeInsertRowsAndCols(aRow, -aCount, INT32_MAX, 0, SheetInfo);
}

template <class TList>
void TBaseRowColList<TList>::DeleteCols(int32_t aCol, int32_t aCount, const TSheetInfo& SheetInfo) {
  // Removes the cells in columns aCol to aCol+aCount-1, walking each row backwards so that Delete
  // does not shift indexes not yet visited.
  for (auto& row : FRows) {
    if (!row) continue;
    for (int32_t i = row->Count() - 1; i >= 0; --i)
      if (const auto* c = row->Items(i); c && c->Column() >= aCol && c->Column() < aCol + aCount) row->Delete(i);
  }
  ArrangeInsertRowsAndCols(INT32_MAX, 0, aCol, -aCount, SheetInfo);
}

template <class TList>
void TBaseRowColList<TList>::ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos,
                                                      int32_t InsColCount, const TSheetInfo& SheetInfo) {
  // Passes the shift to every row list that exists; null slots are skipped.
  for (auto& row : FRows)
    if (row) row->ArrangeInsertRowsAndCols(InsRowPos, InsRowCount, InsColPos, InsColCount, SheetInfo);
}

template <class TList>
void TBaseRowColList<TList>::InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                               const TSheetInfo& SheetInfo, bool OnlyFormulas) {
  // n is the height of the source block, which is copied aCount times.
  const int32_t n = LastRow - FirstRow + 1;
  // Moves the cells at and below DestRow down: the records, then their slots.
  ArrangeInsertRowsAndCols(DestRow, n * aCount, INT32_MAX, 0, SheetInfo);
  // When DestRow lies past the last slot no room is inserted; the copy loop pads the list itself.
  if (DestRow < Count()) {
    std::vector<std::unique_ptr<TList>> room(static_cast<size_t>(n * aCount));
    FRows.insert(FRows.begin() + DestRow, std::make_move_iterator(room.begin()), std::make_move_iterator(room.end()));
  }
  int32_t dest = DestRow;
  for (int32_t k = 0; k < aCount; ++k) {
    for (int32_t r = FirstRow; r <= LastRow; ++r, ++dest) {
      // A source at or below DestRow has just been pushed down by n*aCount: copying rows 10 to 11
      // twice to row 5 reads rows 14 and 15.
      const int32_t src = FirstRow >= DestRow ? r + n * aCount : r;
      const TList* source = Items(src);
      if (!source) continue;
      auto copy = std::make_unique<TList>();
      for (int32_t i = 0; i < source->Count(); ++i) {
        const auto* c = source->Items(i);
        // With OnlyFormulas, non-formula cells are left out, but the destination slot still
        // receives the (possibly empty) list.
        if (!c || (OnlyFormulas && !dynamic_cast<const TFormulaRecord*>(c))) continue;
        std::unique_ptr<TBaseRecord> b = c->DoCopyTo();
        // The copy of a cell record is taken to be a cell record and is cast back to one.
        std::unique_ptr<TCellRecord> cell(static_cast<TCellRecord*>(b.release()));
        // Moves the copy from its source row to dest; columns are unchanged.
        cell->ArrangeCopyRowsAndCols(dest - c->Row(), 0);
        copy->Add(std::move(cell));
      }
      while (Count() <= dest) FRows.push_back(nullptr);
      // Overwrites the slot at dest, which is one of the null slots inserted above or a padded
      // one.
      FRows[static_cast<size_t>(dest)] = std::move(copy);
    }
  }
}

template <class TList>
void TBaseRowColList<TList>::InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                                               const TSheetInfo& SheetInfo, bool OnlyFormulas) {
  const int32_t n = LastCol - FirstCol + 1;
  ArrangeInsertRowsAndCols(INT32_MAX, 0, DestCol, n * aCount, SheetInfo);
  // A source at or right of DestCol has moved right by n*aCount, so its cells are looked up at the
  // shifted column.
  const int32_t shift = FirstCol >= DestCol ? n * aCount : 0;
  for (auto& row : FRows) {
    if (!row) continue;
    int32_t dest = DestCol;
    for (int32_t k = 0; k < aCount; ++k)
      for (int32_t c = FirstCol; c <= LastCol; ++c, ++dest) {
        int32_t index;
        // Columns with no cell in this row are skipped.
        if (!row->Find(c + shift, index)) continue;
        const auto* cell = row->Items(index);
        if (OnlyFormulas && !dynamic_cast<const TFormulaRecord*>(cell)) continue;
        std::unique_ptr<TBaseRecord> b = cell->DoCopyTo();
        std::unique_ptr<TCellRecord> copy(static_cast<TCellRecord*>(b.release()));
        // The copy is moved to its destination column and then inserted at that column's sorted
        // place in the same row.
        copy->ArrangeCopyRowsAndCols(0, dest - copy->Column());
        int32_t at;
        row->Find(copy->Column(), at);
        row->Insert(at, std::move(copy));
      }
  }
}

// Explicit instantiation, so the template members defined in this file exist for TCellRecordList.
template class TBaseRowColList<TCellRecordList>;

// ---- TCellList

TCellList::TCellList(TCellListGlobals* aGlobals, TColInfoList* aColInfoList, TRowRecordList* aRowRecordList)
    : FGlobals(aGlobals), FColInfoList(aColInfoList), FRowRecordList(aRowRecordList) {}

// Null when the row has no list or no cell at Col; *Index is written only on a hit.
TCellRecord* TCellList::Find(int32_t Row, int32_t Col, int32_t* Index) const {
  TCellRecordList* row = Items(Row);
  if (!row) return nullptr;
  int32_t index;
  if (!row->Find(Col, index)) return nullptr;
  if (Index) *Index = index;
  return row->Items(index);
}

// Order of precedence: a formatted ROW record's XF, then the column info's XF, then 15.
int32_t TCellList::DefaultFormat(int32_t Row, int32_t Col) const {
  if (FRowRecordList && FRowRecordList->HasRow(Row) && FRowRecordList->Items(Row)->IsFormatted())
    return FRowRecordList->Items(Row)->XF();
  if (FColInfoList) {
    int32_t index;
    if (FColInfoList->Find(Col, index)) return FColInfoList->GetItems(index).XF;
  }
  return 15;
}

// RTFRuns is cleared first, so a missing cell or a plain value never returns stale runs; a missing
// cell gives a default value.
TXlsCellValue TCellList::GetValueX2(int32_t Row, int32_t Col, TRTFRunList& RTFRuns) const {
  CheckCell(Row, Col);
  RTFRuns.clear();
  TXlsCellValue v;
  const TCellRecord* c = Find(Row, Col);
  if (!c) return v;
  v.XF = c->XF();
  v.IsFormula = dynamic_cast<const TFormulaRecord*>(c) != nullptr;
  // Shared-string labels and RSTRING records return their text together with its rich-text runs;
  // every other record returns GetValue.
  if (const auto* l = dynamic_cast<const TLabelSSTRecord*>(c)) {
    TRichString r = l->AsRichString();
    v.Value = r.Value;
    RTFRuns = r.RTFRuns;
  } else if (const auto* s = dynamic_cast<const TRStringRecord*>(c)) {
    TRichString r = s->GetAsRichString();
    v.Value = r.Value;
    RTFRuns = r.RTFRuns;
  } else {
    v.Value = c->GetValue();
  }
  return v;
}

TXlsCellValue TCellList::GetValue(int32_t Row, int32_t Col) const {
  TRTFRunList runs;
  return GetValueX2(Row, Col, runs);
}

// Recomputes a row's bounds after a cell is removed. With no cells left, a modified ROW record is
// kept with bounds 0 and 0, while an unmodified one is dropped by nulling its slot.
void TCellList::FixRowBounds(int32_t Row) {
  if (!FRowRecordList || !FRowRecordList->HasRow(Row)) return;
  TRowRecord* r = FRowRecordList->Items(Row);
  if (SetRowColumns(*r, Items(Row))) return;
  if (r->IsModified()) {
    r->SetMinCol(0);
    r->SetMaxCol(0);
  } else {
    FRowRecordList->SetItem(Row, nullptr);
  }
}

void TCellList::PutRecord(int32_t Row, int32_t Col, std::unique_ptr<TCellRecord> NewRecord,
                          const TRTFRunList* RTFRuns, const TXlsVariant* Value) {
  int32_t index = 0;
  const bool existed = Find(Row, Col, &index) != nullptr;
  // The old cell goes first, so the new record never sits beside it in the same column.
  if (existed) Items(Row)->Delete(index);
  // Bounds are recomputed only for a removal; for an addition they are widened below.
  if (existed && !NewRecord) FixRowBounds(Row);
  // Trailing rows that hold nothing go.
  for (int32_t i = FRowRecordList->Count() - 1; i >= 0 && (i > Row || (!NewRecord && i == Row)); --i) {
    if (FRowRecordList->HasRow(i) && FRowRecordList->Items(i)->IsModified()) break;
    if (const TCellRecordList* cells = Items(i); cells && cells->Count() > 0) break;
    FRowRecordList->Delete(i);
    if (i < Count()) FRows.erase(FRows.begin() + i);
  }
  if (!NewRecord) return;
  // Relies on the AddRow that SetValueX2 and AssignFormulaX make first; when a record is added,
  // the trim loop never reaches Row.
  TRowRecord* r = FRowRecordList->Items(Row);
  const TCellRecordList* cells = Items(Row);
  // A row's first cell sets the bounds exactly; later ones widen them, so bounds 3 and 6 with Col
  // 8 become 3 and 9.
  if (!cells || cells->Count() == 0) {
    r->SetMinCol(static_cast<uint16_t>(Col));
    r->SetMaxCol(static_cast<uint16_t>(Col + 1));
  } else {
    r->SetMinCol(static_cast<uint16_t>(std::min<int32_t>(r->MinCol(), Col)));
    r->SetMaxCol(static_cast<uint16_t>(std::max<int32_t>(r->MaxCol(), Col + 1)));
  }
  // Rich runs apply only to a shared-string label given non-empty runs and a string value. A null
  // Value, as passed for blanks, sets nothing.
  auto* label = dynamic_cast<TLabelSSTRecord*>(NewRecord.get());
  if (label && RTFRuns && !RTFRuns->empty() && Value && std::holds_alternative<plat::UString>(*Value))
    label->SetAsRichString({std::get<plat::UString>(*Value), *RTFRuns});
  else if (Value)
    NewRecord->SetValue(*Value);
  AddRecord(std::move(NewRecord), Row);
}

void TCellList::SetValueX2(int32_t Row, int32_t Col, const TXlsCellValue& Value, const TRTFRunList& RTFRuns,
                           bool Options1904) {
  CheckCell(Row, Col);
  // The ROW record must exist before DefaultFormat reads it and before PutRecord widens it.
  FRowRecordList->AddRow(Row);
  const int32_t def = DefaultFormat(Row, Col);
  const TCellRecord* old = Find(Row, Col);
  // An explicit XF (0 or more) wins, then the old cell's, then the default: XF -1 over a cell with
  // XF 20 keeps 20.
  const int32_t XF = Value.XF >= 0 ? Value.XF : old ? old->XF() : def;

  std::unique_ptr<TCellRecord> rec;
  TXlsVariant v = Value.Value;
  // v is replaced by the double so that the record's SetValue receives a number; IsRK decides
  // between an RK and a NUMBER record.
  auto asNumber = [&](double d) {
    v = d;
    if (IsRK(d))
      rec = TRKRecord::CreateFromData(Row, Col, XF);
    else
      rec = TNumberRecord::CreateFromData(Row, Col, XF);
  };
  if (const auto* i = std::get_if<int64_t>(&v)) {
    asNumber(static_cast<double>(*i));
  } else if (const auto* d = std::get_if<double>(&v)) {
    asNumber(*d);
  } else if (const auto* t = std::get_if<TXlsDate>(&v)) {
    // With Options1904 the serial is lowered by 1462 before it is stored, so 45000 becomes 43538.
    asNumber(Options1904 ? t->Serial - 1462 : t->Serial);
  } else if (std::holds_alternative<bool>(v)) {
    rec = TBoolErrRecord::CreateFromData(Row, Col, XF);
  } else if (std::holds_alternative<TXlsError>(v)) {
    // An error value is kept as the error, not dropped.
    rec = TBoolErrRecord::CreateFromData(Row, Col, XF);
  } else if (const auto* s = std::get_if<plat::UString>(&v); s && !s->empty()) {
    rec = TLabelSSTRecord::CreateFromData(Row, Col, XF, &FGlobals->SST());
  } else if (XF != def) {
    rec = TBlankRecord::CreateFromData(Row, Col, XF);
  }
  const bool blank = rec && dynamic_cast<TBlankRecord*>(rec.get());
  PutRecord(Row, Col, std::move(rec), &RTFRuns, blank ? nullptr : &v);
}

// An existing cell only has its XF replaced, truncated to 16 bits. Otherwise an empty value with
// that XF is written, which stores nothing when XF equals the default.
void TCellList::SetFormat(int32_t Row, int32_t Col, int32_t XF) {
  CheckCell(Row, Col);
  if (TCellRecord* c = Find(Row, Col)) {
    c->SetXF(static_cast<uint16_t>(XF));
    return;
  }
  TXlsCellValue v;
  v.XF = XF;
  SetValueX2(Row, Col, v, {}, false);
}

void TCellList::AssignFormulaX(int32_t Row, int32_t Col, plat::UStringView Formula, const TXlsVariant& Value,
                               bool Options1904) {
  CheckCell(Row, Col);
  FRowRecordList->AddRow(Row);
  const TCellRecord* old = Find(Row, Col);
  // A formula keeps the old cell's format, since there is no XF argument.
  const int32_t XF = old ? old->XF() : DefaultFormat(Row, Col);
  // An empty text goes through PutRecord with no record, which removes the cell and trims trailing
  // rows.
  if (Formula.empty()) return PutRecord(Row, Col, nullptr, nullptr, nullptr);
  // Parsing runs before the cell list is touched (only the ROW record has been added by this
  // point).
  TParseString parser(Formula, this, 0);
  parser.Parse();
  // The record is 20 bytes plus the parser's output, which CopyToPtr writes starting at offset 20.
  auto rec = TFormulaRecord::CreateFromData(TFormulaRecord::kId, static_cast<uint16_t>(20 + parser.TotalSize()), Row,
                                            Col, XF, Value, Options1904);
  parser.CopyToPtr(rec->Data, 20);
  PutRecord(Row, Col, std::move(rec), nullptr, nullptr);
}

plat::UString TCellList::GetFormula(int32_t Row, int32_t Col) const {
  CheckCell(Row, Col);
  const auto* f = dynamic_cast<const TFormulaRecord*>(Find(Row, Col));
  if (!f) return {};
  // Decoding starts at offset 22 of the record data; a missing cell or a non-formula cell gives an
  // empty text.
  return RPNToString(f->Data, 22, this);
}

const TFormulaRecord& TCellList::FormulaAt(int32_t Row, int32_t Col) const {
  // A row without a list raises an invalid-row error; a missing or non-formula cell raises the
  // shared-formula error.
  if (Row < 0 || !Items(Row)) RaiseXls(msg::ErrInvalidRow, {Row});
  const auto* f = dynamic_cast<const TFormulaRecord*>(Find(Row, Col));
  if (!f) RaiseXls(msg::ErrShrFmlaNotFound);
  return *f;
}

std::span<const uint8_t> TCellList::ArrayFormula(int32_t Row, int32_t Col) const {
  const TFormulaRecord& f = FormulaAt(Row, Col);
  // Raises a bad-formula error carrying the row, the column and 1 when no array record is
  // attached.
  if (!f.ArrayRecord()) RaiseXls(msg::ErrBadFormula, {Row, Col, 1});
  return f.ArrayRecord()->Data;
}

std::span<const uint8_t> TCellList::TableFormula(int32_t Row, int32_t Col) const {
  const TFormulaRecord& f = FormulaAt(Row, Col);
  if (!f.TableRecord()) RaiseXls(msg::ErrBadFormula, {Row, Col, 1});
  return f.TableRecord()->Data;
}

void TCellList::FixFormulas(const TShrFmlaRecordList& ShrFmlas) {
  // Without shared formulas there is nothing to expand: no pass over the cells.
  if (ShrFmlas.Count() == 0) return;
  for (auto& row : FRows) {
    if (!row) continue;
    for (int32_t i = 0; i < row->Count(); ++i) {
      auto* f = dynamic_cast<TFormulaRecord*>(row->Items(i));
      uint32_t key;
      // Only formulas for which IsExp returns true and yields a key are expanded; keys with no
      // shared formula are left as they are.
      if (!f || !f->IsExp(key)) continue;
      if (const TShrFmlaRecord* s = ShrFmlas.Find(key)) {
        const int64_t before = f->TotalSize();
        f->MixShared(s->Data);
        // MixShared changes the record's size, and the difference is passed to the row's
        // AdaptSize.
        row->AdaptSize(f->TotalSize() - before);
      }
    }
  }
}

void TCellList::ArrangeInsertSheet(const TSheetInfo& SheetInfo) {
  for (auto& row : FRows) {
    if (!row) continue;
    for (int32_t i = 0; i < row->Count(); ++i)
      if (auto* f = dynamic_cast<TFormulaRecord*>(row->Items(i))) {
        try {
          // Fixes the token bytes from offset 22 to 22 plus TokenLength. A token error is raised
          // again as a bad formula, with a 1-based row and column and the token.
          FixTokensSheetCopy(f->Data, 22, 22 + f->TokenLength(), SheetInfo);
        } catch (const ETokenException& e) {
          RaiseXls(msg::ErrBadFormula, {f->Row() + 1, f->Column() + 1, static_cast<int32_t>(e.Token)});
        }
      }
  }
}

void TCellList::ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos,
                                         int32_t InsColCount, const TSheetInfo& SheetInfo) {
  TBaseRowColList::ArrangeInsertRowsAndCols(InsRowPos, InsRowCount, InsColPos, InsColCount, SheetInfo);
  // Column info moves only for insertions (InsColCount above 0), and only when the sheet being
  // changed is the formula's own.
  if (InsColCount > 0 && FColInfoList && SheetInfo.FormulaSheet == SheetInfo.InsSheet)
    FColInfoList->ArrangeInsertCols(InsColPos, InsColCount, SheetInfo);
}

void TCellList::InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                                  const TSheetInfo& SheetInfo, bool OnlyFormulas) {
  TBaseRowColList::InsertAndCopyCols(FirstCol, LastCol, DestCol, aCount, SheetInfo, OnlyFormulas);
  if (aCount > 0 && FColInfoList) {
    // Uses the same source shift as the cell copy, so the column info is read from where the
    // source columns now lie.
    const int32_t shift = FirstCol < DestCol ? 0 : (LastCol - FirstCol + 1) * aCount;
    FColInfoList->CopyCols(FirstCol + shift, LastCol + shift, DestCol, aCount, SheetInfo);
  }
}

plat::UString TCellList::GetSheetName(int32_t ExternSheet) const {
  // The extern sheet index is truncated to 16 bits.
  return FGlobals->References().GetSheetName(static_cast<uint16_t>(ExternSheet), *FGlobals);
}

plat::UString TCellList::GetName(int32_t ExternSheet, int32_t NameId) const {
  plat::UString name = FGlobals->References().GetName(ExternSheet, NameId, *FGlobals);
  // A name local to another sheet reads with that sheet: on this sheet the
  // bare name means this sheet's own name or the workbook's. (A PtgNameX
  // of this book through an entry of no sheet has no prefix of its own.)
  const bool ownName = ExternSheet < 0 || (FGlobals->References().IsOwnBook(ExternSheet) &&
                                           FGlobals->References().GetSheetName(static_cast<uint16_t>(ExternSheet),
                                                                               *FGlobals).empty());
  if (ownName) {
    const int32_t scope = FGlobals->NameSheet(NameId);
    // A name local to another sheet gets that sheet's prefix. With the default NameSheet of -1 no
    // prefix is ever added.
    if (scope >= 0 && scope != FGlobals->SheetOfCells(this))
      name = SheetPrefix(FGlobals->GetSheetName(scope)) + name;
  }
  return name;
}

bool TCellList::FindSheet(plat::UStringView SheetName, int32_t& SheetIndex) const {
  // Compares upper-cased names and takes the first match; SheetIndex is -1 on a miss.
  const plat::UString upper = WideUpperCaseStr(SheetName);
  for (int32_t i = 0; i < FGlobals->SheetCount(); ++i)
    if (WideUpperCaseStr(FGlobals->GetSheetName(i)) == upper) {
      SheetIndex = i;
      return true;
    }
  SheetIndex = -1;
  return false;
}

int32_t TCellList::AddExternSheet(int32_t FirstSheet, int32_t LastSheet) {
  return FGlobals->References().AddSheet(FGlobals->SheetCount(), FirstSheet, LastSheet);
}

// The autofit loops iterate over the ROW slots, not over the cell slots.
int32_t TCellList::RowSlots() const { return FRowRecordList->Count(); }

TRowRecord* TCellList::RowRecord(int32_t Row) {
  return FRowRecordList->HasRow(Row) ? FRowRecordList->Items(Row) : nullptr;
}

namespace xlscelllist {
TAutofitCell AutofitCell(const TCellRecord& c) {
  TAutofitCell a;
  a.Column = c.Column();
  a.Value = c.GetValue();
  a.XF = c.XF();
  a.IsSharedStringLabel = dynamic_cast<const TLabelSSTRecord*>(&c) != nullptr;
  return a;
}
}  // namespace xlscelllist

std::vector<TAutofitCell> TCellList::RowCells(int32_t Row) {
  std::vector<TAutofitCell> out;
  if (TCellRecordList* row = Items(Row)) {
    // Sorts an unsorted row before reading it, so the cells come out in list order; this is why
    // the method is not const.
    if (!row->Sorted) row->Sort();
    for (int32_t i = 0; i < row->Count(); ++i)
      if (const TCellRecord* c = row->Items(i)) out.push_back(AutofitCell(*c));
  }
  return out;
}

bool TCellList::GetCell(int32_t Row, int32_t Col, TAutofitCell& Cell) {
  const TCellRecord* c = Find(Row, Col);
  if (!c) return false;
  Cell = AutofitCell(*c);
  return true;
}

int32_t TCellList::ColumnXF(int32_t Col) {
  int32_t index;
  if (FColInfoList && FColInfoList->Find(Col, index)) return FColInfoList->GetItems(index).XF;
  // -1 means that no column info covers Col.
  return -1;
}

// ---- TCells

TCells::TCells(TCellListGlobals* aGlobals, TColInfoList* aColInfoList)
    : FCellList(aGlobals, aColInfoList, &FRowList) {}

void TCells::Clear() {
  FRowList.Clear();
  FCellList.Clear();
}

void TCells::CopyFrom(const TCells& aList) {
  FRowList.CopyFrom(&aList.FRowList);
  FCellList.CopyFrom(aList.FCellList);
}

void TCells::AddCell(std::unique_ptr<TCellRecord> aRecord, int32_t aRow) {
  // A row's first cell makes room for the cells its ROW record announces
  // (a few dozen at most: the record comes from the file).
  if (const TCellRecordList* cells = FCellList.Items(aRow); (!cells || cells->Count() == 0) && FRowList.HasRow(aRow)) {
    const TRowRecord* r = FRowList.Items(aRow);
    if (r->Data.size() >= 6 && r->MaxCol() > r->MinCol() + 1)
      FCellList.RowList(aRow).Reserve(std::min(r->MaxCol() - r->MinCol(), kRowReserveLimit));
  }
  FCellList.AddRecord(std::move(aRecord), aRow);
}

void TCells::AddMultipleCells(TMultipleValueRecord& aRecord) {
  // Each extracted cell goes to its own row, so AddCell's reservation rule applies to each of
  // them.
  while (!aRecord.Eof()) {
    std::unique_ptr<TCellRecord> c = aRecord.ExtractOneRecord();
    const int32_t row = c->Row();
    AddCell(std::move(c), row);
  }
}

void TCells::AddRow(std::unique_ptr<TRowRecord> aRecord) { FRowList.AddRecord(std::move(aRecord)); }

void TCells::FixRowColumns() {
  for (int32_t r = 0; r < FRowList.Count(); ++r) {
    if (!FRowList.HasRow(r)) continue;
    TRowRecord* row = FRowList.Items(r);
    // Unlike FixRowBounds, a row with no cells keeps its ROW record, with bounds 0 and 0.
    if (!SetRowColumns(*row, FCellList.Items(r))) {
      row->SetMinCol(0);
      row->SetMaxCol(0);
    }
  }
}

void TCells::DeleteRows(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo) {
  // Deleting rows changes both lists in the same way, so ROW slots and cell slots stay aligned.
  FRowList.DeleteRows(aRow, aCount, SheetInfo);
  FCellList.DeleteRows(aRow, aCount, SheetInfo);
}

void TCells::DeleteCols(int32_t aCol, int32_t aCount, const TSheetInfo& SheetInfo) {
  // Deleting columns touches only the cells; the ROW bounds are then rebuilt from what remains.
  FCellList.DeleteCols(aCol, aCount, SheetInfo);
  FixRowColumns();
}

void TCells::InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                               const TSheetInfo& SheetInfo, bool OnlyFormulas) {
  // ROW records are copied as well; OnlyFormulas applies only to the cells.
  FRowList.InsertAndCopyRows(FirstRow, LastRow, DestRow, aCount, SheetInfo);
  FCellList.InsertAndCopyRows(FirstRow, LastRow, DestRow, aCount, SheetInfo, OnlyFormulas);
}

void TCells::InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                               const TSheetInfo& SheetInfo, bool OnlyFormulas) {
  FCellList.InsertAndCopyCols(FirstCol, LastCol, DestCol, aCount, SheetInfo, OnlyFormulas);
  FixRowColumns();
}

void TCells::ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos,
                                      int32_t InsColCount, const TSheetInfo& SheetInfo) {
  FRowList.ArrangeInsertRowsAndCols(InsRowPos, InsRowCount, InsColPos, InsColCount, SheetInfo);
  FCellList.ArrangeInsertRowsAndCols(InsRowPos, InsRowCount, InsColPos, InsColCount, SheetInfo);
}

TXlsCellRange TCells::UsedRange() const {
  TXlsCellRange r;
  // Top is the first slot with a ROW record, or Count when there is none. Bottom is always the
  // last slot, Left is always 0, and Right is the widest MaxCol minus 1. With no slots, Top is 0
  // and Bottom is -1, so no block is written.
  r.Top = FRowList.Count();
  for (int32_t i = 0; i < FRowList.Count(); ++i)
    if (FRowList.HasRow(i)) {
      r.Top = i;
      break;
    }
  r.Bottom = FRowList.Count() - 1;
  r.Left = 0;
  int32_t maxCol = 0;
  for (int32_t i = 0; i < FRowList.Count(); ++i)
    if (FRowList.HasRow(i)) maxCol = std::max<int32_t>(maxCol, FRowList.Items(i)->MaxCol());
  r.Right = maxCol > 0 ? maxCol - 1 : 0;
  return r;
}

void TCells::WriteBlocks(TOle2File* DataStream, const TXlsCellRange& Range, bool NeedsRecalc, int64_t& Size) const {
  // 18 bytes are the 4-byte header plus the 14 data bytes written below.
  Size += 18;
  if (DataStream) {
    DataStream->WriteHeader(kDimensionsId, 14);
    DataStream->Write32(static_cast<uint32_t>(Range.Top));
    // The last row and the last column are written one past their index.
    DataStream->Write32(static_cast<uint32_t>(Range.Bottom + 1));
    DataStream->Write16(static_cast<uint16_t>(Range.Left));
    DataStream->Write16(static_cast<uint16_t>(Range.Right + 1));
    DataStream->Write16(0);
  }
  // Blocks cover rows 0 to 31, 32 to 63, and so on; the last block ends at Bottom.
  for (int32_t first = Range.Top; first <= Range.Bottom; first += kRowBlock) {
    const int32_t last = std::min(first + kRowBlock - 1, Range.Bottom);
    for (int32_t r = first; r <= last; ++r)
      if (FRowList.HasRow(r)) {
        Size += FRowList.Items(r)->TotalSize();
        if (DataStream) FRowList.Items(r)->SaveRangeToStream(*DataStream, Range.Left, Range.Right);
      }
    const TXlsCellRange block{Range.Left, first, Range.Right, last};
    // Each block's cells are limited to the block's rows and to Range's columns.
    Size += FCellList.TotalRangeSize(block, NeedsRecalc);
    if (DataStream) FCellList.SaveRangeToStream(*DataStream, block);
  }
}

// Saving and sizing share WriteBlocks, so the counted size always matches the bytes written.
void TCells::SaveToStream(TOle2File& DataStream) const {
  int64_t size = 0;
  WriteBlocks(&DataStream, UsedRange(), false, size);
}

void TCells::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const {
  int64_t size = 0;
  WriteBlocks(&DataStream, CellRange, false, size);
}

int64_t TCells::FixTotalSize(bool NeedsRecalc) const {
  int64_t size = 0;
  // This is the only caller that passes NeedsRecalc on to the cell sizes.
  WriteBlocks(nullptr, UsedRange(), NeedsRecalc, size);
  return size;
}

int64_t TCells::TotalRangeSize(const TXlsCellRange& CellRange) const {
  int64_t size = 0;
  WriteBlocks(nullptr, CellRange, false, size);
  return size;
}

void TCells::FixRows() {
  // Returns early when the ROW list has at least as many slots as the cell list; this also covers
  // an empty cell list, so AddRow(-1) never happens.
  if (FRowList.Count() >= FCellList.Count()) return;
  for (int32_t r = 0; r < FCellList.Count(); ++r)
    if (const TCellRecordList* cells = FCellList.Items(r); cells && cells->Count() > 0) FRowList.AddRow(r);
  // The last cell slot always gets a ROW record, even when its row has no cells.
  FRowList.AddRow(FCellList.Count() - 1);
  FixRowColumns();
}

}  // namespace legacyxls
