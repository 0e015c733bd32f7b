// The option slots of the workbook object that read and write the
// workbook's and the active sheet's window, view and defaults, and the
// counts callers size their loops with. Each is one of three shapes: a
// plain field, a record of the globals after the model check, or a record of
// the active sheet after the active-sheet check.

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/XFRecordList.h"
#include "engine/core/XlsMessages.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxTable.h"
#include "engine/biff8/XlsxTableCache.h"

namespace dzv {

namespace {

// Message number passed to DzvRaiseXlsError when a code name is set on a workbook that has macros.
constexpr int32_t kCodeNameWithMacrosMessage = 48;
// Bits of the default row height record's options word; a set 0x1 means the default height is not
// automatic, so the getter and setter below invert it.
constexpr int32_t kDefaultRowHeightNotAutomatic = 0x1;
constexpr int32_t kDefaultRowsHidden = 0x2;
// Record ids counted by GetConditionalFormatCount when the sheet's parsed conditional formats are
// empty.
constexpr uint16_t kCondFmtId = 0x01B0;
constexpr uint16_t kCondFmt12Id = 0x0879;
// Palette size 56 and one more.
constexpr size_t kUsedPaletteEntries = 57;

// Counts the list entries whose id is any of ids; an id repeated in ids still counts each record
// once, and an empty list gives 0.
int32_t CountRecords(const TMiscRecordList& list, std::initializer_list<uint16_t> ids) {
  int32_t count = 0;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (std::find(ids.begin(), ids.end(), list[i]->GetId()) != ids.end()) ++count;
  return count;
}

}  // namespace

// ---- the shapes ----

TSheet& TDzvSpreadsheet::CheckedSheet() const { return ActiveSheetObject(); }

// Workbook-level slots come here: the model is checked before Globals is dereferenced.
TWorkbookGlobals& TDzvSpreadsheet::CheckedGlobals() const {
  CheckModel();
  return *model_->Globals;
}

// Same globals but behind the active-sheet check instead of the model check, for slots that need a
// sheet, as GetTableStyleCount does.
TWorkbookGlobals& TDzvSpreadsheet::SheetCheckedGlobals() const {
  CheckActiveSheet();
  return *model_->Globals;
}

// Makes sure the active sheet has a WINDOW2 record for its kind before handing it out, so every
// slot built on it, getters included, can read or write without a null test; a getter may
// therefore create the record.
TWindow2Record& TDzvSpreadsheet::Window2() const {
  TSheet& sheet = CheckedSheet();
  sheet.Window.EnsureWindow2(sheet.GetSheetKind());
  return *sheet.Window.Window2;
}

// The bit helpers for the show options; reading a bit goes through Window2 and so may create the
// record.
bool TDzvSpreadsheet::Window2Bit(int32_t bit) const { return Window2().GetOption(bit); }
void TDzvSpreadsheet::SetWindow2Bit(int32_t bit, bool value) { Window2().SetOption(bit, value); }

// ---- workbook ----

int32_t TDzvSpreadsheet::GetLastSavedVersion() {
  const TWorkbookGlobals& globals = CheckedGlobals();
  // 0 when the globals hold no BOF record.
  return globals.Bof ? static_cast<int32_t>(globals.Bof->GetLastSavedVersion()) : 0;
}

// Stored 0-based and exposed 1-based: a stored 0 reads as 1.
int32_t TDzvSpreadsheet::GetFirstSheetVisible() { return CheckedGlobals().GetFirstSheetVisible() + 1; }

void TDzvSpreadsheet::SetFirstSheetVisible(int32_t value) {
  TWorkbookGlobals& globals = CheckedGlobals();
  // Accepts 1 through the sheet count; a value of 3 is stored as 2.
  CheckParameterRange(value, 1, GetSheetCount(), DzvParam::FirstSheetVisible);
  globals.SetFirstSheetVisible(value - 1);
}

int32_t TDzvSpreadsheet::GetWorkbookWindowOptions() { return CheckedGlobals().GetWindowOptions(); }
void TDzvSpreadsheet::SetWorkbookWindowOptions(int32_t value) { CheckedGlobals().SetWindowOptions(value); }

// Counts cell formats only; style formats are not included.
int32_t TDzvSpreadsheet::GetFormatCount() { return CheckedGlobals().CellXFs.Count(); }
int32_t TDzvSpreadsheet::GetFontCount() { return model_->Globals->Fonts.Count(); }
TDzvFont TDzvSpreadsheet::GetDefaultFont() { return model_->Globals->GetDefaultFont(); }

TDzvFont TDzvSpreadsheet::GetDefaultFormatFont() {
  const TWorkbookGlobals& globals = CheckedGlobals();
  // Uses the font of the first style format, or font 0 when there are no style formats.
  return globals.Fonts.GetFont(globals.StyleXFs.Count() > 0 ? globals.StyleXFs.GetItem(0)->FontIndex : 0);
}

int32_t TDzvSpreadsheet::GetStyleCount() { return model_->Globals->Styles.Count(); }
// One entry per palette position (0-based) and one more; an entry is set when
// a cell format's font, fill or borders use that palette colour.
std::vector<bool> TDzvSpreadsheet::GetUsedPaletteColors() {
  // Every entry starts false; without globals all entries come back false.
  std::vector<bool> used(kUsedPaletteEntries, false);
  if (model_->Globals) model_->Globals->CellXFs.MarkUsedColors(model_->Globals->FormatTables(), used, nullptr);
  return used;
}

int32_t TDzvSpreadsheet::GetNamedRangeCount() { return CheckedGlobals().Names.Count(); }

// ---- the active sheet ----

plat::UString TDzvSpreadsheet::GetActiveSheetCodeName() { return CheckedSheet().GetCodeName(); }

void TDzvSpreadsheet::SetActiveSheetCodeName(const plat::UString& value) {
  // The macro test runs before the active-sheet check, so a workbook with macros raises this
  // message whatever the state of the active sheet.
  if (model_->Globals->HasMacros()) DzvRaiseXlsError(kCodeNameWithMacrosMessage);
  CheckedSheet().SetCodeName(value);
}

TGUID TDzvSpreadsheet::GetActiveSheetGuid() { return CheckedSheet().SheetId; }

TXlsSheetVisible TDzvSpreadsheet::GetSheetVisible() {
  CheckActiveSheet();
  // activeSheet_ is 1-based while the globals index sheets from 0; active sheet 1 reads index 0.
  return static_cast<TXlsSheetVisible>(model_->Globals->GetSheetVisible(activeSheet_ - 1));
}

void TDzvSpreadsheet::SetSheetVisible(TXlsSheetVisible value) {
  CheckActiveSheet();
  model_->Globals->SetSheetVisible(activeSheet_ - 1, static_cast<int32_t>(value));
}

int32_t TDzvSpreadsheet::GetSheetZoom() { return CheckedSheet().GetZoom(); }
void TDzvSpreadsheet::SetSheetZoom(int32_t value) { CheckedSheet().SetZoom(value); }

TExcelColor TDzvSpreadsheet::GetSheetTabColor() { return CheckedSheet().GetTabColor(); }
void TDzvSpreadsheet::SetSheetTabColor(const TExcelColor& value) { CheckedSheet().SetTabColor(value); }

TSheetView TDzvSpreadsheet::GetSheetView() {
  TSheet& sheet = CheckedSheet();
  // Fetched after CheckedSheet, so the sheet is checked first and the WINDOW2 record is created if
  // missing.
  const TWindow2Record& window2 = Window2();
  const TPlvRecord* plv = sheet.Window.Plv.get();
  TSheetView view;
  view.ViewType = sheet.GetSheetView();
  // Without a PLV record the ruler and whitespace read as shown and the page layout zoom as 0.
  view.ShowRuler = !plv || plv->GetRulerVisible();
  view.ShowWhitespace = !plv || plv->GetWhitespaceShown();
  view.NormalZoom = window2.NormalZoom;
  view.PageLayoutZoom = plv ? plv->GetZoom() : 0;
  view.PageBreakPreviewZoom = window2.PageBreakZoom;
  return view;
}

void TDzvSpreadsheet::SetSheetView(const TSheetView& value) {
  TSheet& sheet = CheckedSheet();
  TWindow& window = sheet.Window;
  // An existing PLV record is updated field by field; otherwise one is created from the same
  // values.
  if (window.Plv) {
    window.Plv->SetZoom(value.PageLayoutZoom);
    window.Plv->SetPageLayoutView(value.ViewType == svPageLayout);
    window.Plv->SetRulerVisible(value.ShowRuler);
    window.Plv->SetWhitespaceShown(value.ShowWhitespace);
  } else {
    window.Plv = TPlvRecord::Create(value.PageLayoutZoom, value.ViewType == svPageLayout, value.ShowRuler,
                                    !value.ShowWhitespace);
  }
  // The NormalZoom and PageBreakZoom stored here are kept as given, 0 included; only the SCL zoom
  // below gets a fallback.
  TWindow2Record& window2 = Window2();
  window2.SetNormalZoom(value.NormalZoom);
  window2.SetPageBreakZoom(value.PageBreakPreviewZoom);
  // Created at 100 when missing so the switch can always set it.
  if (!window.Scl) window.Scl = std::make_unique<TSCLRecord>(100);
  // The SCL zoom follows the chosen view's zoom, with a fallback when that zoom is 0. For example,
  // a normal view with NormalZoom 0 gets 100, and a page break preview with zoom 0 gets 60. A view
  // type outside the three values changes neither the preview bit nor the SCL, though the PLV and
  // WINDOW2 zooms are already written.
  switch (value.ViewType) {
    case svNormal:
      window2.SetOption(Window2Options::PageBreakPreview, false);
      window.Scl->SetZoom(value.NormalZoom != 0 ? value.NormalZoom : 100);
      break;
    case svPageLayout:
      window2.SetOption(Window2Options::PageBreakPreview, false);
      window.Scl->SetZoom(value.PageLayoutZoom != 0 ? value.PageLayoutZoom : 100);
      break;
    case svPageBreakPreview:
      window2.SetOption(Window2Options::PageBreakPreview, true);
      window.Scl->SetZoom(value.PageBreakPreviewZoom != 0 ? value.PageBreakPreviewZoom : 60);
      break;
    default: break;
  }
}

bool TDzvSpreadsheet::GetSheetRightToLeft() { return (GetSheetWindowOptions() & Window2Options::RightToLeft) != 0; }

void TDzvSpreadsheet::SetSheetRightToLeft(bool value) {
  const int32_t options = GetSheetWindowOptions();
  // Read-modify-write of the whole options word, so the other option bits are kept.
  SetSheetWindowOptions(value ? options | Window2Options::RightToLeft : options & ~Window2Options::RightToLeft);
}

bool TDzvSpreadsheet::GetShowGridLines() { return Window2Bit(Window2Options::ShowGridLines); }
void TDzvSpreadsheet::SetShowGridLines(bool value) { SetWindow2Bit(Window2Options::ShowGridLines, value); }
bool TDzvSpreadsheet::GetShowGridHeaders() { return Window2Bit(Window2Options::ShowHeadings); }
void TDzvSpreadsheet::SetShowGridHeaders(bool value) { SetWindow2Bit(Window2Options::ShowHeadings, value); }
bool TDzvSpreadsheet::GetShowFormulaText() { return Window2Bit(Window2Options::ShowFormulas); }
void TDzvSpreadsheet::SetShowFormulaText(bool value) { SetWindow2Bit(Window2Options::ShowFormulas, value); }
TExcelColor TDzvSpreadsheet::GetGridLinesColor() { return Window2().GetGridColor(); }
void TDzvSpreadsheet::SetGridLinesColor(const TExcelColor& value) { Window2().SetGridColor(value); }

// Asked by number formatting with or without a sheet: false without one;
// it reads the window as it stands.
bool TDzvSpreadsheet::GetHideZeroValues() {
  // No check and no record creation here: false when no sheet is active, the sheet object is
  // absent, or the sheet has no WINDOW2 yet.
  if (activeSheet_ < 1 || !activeSheetObject_) return false;
  const TWindow2Record* window2 = activeSheetObject_->Window.Window2.get();
  return window2 && !window2->GetOption(Window2Options::ShowZeros);
}
// Stored inverted: hiding zeros clears ShowZeros.
void TDzvSpreadsheet::SetHideZeroValues(bool value) { SetWindow2Bit(Window2Options::ShowZeros, !value); }

int32_t TDzvSpreadsheet::GetActiveSheetKind() { return CheckedSheet().GetSheetKind(); }
int32_t TDzvSpreadsheet::GetSheetWindowOptions() { return Window2().GetSheetOptions(); }
void TDzvSpreadsheet::SetSheetWindowOptions(int32_t value) { Window2().SetSheetOptions(value); }
int32_t TDzvSpreadsheet::GetHPageBreakCount() { return CheckedSheet().SheetGlobals.HPageBreaks.Count(); }
int32_t TDzvSpreadsheet::GetVPageBreakCount() { return CheckedSheet().SheetGlobals.VPageBreaks.Count(); }

int32_t TDzvSpreadsheet::GetConditionalFormatCount() {
  const TSheet& sheet = CheckedSheet();
  // The parsed list is preferred; only when it is empty are the raw CONDFMT and CONDFMT12 records
  // counted.
  if (!sheet.CondFmts->Empty()) return sheet.CondFmts->List.GetCount();
  return CountRecords(sheet.ConditionalFormats, {kCondFmtId, kCondFmt12Id});
}

int32_t TDzvSpreadsheet::GetCellMergedListCount() { return CheckedSheet().MergedCells.Count(); }
int32_t TDzvSpreadsheet::GetRowCount() { return CheckedSheet().Cells->Count(); }
int32_t TDzvSpreadsheet::GetColCount() { return CheckedSheet().Cells->GetColCount(); }

int32_t TDzvSpreadsheet::GetLastFormattedColumn() {
  const TColInfoList& columns = CheckedSheet().ColInfo;
  // Takes the final column run's 0-based Last plus one as a count: a final run ending at column 9
  // gives 10, and no runs give 0.
  return columns.Count() == 0 ? 0 : columns.Items(columns.Count() - 1).Last + 1;
}

int32_t TDzvSpreadsheet::GetColCountWithColumnFormats() {
  const TColInfoList& columns = CheckedSheet().ColInfo;
  int32_t last = 0;
  // Walks the runs from the end and stops at the first one that ends before the sheet's last
  // column.
  for (int32_t i = columns.Count() - 1; i >= 0; --i) {
    // A run that reaches the sheet's last column formats whole rows: the run
    // before it counts.
    if (columns.Items(i).Last >= DzvConsts::MaxColumn()) continue;
    last = columns.Items(i).Last + 1;
    break;
  }
  // Never less than the cell columns: with cells in 5 columns and a run ending at 0-based column 9
  // the result is 10. If the only run reaches the last column, last stays 0 and GetColCount wins.
  return std::max(GetColCount(), last);
}

int32_t TDzvSpreadsheet::GetDefaultRowHeight() {
  const TSheet& sheet = CheckedSheet();
  // A sheet without the record reads 255.
  return sheet.SheetGlobals.DefaultRowHeight ? sheet.SheetGlobals.DefaultRowHeight->GetHeight() : 255;
}

namespace {
// The record every sheet gets when it is read or created; made for a
// sheet that somehow lacks it.
TDefaultRowHeightRecord& DefaultRowHeightOf(TSheet& sheet) {
  // The dereference below relies on CompleteDefaults having created the record.
  if (!sheet.SheetGlobals.DefaultRowHeight) sheet.SheetGlobals.CompleteDefaults();
  return *sheet.SheetGlobals.DefaultRowHeight;
}

bool DefaultRowOption(const TSheet& sheet, int32_t bit) {
  // Does not create the record; an absent record reads every bit as clear, so the height reads as
  // automatic and the rows as not hidden.
  return sheet.SheetGlobals.DefaultRowHeight && (sheet.SheetGlobals.DefaultRowHeight->GetOptions() & bit) != 0;
}

void SetDefaultRowOption(TSheet& sheet, int32_t bit, bool value) {
  TDefaultRowHeightRecord& record = DefaultRowHeightOf(sheet);
  // Changes only the given bit and keeps the others.
  record.SetOptions(value ? record.GetOptions() | bit : record.GetOptions() & ~bit);
}
}  // namespace

// Creates the record first when the sheet lacks it.
void TDzvSpreadsheet::SetDefaultRowHeight(int32_t value) { DefaultRowHeightOf(CheckedSheet()).SetHeight(value); }

bool TDzvSpreadsheet::GetDefaultRowHeightAutomatic() {
  return !DefaultRowOption(CheckedSheet(), kDefaultRowHeightNotAutomatic);
}
void TDzvSpreadsheet::SetDefaultRowHeightAutomatic(bool value) {
  // Passing true clears the not-automatic bit 0x1; passing false sets it.
  SetDefaultRowOption(CheckedSheet(), kDefaultRowHeightNotAutomatic, !value);
}
bool TDzvSpreadsheet::GetDefaultRowsHidden() { return DefaultRowOption(CheckedSheet(), kDefaultRowsHidden); }
void TDzvSpreadsheet::SetDefaultRowsHidden(bool value) {
  SetDefaultRowOption(CheckedSheet(), kDefaultRowsHidden, value);
}

int32_t TDzvSpreadsheet::GetDefaultColWidth() { return CheckedSheet().ColInfo.GetDefaultColWidth(); }
void TDzvSpreadsheet::SetDefaultColWidth(int32_t value) { CheckedSheet().ColInfo.SetDefaultColWidth(value); }

int32_t TDzvSpreadsheet::GetDataValidationCount() { return CheckedSheet().DataValidation.Count(); }
int32_t TDzvSpreadsheet::GetHyperLinkCount() { return CheckedSheet().HLinks.Count(); }

int32_t TDzvSpreadsheet::GetImageCount() {
  const TSheet& sheet = CheckedSheet();
  // 0 when the sheet has no drawing; the same holds for GetObjectCount.
  return sheet.Drawing ? sheet.Drawing->ImageCount() : 0;
}
int32_t TDzvSpreadsheet::GetObjectCount() {
  const TSheet& sheet = CheckedSheet();
  return sheet.Drawing ? sheet.Drawing->ObjectCount() : 0;
}

// The outline row and column walks read these two summary flags to learn whether a node sits after
// its details or before them.
bool TDzvSpreadsheet::GetOutlineSummaryRowsBelow() { return CheckedSheet().SheetGlobals.Options.RowSumsBelow; }
void TDzvSpreadsheet::SetOutlineSummaryRowsBelow(bool value) {
  CheckedSheet().SheetGlobals.Options.RowSumsBelow = value;
}
bool TDzvSpreadsheet::GetOutlineSummaryColsRight() { return CheckedSheet().SheetGlobals.Options.ColSumsRight; }
void TDzvSpreadsheet::SetOutlineSummaryColsRight(bool value) {
  CheckedSheet().SheetGlobals.Options.ColSumsRight = value;
}
bool TDzvSpreadsheet::GetOutlineAutomaticStyles() { return CheckedSheet().SheetGlobals.Options.ApplyStyles; }
void TDzvSpreadsheet::SetOutlineAutomaticStyles(bool value) {
  CheckedSheet().SheetGlobals.Options.ApplyStyles = value;
}

// Reports 1 for a chart sheet and 0 otherwise, as an int rather than a bool.
int32_t TDzvSpreadsheet::IsActiveSheetChart() { return CheckedSheet().IsChartSheet() ? 1 : 0; }

// Table styles belong to the workbook, yet this count requires an active sheet.
int32_t TDzvSpreadsheet::GetTableStyleCount() { return SheetCheckedGlobals().TableStyles.GetCount(); }
int32_t TDzvSpreadsheet::GetTableCount() {
  // Counts table names across the whole workbook, unlike GetSheetTableCount, which counts only the
  // active sheet's tables.
  return Model().Globals->TableNames().Count();
}

int32_t TDzvSpreadsheet::GetSheetTableCount() {
  // The size of the table list XlsxSheetTables gives for the active sheet.
  return static_cast<int32_t>(XlsxSheetTables(CheckedSheet()).size());
}

}  // namespace dzv
