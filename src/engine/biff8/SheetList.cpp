/*
 * Owns the workbook's sheets in order through unique pointers and checks each index it is given. A
 * range operation goes first to the sheet named by the context's InsSheet, then each other sheet
 * gets an Arrange call with a per-sheet copy of the context, so formulas that point into the
 * changed sheet follow the change. Deleting sheets first drops what the formulas, drawings and
 * charts have stored about sheet positions. TDxfRemap and CreateSheetInfo build the copy context;
 * differential formats are remapped only between two different workbooks.
 */
#include "engine/biff8/SheetList.h"

#include "engine/biff8/Sections.h"
#include "engine/core/CellRange.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/SaveData.h"

namespace dzv {

TSheetList::TSheetList() { sheets_.reserve(4); }
TSheetList::~TSheetList() = default;

// The last index is inclusive: GetSheet passes Count-1 and Insert passes Count, so with 3 sheets
// Insert accepts 0..3 and GetSheet 0..2.
void TSheetList::CheckIndex(int32_t index, int32_t last) const {
  if (index < 0 || index > last) RaiseIndexOutOfBounds();
}

TSheet* TSheetList::GetSheet(int32_t index) const {
  CheckIndex(index, GetCount() - 1);
  return sheets_[static_cast<size_t>(index)].get();
}

int32_t TSheetList::Add(std::unique_ptr<TSheet> sheet) {
  sheets_.push_back(std::move(sheet));
  return GetCount() - 1;
}

void TSheetList::Insert(int32_t index, std::unique_ptr<TSheet> sheet) {
  CheckIndex(index, GetCount());
  sheets_.insert(sheets_.begin() + index, std::move(sheet));
}

void TSheetList::SetSheet(int32_t index, std::unique_ptr<TSheet> sheet) {
  CheckIndex(index, GetCount() - 1);
  sheets_[static_cast<size_t>(index)] = std::move(sheet);
}

void TSheetList::DeleteSheets(int32_t position, int32_t count) {
  // Only a negative position raises; a count that runs past the end stops at the last sheet.
  // PrepareSheetDelete reaches every sheet, the removed ones too.
  if (position < 0) RaiseIndexOutOfBounds();
  // What the formulas and the drawing objects remember about the sheets
  // they read goes stale once the later sheets move down.
  PrepareSheetDelete();
  // Each erase shifts the next sheet into position, so position 1 with count 2 on four sheets
  // removes the sheets first at 1 and 2.
  for (int32_t i = 0; i < count && position < GetCount(); ++i) sheets_.erase(sheets_.begin() + position);
}

void TSheetList::PrepareSheetDelete() {
  for (const auto& sheet : sheets_) {
    if (!sheet) continue;
    if (sheet->Cells) sheet->Cells->FormulaCache().DropSheetBounds();
    if (sheet->Drawing) sheet->Drawing->PrepareSheetDelete();
    if (sheet->ChartDef) sheet->ChartDef->ClearBoundsToExternalSheets();
  }
}

template <typename Visit>
void TSheetList::ForOtherSheets(const TSheetInfo& sheetInfo, Visit visit) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (i == sheetInfo.InsSheet || !sheets_[static_cast<size_t>(i)]) continue;
    TSheetInfo other = sheetInfo;
    other.SourceSheet = other.DestSheet = i;
    visit(*sheets_[static_cast<size_t>(i)], other);
  }
}

void TSheetList::InsertAndCopyRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t rowCount,
                                    int32_t colCount, int32_t insertMode, int32_t copyMode, TSheetInfo& sheetInfo) {
  GetSheet(sheetInfo.InsSheet)
      ->InsertAndCopyRange(range, destRow, destCol, rowCount, colCount, insertMode, copyMode, sheetInfo);
  // The other sheets are told where the range landed, as the insert mode places it, while the
  // operation's sheet was given the range as passed.
  const TXlsCellRange inserted = range.OffsetForInsertMode(destRow, destCol, insertMode);
  ForOtherSheets(sheetInfo, [&](TSheet& sheet, TSheetInfo& other) {
    sheet.ArrangeRangeFromOtherSheet(inserted, rowCount, colCount, other);
  });
}

void TSheetList::DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, TSheetInfo& sheetInfo) {
  GetSheet(sheetInfo.InsSheet)->DeleteRange(range, rowCount, colCount, sheetInfo);
  ForOtherSheets(sheetInfo, [&](TSheet& sheet, TSheetInfo& other) {
    // Negated counts tell the other sheets that this is a deletion.
    sheet.ArrangeRangeFromOtherSheet(range, -rowCount, -colCount, other);
  });
}

void TSheetList::MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, TSheetInfo& sheetInfo,
                           bool updateOtherSheets) {
  // The operation's sheet always moves; the other sheets' references follow only when
  // updateOtherSheets asks for it.
  GetSheet(sheetInfo.InsSheet)->MoveRange(range, newRow, newCol, sheetInfo, true);
  if (!updateOtherSheets) return;
  ForOtherSheets(sheetInfo, [&](TSheet& sheet, TSheetInfo& other) {
    sheet.ArrangeMoveFromOtherSheet(range, newRow, newCol, other);
  });
}

void TSheetList::UpdateDeletedRanges(int32_t firstSheet, int32_t count, TCoreDeletedRanges& deleted) {
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    // The sheets being deleted are skipped; firstSheet 2 with count 1 skips only sheet 2.
    if (i >= firstSheet && i < firstSheet + count) continue;
    TSheet* sheet = sheets_[static_cast<size_t>(i)].get();
    if (sheet && sheet->Cells) sheet->Cells->FormulaCache().MarkReferencedNames(deleted);
    if (sheet) sheet->DataValidation.MarkReferencedNames(deleted);
    if (sheet && sheet->Drawing) sheet->Drawing->UpdateDeletedRanges(deleted);
    if (sheet && sheet->ChartDef) sheet->ChartDef->MarkReferencedNames(deleted);
  }
}

// The first match wins, null entries are skipped, and -1 means no sheet has that id.
int32_t TSheetList::IndexOfGuid(const TGUID& guid) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (sheets_[static_cast<size_t>(i)] && GuidEquals(sheets_[static_cast<size_t>(i)]->SheetId, guid)) return i;
  return -1;
}

void TSheetList::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    // The sheet's save code reads CurrentSheet, for example to name the sheet in
    // conditional-format traces; it goes back to -1 after the last sheet.
    if (saveData != nullptr) saveData->CurrentSheet = i;
    GetSheet(i)->SaveToStream(writer, saveData);
  }
  if (saveData != nullptr) saveData->CurrentSheet = -1;
}

void TSheetList::TakeOverFrom(TSheetList& other) {
  // Both lists must hold the same number of sheets; settings pass from one to the other by
  // matching index.
  if (other.GetCount() != GetCount()) RaiseIndexOutOfBounds();
  for (int32_t i = 0; i < GetCount(); ++i) GetSheet(i)->TakeSettingsFrom(*other.GetSheet(i));
}

int32_t TDxfRemap::RemapDxf(int32_t sourceIndex) {
  // Negative indexes, and indexes with no source format, come back unchanged.
  if (sourceIndex < 0) return sourceIndex;
  const TDXFRecord* source = source_.GetItem(sourceIndex);
  if (source == nullptr) return sourceIndex;
  // A DXF holds no references: it clones without a context.
  std::unique_ptr<TBaseRecord> clone = source->Clone(nullptr);
  bool existed = false;
  // FindOrAdd returns the index of an equal format already in the destination or of the one just
  // added, so repeated rules share one entry; existed is not used.
  return dest_.FindOrAdd(std::unique_ptr<TDXFRecord>(static_cast<TDXFRecord*>(clone.release())), existed);
}

TSheetInfo CreateSheetInfo(int32_t operationSheet, bool optionFlag, TSheet* destSheet, TSheet* sourceSheet,
                           TWorkbookGlobals* destGlobals, TWorkbookGlobals* sourceGlobals, int32_t destIndex,
                           int32_t sourceIndex) {
  TSheetInfo info;
  info.InsSheet = operationSheet;
  info.SemiAbsolute = optionFlag;
  info.DestSheetRef = destSheet;
  info.SourceSheetRef = sourceSheet;
  info.DestGlobals = destGlobals;
  info.SourceGlobals = sourceGlobals;
  info.DestSheet = destIndex;
  info.SourceSheet = sourceIndex;
  if (sourceGlobals != nullptr) {
    info.SourceStamp = &sourceGlobals->CopyStamp;
    info.SourceReferences = &sourceGlobals->References;
    info.SourceNames = &sourceGlobals->Names;
  }
  if (destGlobals != nullptr) {
    info.DestReferences = &destGlobals->References;
    info.DestNames = &destGlobals->Names;
  }
  if (destGlobals != nullptr) info.DestFunctionCache = &destGlobals->FunctionCache;
  // Within one workbook DestDxf stays null and the rules keep their format indexes.
  if (sourceGlobals != nullptr && destGlobals != nullptr && sourceGlobals != destGlobals) {
    info.OwnedDxf = std::make_shared<TDxfRemap>(sourceGlobals->DXFs, destGlobals->DXFs);
    info.DestDxf = info.OwnedDxf.get();
  }
  return info;
}

namespace {
// Gives null instead of raising for a missing list or an index outside it, such as -1.
TSheet* SheetOf(const TSheetList* list, int32_t index) {
  if (list == nullptr || index < 0 || index >= list->GetCount()) return nullptr;
  return list->GetSheet(index);
}
}  // namespace

TSheetInfo CreateSheetInfoFromLists(int32_t operationSheet, bool optionFlag, const TSheetList* destList,
                                    const TSheetList* sourceList, TWorkbookGlobals* destGlobals,
                                    TWorkbookGlobals* sourceGlobals, int32_t destIndex, int32_t sourceIndex) {
  return CreateSheetInfo(operationSheet, optionFlag, SheetOf(destList, destIndex), SheetOf(sourceList, sourceIndex),
                         destGlobals, sourceGlobals, destIndex, sourceIndex);
}

}  // namespace dzv
