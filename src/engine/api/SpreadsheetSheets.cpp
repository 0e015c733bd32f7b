// Sheets: found by name or identifier, inserted, copied, cleared and
// deleted, their selection marks, and the page breaks and keep-together
// levels of the active sheet.
// Sheet numbers are 1-based; the model counts from 0.

#include <algorithm>
#include <limits>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/ApiCodes.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/XlsMessages.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxTable.h"
#include "engine/biff8/XlsxTableCache.h"

namespace dzv {

namespace {

// The sheet operations of the spreadsheet API on the workbook model: lookups by name, identifier
// and extern-sheet reference, inserting copies from this or another workbook, clearing and
// deleting, the selected flag in each sheet's window record, and the page breaks and keep-together
// levels of the active sheet. The public calls take 1-based sheet numbers and subtract one before
// reaching the model. Calls that change the sheet list mark the workbook for recalculation and
// then reselect or refresh the active sheet, so that its state matches the new list.
// kMaxSheetCount caps the total that insertions may reach.
constexpr int32_t kMaxSheetCount = 65531;
constexpr int32_t kTooManyToDeleteMessage = 101;
constexpr int32_t kNoVisibleSheetsMessage = 42;
constexpr int32_t kNoSourceWorkbookError = 60;

}  // namespace

void TDzvSpreadsheet::GetExternSheetInfo(int32_t externSheet, bool& isExternal, plat::UString& fileName,
                                         plat::UString& firstSheetName, plat::UString& lastSheetName) {
  CheckModel();
  // The three strings are emptied first, so they stay empty wherever the references set nothing;
  // the first and last indexes the references return are not passed on.
  fileName.clear();
  firstSheetName.clear();
  lastSheetName.clear();
  int32_t first = 0, last = 0;
  TReferences& references = model_->Globals->References;
  references.GetExternSheetInfo(externSheet, first, fileName, isExternal, last);
  references.GetSheetNames(externSheet, firstSheetName, lastSheetName);
}

int32_t TDzvSpreadsheet::GetSheetIndex(const plat::UString& name, bool raise) {
  CheckModel();
  int32_t index = -1;
  // FindSheet gives a 0-based index, returned 1-based; a missing name gives -1 when raise is
  // false.
  if (model_->FindSheet(name, index)) return index + 1;
  if (raise) DzvRaiseCoreError(kSheetNotFoundError, {TVarRec(name)});
  return -1;
}

void TDzvSpreadsheet::GetSheetName(int32_t sheet, plat::UString& name) {
  CheckParameterRange(sheet, 1, GetSheetCount(), DzvParam::ActiveSheet);
  name = model_->Globals->GetSheetName(sheet - 1);
}

int32_t TDzvSpreadsheet::GetSheetIndexFromGuid(const TGUID& guid) {
  CheckActiveSheet();
  // The model's index of the identifier, made 1-based.
  return model_->Sheets.IndexOfGuid(guid) + 1;
}

TXlsSheetVisible TDzvSpreadsheet::GetSheetVisibility(int32_t sheet) {
  CheckActiveSheet();
  return static_cast<TXlsSheetVisible>(model_->SheetVisibility(sheet - 1));
}

void TDzvSpreadsheet::InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, TSpreadsheet* source,
                                          int32_t count) {
  CheckActiveSheet();
  auto* from = dynamic_cast<TDzvSpreadsheet*>(source);
  // A null source, this object, or one sharing this model counts as copying within the workbook.
  const bool own = source == nullptr || source == this || (from != nullptr && from->model_ == model_);
  if (!own && from == nullptr) RaiseNotAvailable("InsertAndCopySheets from another kind of workbook");
  const int32_t sourceCount = own ? GetSheetCount() : source->GetSheetCount();
  CheckParameterRange(copyFrom, 0, sourceCount, DzvParam::SheetFrom);
  CheckParameterRange(insertBefore, 1, GetSheetCount() + 1, DzvParam::SheetDest);
  // The count may only bring the total up to kMaxSheetCount: with 10 sheets, at most 65521 copies.
  CheckParameterRange(count, 1, kMaxSheetCount - GetSheetCount(), DzvParam::SheetCount);
  SetRecalcNeeded(true);
  if (own) {
    // A copyFrom of 0 passes -1, the same value the other branch uses for an empty sheet.
    model_->InsertSheets(copyFrom - 1, nullptr, count, insertBefore - 1);
  } else {
    // Each copy goes in as an empty sheet that the copy of the source sheet
    // then replaces: cells with their formats, rows, columns, merged cells,
    // links, validations, conditional formats and local names come along.
    for (int32_t k = 0; k < count; ++k) {
      // Each copy takes the next model index, so the copies keep their order: insertBefore 3 and
      // count 2 give indexes 2 and 3.
      model_->InsertSheets(-1, nullptr, 1, insertBefore - 1 + k);
      if (copyFrom > 0) model_->ReplaceWithSheetCopy(insertBefore - 1 + k, from->Model(), copyFrom - 1);
    }
  }
  // The active number itself is kept; this only reapplies it to the changed list.
  SetActiveSheet(activeSheet_);
}

void TDzvSpreadsheet::InsertSheetsFromWorkbook(const std::vector<int32_t>& sheets, int32_t insertBefore,
                                               TSpreadsheet* source) {
  CheckActiveSheet();
  auto* from = dynamic_cast<TDzvSpreadsheet*>(source);
  // Sheets can only come from a different workbook.
  if (source == nullptr || source == this || (from != nullptr && from->model_ == model_))
    DzvRaiseCoreError(kNoSourceWorkbookError);
  if (from == nullptr) RaiseNotAvailable("InsertSheetsFromWorkbook from another kind of workbook");
  for (const int32_t sheet : sheets) CheckParameterRange(sheet, 1, from->GetSheetCount(), DzvParam::SheetFrom);
  CheckParameterRange(insertBefore, 1, GetSheetCount() + 1, DzvParam::SheetDest);
  // Clamping to kMaxSheetCount + 1 keeps the size within int32_t and still fails the range check
  // below for too long a list.
  const auto count = static_cast<int32_t>(std::min<size_t>(sheets.size(), kMaxSheetCount + 1));
  CheckParameterRange(count, 0, kMaxSheetCount - GetSheetCount(), DzvParam::SheetCount);
  // The names the copies take, refused before anything changes when this
  // workbook or the list already has one of them.
  std::vector<plat::UString> names(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    plat::UString& name = names[static_cast<size_t>(k)];
    from->GetSheetName(sheets[static_cast<size_t>(k)], name);
    bool taken = GetSheetIndex(name, false) > 0;
    // A name repeated within the list is also refused, compared without regard to case.
    for (int32_t j = 0; j < k && !taken; ++j) taken = plat::SameText(names[static_cast<size_t>(j)], name);
    if (taken) DzvRaiseXlsError(kSheetNameExistsMessage, {TVarRec(name)});
  }
  SetRecalcNeeded(true);
  const int32_t remembered = activeSheet_;
  // Three passes, so that formulas of one copied sheet that refer to
  // another find it by its name: every sheet goes in under a temporary
  // name, then takes its source's name, then becomes the copy.
  for (int32_t k = 0; k < count; ++k) {
    model_->InsertSheets(-1, nullptr, 1, insertBefore - 1 + k);
    SetActiveSheet(insertBefore + k);
    // Each placeholder name differs by its k suffix, so the placeholders never clash with one
    // another.
    SetActiveSheetName(u"#&#&__#$$$$$_" + plat::IntToStr(k));
  }
  for (int32_t k = 0; k < count; ++k) {
    SetActiveSheet(insertBefore + k);
    SetActiveSheetName(names[static_cast<size_t>(k)]);
  }
  for (int32_t k = 0; k < count; ++k)
    model_->ReplaceWithSheetCopy(insertBefore - 1 + k, from->Model(), sheets[static_cast<size_t>(k)] - 1);
  // The active sheet number from before the insert is restored.
  SetActiveSheet(remembered);
}

void TDzvSpreadsheet::ClearSheet() {
  TSheet& sheet = ActiveSheetObject();
  std::unique_ptr<TSheet> empty = sheet.ClearSheet();
  // The empty replacement keeps the old sheet's SheetId.
  empty->SheetId = sheet.SheetId;
  model_->Sheets.SetSheet(activeSheet_ - 1, std::move(empty));
  RefreshActiveSheet();
  SetRecalcNeeded(true);
}

void TDzvSpreadsheet::DeleteSheet(int32_t firstSheet, int32_t count) {
  CheckActiveSheet();
  CheckSheet(firstSheet);
  // A count of 0 does nothing, but only after the sheet number is checked.
  if (count == 0) return;
  const int32_t total = GetSheetCount();
  if (count > total - firstSheet + 1)
    DzvRaiseXlsError(kTooManyToDeleteMessage,
                     {TVarRec(firstSheet), TVarRec(firstSheet + count - 1), TVarRec(total)});
  CheckParameterRange(count, 0, total - firstSheet + 1, DzvParam::SheetCount);
  // At least one sheet must remain.
  if (count >= total) DzvRaiseXlsError(kNoVisibleSheetsMessage);
  SetRecalcNeeded(true);
  model_->DeleteSheets(firstSheet - 1, count);
  const int32_t remaining = GetSheetCount();
  int32_t active = activeSheet_;
  const bool activeDeleted = active >= firstSheet && active < firstSheet + count;
  // The active number moves back by the deleted sheets before it. With 5 sheets, active 4, and
  // sheets 2 and 3 deleted: 4 - min(2, 2) = 2, within 1 to 3. If active is 3 instead, it becomes 3
  // - min(1, 2) = 2, and that sheet was deleted.
  if (active > firstSheet) active = std::clamp(active - std::min(active - firstSheet, count), 1, remaining);
  // When the active sheet was deleted or lies past the end, it is selected anew; otherwise only
  // its state is refreshed.
  if (remaining < active || activeDeleted) {
    // The sheet the workbook showed is gone: the new one is selected.
    activeSheet_ = std::min(active, remaining);
    SetActiveSheet(activeSheet_);
  } else {
    activeSheet_ = active;
    RefreshActiveSheet();
  }
}

bool TDzvSpreadsheet::GetSheetSelected(int32_t sheet) {
  CheckSheet(sheet);
  const TWindow2Record* window2 = model_->Sheet(sheet - 1).Window.Window2.get();
  // A sheet without a window record reads as not selected.
  return window2 && window2->GetSelected();
}

void TDzvSpreadsheet::SetSheetSelected(int32_t sheet, bool value) {
  CheckSheet(sheet);
  TSheet& target = model_->Sheet(sheet - 1);
  // Setting the flag creates the window record when the sheet has none.
  target.Window.EnsureWindow2(target.GetSheetKind());
  target.Window.Window2->SetSelected(value);
}

TSheetType TDzvSpreadsheet::GetSheetKind(int32_t sheet) {
  // Any kind other than these four reads as Unsupported.
  switch (model_->SheetKind(sheet - 1)) {
    case skWorksheet: return TSheetType::Worksheet;
    case skChart: return TSheetType::Chart;
    case skDialog: return TSheetType::Dialog;
    case skMacro: return TSheetType::MacroSheet;
    default: return TSheetType::Unsupported;
  }
}

bool TDzvSpreadsheet::HasHPageBreak(int32_t row) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, true);
  // The row is passed on as given, 1-based, unlike the keep-together calls, which subtract one.
  return sheet.SheetGlobals.HPageBreaks.HasBreak(row);
}

bool TDzvSpreadsheet::HasVPageBreak(int32_t col) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(col, true);
  return sheet.SheetGlobals.VPageBreaks.HasBreak(col);
}

void TDzvSpreadsheet::InsertHPageBreak(int32_t row, bool breakFlag) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, true);
  // The row is passed 1-based, with breakFlag handed on unchanged.
  sheet.SheetGlobals.HPageBreaks.InsertBreak(row, breakFlag);
}

void TDzvSpreadsheet::InsertVPageBreak(int32_t col, bool breakFlag) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(col, true);
  sheet.SheetGlobals.VPageBreaks.InsertBreak(col, breakFlag);
}

void TDzvSpreadsheet::DeleteHPageBreak(int32_t row) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, true);
  sheet.SheetGlobals.HPageBreaks.DeleteBreak(row);
}

void TDzvSpreadsheet::DeleteVPageBreak(int32_t col) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(col, true);
  sheet.SheetGlobals.VPageBreaks.DeleteBreak(col);
}

void TDzvSpreadsheet::ClearPageBreaks() {
  TSheet& sheet = ActiveSheetObject();
  // Both break lists of the active sheet are emptied.
  sheet.SheetGlobals.HPageBreaks.Clear();
  sheet.SheetGlobals.VPageBreaks.Clear();
}

// Rows firstRow to lastRow - 1 (and the columns likewise) get the level; the
// last one is where the next block may start.
void TDzvSpreadsheet::KeepRowsTogether(int32_t firstRow, int32_t lastRow, bool replace, int32_t level) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(firstRow, false);
  CheckRow(lastRow, false);
  CheckParameterRange(level, 0, std::numeric_limits<int32_t>::max(), DzvParam::Level);
  // The model range runs from firstRow - 1 to lastRow - 1; replace and the level are handed on.
  sheet.Cells->SetRowGroupLevel(firstRow - 1, lastRow - 1, replace, level);
}

void TDzvSpreadsheet::KeepColsTogether(int32_t firstCol, int32_t lastCol, bool replace, int32_t level) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(firstCol, false);
  CheckCol(lastCol, false);
  CheckParameterRange(level, 0, std::numeric_limits<int32_t>::max(), DzvParam::Level);
  // The last column of the block is lastCol - 2 in 0-based terms, so firstCol 2 and lastCol 5 give
  // model columns 1 to 3, which are sheet columns 2 to 4. When lastCol is not past firstCol, no
  // column gets a level.
  if (lastCol > firstCol) sheet.ColInfo.KeepColsTogether(firstCol - 1, lastCol - 2, level, replace);
}

int32_t TDzvSpreadsheet::GetKeepRowsTogether(int32_t row) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  // The level of a single row, read with the row made 0-based.
  return sheet.Cells->GetRowGroupLevel(row - 1);
}

int32_t TDzvSpreadsheet::GetKeepColsTogether(int32_t col) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(col, false);
  return sheet.ColInfo.GetKeepColsTogether(col - 1);
}

}  // namespace dzv
