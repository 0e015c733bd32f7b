/*
 * Holds a workbook's globals and its list of sheet sections, and loads, saves and edits them
 * together. Loading reads BOF-started sections until the globals' sheet count is reached; a
 * worksheet's cells may be built only on its first access through TSheetList::Items. Saving first
 * fixes rows, string references, code names and sheet offsets, then writes the globals followed by
 * every sheet. Edits to sheets, rows and columns change the globals and the sheet list together. A
 * TSheetInfo maps reference indices to sheets, so formulas on every sheet follow each change.
 */
#include "legacyxls/XlsWorkbook.h"

#include <set>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsChart.h"

namespace legacyxls {

// ---- TSheetList

TSheet* TSheetList::Items(int32_t index) const {
  // Access by index builds a sheet's pending cells first, so callers never get a sheet whose cells
  // were deferred; CellsPending asks without building.
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  TSheet* sheet = FItems[static_cast<size_t>(index)].get();
  if (sheet && sheet->CellsPending()) sheet->BuildPendingCells();
  return sheet;
}

bool TSheetList::CellsPending(int32_t index) const {
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  const TSheet* sheet = FItems[static_cast<size_t>(index)].get();
  return sheet && sheet->CellsPending();
}

void TSheetList::SetItems(int32_t index, std::unique_ptr<TSheet> aRecord) {
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  FItems[static_cast<size_t>(index)] = std::move(aRecord);
}

int32_t TSheetList::Add(std::unique_ptr<TSheet> aRecord) {
  FItems.push_back(std::move(aRecord));
  return Count() - 1;
}

void TSheetList::Insert(int32_t Index, std::unique_ptr<TSheet> aRecord) {
  if (Index < 0 || Index > Count()) plat::RaiseListIndexError(Index);
  FItems.insert(FItems.begin() + Index, std::move(aRecord));
}

void TSheetList::Delete(int32_t Index, int32_t Count) {
  // Stops at the end of the list, so a Count reaching past it deletes fewer sheets; each sheet is
  // cleared before its pointer is dropped.
  for (int32_t i = 0; i < Count && Index < this->Count(); ++i) {
    if (TSheet* s = FItems[static_cast<size_t>(Index)].get()) s->Clear();
    FItems.erase(FItems.begin() + Index);
  }
}

void TSheetList::Clear() {
  // From the last: a sheet's drawing gives its ids back to the group.
  while (!FItems.empty()) FItems.pop_back();
}

void TSheetList::SaveToStream(TOle2File& DataStream) {
  // Goes through Items, so deferred cells are built before they are written.
  for (int32_t i = 0; i < Count(); ++i) Items(i)->SaveToStream(DataStream);
}

void TSheetList::InsertAndCopyRowsAndCols(int32_t SheetNo, int32_t FirstRow, int32_t LastRow, int32_t DestRow,
                                          int32_t aRowCount, int32_t FirstCol, int32_t LastCol, int32_t DestCol,
                                          int32_t aColCount, TSheetInfo& SheetInfo, bool OnlyFormulas) {
  // The changed sheet moves and copies its cells; every other sheet only moves its references into
  // it, with FormulaSheet set to that sheet in turn.
  Items(SheetNo)->InsertAndCopyRowsAndCols(FirstRow, LastRow, DestRow, aRowCount, FirstCol, LastCol, DestCol,
                                           aColCount, SheetInfo, OnlyFormulas);
  for (int32_t i = 0; i < Count(); ++i) {
    if (i == SheetNo) continue;
    SheetInfo.FormulaSheet = i;
    // Inserted rows are copies times block height: rows 3..4 copied twice insert 4 rows at
    // DestRow.
    Items(i)->ArrangeInsertRowsAndCols(DestRow, aRowCount * (LastRow - FirstRow + 1), DestCol,
                                       aColCount * (LastCol - FirstCol + 1), SheetInfo);
  }
}

void TSheetList::DeleteRowsAndCols(int32_t SheetNo, int32_t aRow, int32_t aRowCount, int32_t aCol,
                                   int32_t aColCount, TSheetInfo& SheetInfo) {
  Items(SheetNo)->DeleteRowsAndCols(aRow, aRowCount, aCol, aColCount, SheetInfo);
  for (int32_t i = 0; i < Count(); ++i) {
    if (i == SheetNo) continue;
    SheetInfo.FormulaSheet = i;
    // Negative counts make the other sheets delete the rows and columns from their references.
    Items(i)->ArrangeInsertRowsAndCols(aRow, -aRowCount, aCol, -aColCount, SheetInfo);
  }
}

// ---- TWorkbook

TWorkbook::TWorkbook() : FGlobals(std::make_unique<TWorkbookGlobals>()) {
  // Finds the worksheet that owns a cell list by address, or -1 when none does; the search goes
  // through Items, so deferred sheets are built.
  FGlobals->SetSheetOfCells([this](const TCellList* Cells) {
    for (int32_t i = 0; i < FSheets.Count(); ++i)
      if (const auto* ws = dynamic_cast<const TWorkSheet*>(FSheets.Items(i)); ws && &ws->Cells().CellList() == Cells)
        return i;
    return -1;
  });
}

TWorkbook::~TWorkbook() { FSheets.Clear(); }

void TWorkbook::LoadFromStream(TOle2File& DataStream, std::shared_ptr<const TCellSource> Source) {
  FSheets.Clear();
  FGlobals->Clear();
  TRecordHeader header;
  DataStream.ReadMem(&header, 4);
  // Each pass starts with the next header already read; a zero id ends the loop.
  while (!DataStream.NextEof(3) && header.Id != 0) {
    const uint16_t id = header.Id;
    const int64_t at = DataStream.GetPosition() - 4;
    const int32_t sheetsBefore = FSheets.Count();
    try {
      try {
        LoadSection(DataStream, header, Source);
      } catch (const plat::EListError& e) {
        // An index out of its list is a count or offset of the file's that
        // points past what it holds: say which record.
        RaiseXls(msg::ErrExcelRecordDamaged, {int64_t{id}, at, e.Message()});
      }
    } catch (plat::Exception& e) {
      // A refusal inside a sheet's section names the sheet.
      if (FSheets.Count() > sheetsBefore) e.AddPlace(SheetPlace(FSheets.Count() - 1));
      throw;
    }
    // Once every sheet the globals list is loaded, anything after it is not read.
    if (FGlobals->SheetCount() > 0 && FSheets.Count() >= FGlobals->SheetCount()) break;
  }
  // A stream cut short loads fewer sheets than its globals list; saving
  // could not write it back, so it is refused here, saying what is missing.
  if (!FGlobals->Loaded()) RaiseXls(msg::ErrExcelNoGlobals);
  if (FGlobals->SheetCount() == 0) RaiseXls(msg::ErrExcelNoSheets);
  if (FSheets.Count() != FGlobals->SheetCount())
    RaiseXls(msg::ErrExcelSheetsMissing, {int64_t{FSheets.Count()}, int64_t{FGlobals->SheetCount()}});
  FGlobals->SST().Sort();
  if (TEscherBStoreRecord* store = FGlobals->DrawingGroup()->RecordCache()->BStore) store->SortEntries();
}

plat::UString TWorkbook::SheetPlace(int32_t index) const {
  // A section past the sheet list, or one whose name is damaged too, has
  // no name to give: the refusal stays as it is.
  if (index >= FGlobals->SheetCount()) return {};
  // A damaged name raises while the place is built; it is swallowed so the first refusal is the
  // one reported.
  try {
    return plat::UString(msg::SheetBaseName) + u" \"" + FGlobals->GetSheetName(index) + u"\"";
  } catch (const plat::Exception&) {
    return {};
  }
}

void TWorkbook::LoadSection(TOle2File& DataStream, TRecordHeader& header,
                            const std::shared_ptr<const TCellSource>& Source) {
  const uint16_t id = header.Id;
  std::unique_ptr<TBaseRecord> r = LoadRecord(DataStream, header);
  if (id == TBOFRecord::kId) {
    // bof owns the record only when the cast succeeds, and r releases it after the check. A failed
    // cast leaves r to free the record, and a successful one leaves a single owner.
    std::unique_ptr<TBOFRecord> bof(dynamic_cast<TBOFRecord*>(r.get()));
    if (!bof) RaiseXls(msg::ErrExcelInvalid);
    r.release();
    const uint16_t type = bof->BOFType();
    // The globals come first and once: sheets read the shared strings
    // and the drawing group they hold.
    if (type == sheetid::GlobalsType) {
      if (FGlobals->Loaded()) RaiseXls(msg::ErrExcelInvalid);
      FGlobals->LoadFromStream(DataStream, header, std::move(bof), &FGlobals->SST());
    } else {
      // A sheet section before the globals is refused.
      if (!FGlobals->Loaded()) RaiseXls(msg::ErrExcelInvalid);
      std::unique_ptr<TSheet> section = CreateSheetSection(type, FGlobals.get());
      TSheet* sheet = section.get();
      FSheets.Add(std::move(section));
      // A worksheet's cells are built when the sheet is first used: a
      // workbook opened to list its sheets reads them without building.
      if (auto* work = dynamic_cast<TWorkSheet*>(sheet); work && Source)
        work->LoadCellsLater(DataStream, header, std::move(bof), FGlobals->SST(), Source);
      else
        sheet->LoadFromStream(DataStream, header, std::move(bof), &FGlobals->SST());
    }
  } else if (id != recid::Eof) {
    RaiseXls(msg::ErrExcelInvalid);
  }
}

void TWorkbook::FixCodeNames() {
  std::set<plat::UString> used;
  // Names are compared upper-cased, so code names that differ only in case clash.
  used.insert(WideUpperCaseStr(FGlobals->CodeName()));
  for (int32_t i = 0; i < FSheets.Count(); ++i)
    if (const plat::UString c = FSheets.Items(i)->CodeName(); !c.empty()) used.insert(WideUpperCaseStr(c));
  for (int32_t i = 0; i < FSheets.Count(); ++i) {
    TSheet* sheet = FSheets.Items(i);
    if (!sheet->CodeName().empty()) continue;
    const plat::UString name = FGlobals->GetSheetName(i);
    size_t rootEnd = name.size();
    while (rootEnd > 0 && name[rootEnd - 1] >= u'0' && name[rootEnd - 1] <= u'9') --rootEnd;
    const plat::UString root = name.substr(0, rootEnd);
    plat::UString number = name.substr(rootEnd);
    // A run of digits too long for a number counts from its largest value.
    int64_t n = 0;
    for (const char16_t c : number) n = std::min<int64_t>(n * 10 + (c - u'0'), int64_t{1} << 40);
    const plat::UString upperRoot = WideUpperCaseStr(root);
    while (used.count(upperRoot + number)) number = plat::IntToStr(++n);
    sheet->SetCodeName(root + number);
    used.insert(upperRoot + number);
  }
}

void TWorkbook::SaveToStream(TOle2File& DataStream, bool NeedsRecalc) {
  if (FGlobals->HasMacro()) FixCodeNames();
  for (int32_t i = 0; i < FSheets.Count(); ++i) FSheets.Items(i)->FixRows();

  FGlobals->SST().FixRefs();
  // Each sheet's offset is the globals' size plus the sizes of the sheets before it. The globals,
  // written first, carry these offsets, so every size is fixed before anything is written.
  int64_t offset = FGlobals->TotalSize();
  if (FGlobals->SheetCount() != FSheets.Count()) RaiseXls(msg::ErrExcelInvalid);
  for (int32_t i = 0; i < FSheets.Count(); ++i) {
    FGlobals->SheetSetOffset(i, offset);
    offset += FSheets.Items(i)->FixTotalSize(NeedsRecalc);
  }

  int32_t firstVisible = -1;
  // Walked from the end so firstVisible ends at the lowest visible index; a selected sheet that is
  // not visible is refused.
  for (int32_t i = FSheets.Count() - 1; i >= 0; --i) {
    if (FGlobals->GetSheetVisible(i) == TXlsSheetVisible::sv_Visible) firstVisible = i;
    else if (FSheets.Items(i)->Selected()) RaiseXls(msg::ErrHiddenSheetSelected);
  }
  if (firstVisible < 0) RaiseXls(msg::ErrNoVisibleSheet);
  FGlobals->SetFirstSheetVisible(firstVisible);

  FGlobals->SaveToStream(DataStream);
  FSheets.SaveToStream(DataStream);
}

void TWorkbook::SaveRangeToStream(TOle2File& DataStream, int32_t SheetIndex, const TXlsCellRange& CellRange,
                                  bool NeedsRecalc) {
  if (FGlobals->HasMacro()) FixCodeNames();
  for (int32_t i = 0; i < FSheets.Count(); ++i) FSheets.Items(i)->FixRows();
  FGlobals->SST().FixRefs();
  // Only one sheet is written, at the offset that follows the globals written for this range.
  const int64_t offset = FGlobals->TotalRangeSize(SheetIndex, CellRange);
  if (FGlobals->SheetCount() != FSheets.Count()) RaiseXls(msg::ErrExcelInvalid);
  TSheet* sheet = FSheets.Items(SheetIndex);
  sheet->FixTotalSize(NeedsRecalc);
  FGlobals->SheetSetOffset(SheetIndex, offset);
  FGlobals->SaveRangeToStream(DataStream, SheetIndex, CellRange);
  sheet->SaveRangeToStream(DataStream, CellRange);
}

TWorkSheet& TWorkbook::WorkSheets(int32_t index) const {
  auto* w = dynamic_cast<TWorkSheet*>(FSheets.Items(index));
  if (!w) throw plat::Exception(std::string_view("Invalid class typecast"));
  return *w;
}

bool TWorkbook::IsWorksheet(int32_t Index) const { return dynamic_cast<TWorkSheet*>(FSheets.Items(Index)) != nullptr; }

void TWorkbook::SetActiveSheet(int32_t Value) {
  // Items checks the index before any selection is cleared, so a bad index leaves the selections
  // as they were.
  TSheet* active = FSheets.Items(Value);
  for (int32_t i = 0; i < FSheets.Count(); ++i) FSheets.Items(i)->SetSelected(false);
  FGlobals->SetActiveSheet(Value);
  active->SetSelected(true);
}

TSheetInfo TWorkbook::SheetContext(int32_t InsSheet, int32_t FormulaSheet, bool WithNames) {
  TSheetInfo info;
  info.InsSheet = InsSheet;
  info.FormulaSheet = FormulaSheet;
  TReferences* refs = &FGlobals->References();
  // The callbacks hold a pointer to the globals' reference table, so the info is only usable while
  // the globals live.
  info.GetSheet = [refs](uint16_t ref) { return refs->GetSheet(ref); };
  info.SetSheet = [refs](uint16_t sheet) { return refs->SetSheet(sheet); };
  if (WithNames) info.Names = &FGlobals->Names();
  return info;
}

void TWorkbook::InsertSheets(int32_t CopyFrom, int32_t InsertBefore, int32_t SheetCount) {
  const int32_t count = FSheets.Count();
  if (CopyFrom >= count) RaiseXls(msg::ErrInvalidSheetNo, {CopyFrom, -1, count - 1});
  if (InsertBefore > count) RaiseXls(msg::ErrInvalidSheetNo, {InsertBefore, 0, count});
  const TSheet* source = CopyFrom >= 0 ? FSheets.Items(CopyFrom) : nullptr;
  // CopyFrom below 0 inserts empty worksheets, with option flags 0.
  const uint16_t flags = CopyFrom >= 0 ? FGlobals->GetSheetOptionFlags(CopyFrom) : 0;
  FGlobals->InsertSheets(CopyFrom, InsertBefore, flags, msg::SheetBaseName, SheetCount);
  // The references have moved: a source sheet at or after the insertion
  // is now SheetCount further on.
  TSheetInfo info = SheetContext(0, CopyFrom < InsertBefore ? CopyFrom : CopyFrom + SheetCount, true);
  for (int32_t k = 0; k < SheetCount; ++k) {
    // Each sheet is inserted at InsertBefore and pushes the earlier ones right, so copy k ends at
    // InsertBefore + SheetCount - 1 - k. With InsertBefore 2 and three copies, the first one ends
    // at 4.
    info.InsSheet = InsertBefore + SheetCount - 1 - k;
    if (source) {
      FSheets.Insert(InsertBefore, TSheet::CopyTo(source));
      // The copy's references are fixed at once, against sheet numbers the globals already hold
      // after the insertion.
      FSheets.Items(InsertBefore)->ArrangeCopySheet(info);
    } else {
      FSheets.Insert(InsertBefore, TWorkSheet::CreateFromData(FGlobals.get(), &FGlobals->SST()));
    }
  }
}

void TWorkbook::DeleteSheets(int32_t SheetPos, int32_t SheetCount) {
  if (SheetPos > FSheets.Count()) RaiseXls(msg::ErrInvalidSheetNo, {SheetPos, 0, FSheets.Count()});
  // The globals go first, then the sheet list, so both drop the same sheets.
  FGlobals->DeleteSheets(SheetPos, SheetCount);
  FSheets.Delete(SheetPos, SheetCount);
}

void TWorkbook::InsertAndCopyRowsAndCols(int32_t SheetNo, int32_t FirstRow, int32_t LastRow, int32_t DestRow,
                                         int32_t aRowCount, int32_t FirstCol, int32_t LastCol, int32_t DestCol,
                                         int32_t aColCount, bool OnlyFormulas) {
  constexpr int64_t maxRow = 65535, maxCol = 255;
  // Computed in 64 bits so a large copy count cannot overflow before the bound check: rows 10..11
  // copied 3 times at 20 end at 26.
  const int64_t rowsOut = int64_t{DestRow} + int64_t{aRowCount} * (int64_t{LastRow} - FirstRow + 1);
  const int64_t colsOut = int64_t{DestCol} + int64_t{aColCount} * (int64_t{LastCol} - FirstCol + 1);
  // The destination may equal the block's first row or column but may not fall strictly inside the
  // block.
  if (LastRow < FirstRow || FirstRow < 0 || LastRow > maxRow || (FirstRow < DestRow && DestRow <= LastRow) ||
      rowsOut > maxRow || DestRow < 0 || LastCol < FirstCol || FirstCol < 0 || LastCol > maxCol ||
      (FirstCol < DestCol && DestCol <= LastCol) || colsOut > maxCol || DestCol < 0)
    RaiseXls(msg::ErrInvalidInsertAndCopyRows);
  if (SheetNo < 0 || SheetNo >= FSheets.Count()) RaiseXls(msg::ErrInvalidSheetNo, {SheetNo, 0, FSheets.Count() - 1});
  TSheetInfo info = SheetContext(SheetNo, SheetNo, false);
  FSheets.InsertAndCopyRowsAndCols(SheetNo, FirstRow, LastRow, DestRow, aRowCount, FirstCol, LastCol, DestCol,
                                   aColCount, info, OnlyFormulas);
  // The globals follow once every sheet is fixed, with the same sheet info.
  FGlobals->InsertAndCopyRowsAndCols(FirstRow, LastRow, DestRow, aRowCount, FirstCol, LastCol, DestCol, aColCount,
                                     info);
}

void TWorkbook::DeleteRowsAndCols(int32_t SheetNo, int32_t aRow, int32_t aRowCount, int32_t aCol,
                                  int32_t aColCount) {
  if (SheetNo >= FSheets.Count()) RaiseXls(msg::ErrInvalidSheetNo, {SheetNo, 0, FSheets.Count() - 1});
  TSheetInfo info = SheetContext(SheetNo, SheetNo, false);
  FSheets.DeleteRowsAndCols(SheetNo, aRow, aRowCount, aCol, aColCount, info);
  FGlobals->DeleteRowsAndCols(aRow, aRowCount, aCol, aColCount, info);
}

}  // namespace legacyxls
