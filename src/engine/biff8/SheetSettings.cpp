// The settings of a sheet as the workbook API and the file readers see them:
// outline levels, hidden columns, panes, zoom and views, the tab colour,
// margins, print options and the code name. Each works on the sheet's parts
// and creates the record a setting needs with its defaults.

#include "engine/biff8/Sheet.h"

#include <algorithm>

#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

// Both frozen bits are always set or cleared together.
constexpr int32_t kFrozenBits = Window2Options::Frozen | Window2Options::FrozenNoSplit;
constexpr double kSideMargin = 0.7480314960629921;  // 1.9 cm
constexpr double kEndMargin = 0.984251968503937;    // 2.5 cm
constexpr int32_t kRowLevelMask = 0x0007;

}  // namespace

// The row's outline level is the low three bits of its options, e.g. options 0x0105 give level 5.
int32_t TSheet::GetRowOutlineLevel(int32_t row) const { return Cells->GetRowOptions(row) & kRowLevelMask; }

void TSheet::SetRowOutlineLevel(int32_t row, int32_t level) {
  // Clearing the level of a row without a record returns early, so no record is created just to
  // hold level 0.
  if (level <= 0 && !Cells->HasRowRecord(row)) return;
  if (!SheetGlobals.Guts) SheetGlobals.Guts = std::make_unique<TGutsRecord>();
  // Any change of outline levels marks the GUTS record, created on demand, for recalculation.
  SheetGlobals.Guts->Recalc = true;
  const int32_t options = Cells->GetRowOptions(row);
  Cells->EnsureRowRecord(row);
  // The level is clamped to 0..7 and replaces only the low three bits: options 0x0102 with level 9
  // become 0x0107.
  Cells->SetRowOptions(row, (options & ~kRowLevelMask) | (std::clamp(level, 0, 7)));
}

// Column levels sit in bits 8 to 10 of the column options: 0x0300 gives level 3.
int32_t TSheet::GetColOutlineLevel(int32_t col) const { return (ColInfo.GetColOptions(col) >> 8) & 7; }

void TSheet::SetColOutlineLevel(int32_t first, int32_t last, int32_t level) {
  if (!SheetGlobals.Guts) SheetGlobals.Guts = std::make_unique<TGutsRecord>();
  SheetGlobals.Guts->Recalc = true;
  ColInfo.SetColOutlineLevel(first, last, level);
}

bool TSheet::GetColHidden(int32_t col) const { return (ColInfo.GetColOptions(col) & ColOptions::Hidden) != 0; }

void TSheet::SetColHidden(int32_t col, bool hidden) { ColInfo.SetColHidden(col, col, hidden); }

void TSheet::FreezePanes(int32_t row, int32_t col) {
  Window.EnsureWindow2(GetSheetKind());
  // Panes are frozen when either count is positive; freezing at (0, 0) unfreezes.
  const bool frozen = row > 0 || col > 0;
  const bool wasFrozen = Window.Window2->GetIsFrozen();
  Window.Window2->SetOption(kFrozenBits, frozen);
  // The selection is rearranged only when the frozen state actually flips.
  if (frozen != wasFrozen) Window.Selection->MoveForFreeze(frozen);
  if (!frozen) {
    // Unfreezing drops the pane record, so split and scroll settings kept in it are lost.
    Window.Pane.reset();
    return;
  }
  if (!Window.Pane) Window.Pane = std::make_unique<TPaneRecord>();
  TPaneRecord& pane = *Window.Pane;
  pane.SplitRow = std::max(row, 0);
  pane.SplitCol = std::max(col, 0);
  // The lower and right panes must start at or past the split: freezing at row 3 with TopRow 1
  // makes TopRow 3.
  pane.TopRow = std::max(pane.TopRow, pane.SplitRow);
  pane.LeftCol = std::max(pane.LeftCol, pane.SplitCol);
  pane.NormalizeActivePane();
}

void TSheet::SplitWindow(int32_t width, int32_t height) {
  Window.EnsureWindow2(GetSheetKind());
  // A split window is never frozen, so both frozen bits are cleared first.
  Window.Window2->SetOption(kFrozenBits, false);
  if (width <= 0 && height <= 0) {
    Window.Pane.reset();
    return;
  }
  if (!Window.Pane) Window.Pane = std::make_unique<TPaneRecord>();
  TPaneRecord& pane = *Window.Pane;
  // The split's width is stored as the column split and its height as the row split; non-positive
  // parts become 0.
  pane.SplitCol = std::max(width, 0);
  pane.SplitRow = std::max(height, 0);
  pane.TopRow = std::max(pane.TopRow, 1);
  pane.LeftCol = std::max(pane.LeftCol, 1);
  pane.NormalizeActivePane();
}

void TSheet::GetFrozenPanes(int32_t& row, int32_t& col) const {
  row = col = 0;
  // Frozen panes and split windows share the pane record; the frozen flag decides which of the two
  // getters reports it, the other reading 0, 0.
  if (Window.Pane && Window.Window2 && Window.Window2->GetIsFrozen()) {
    row = Window.Pane->SplitRow;
    col = Window.Pane->SplitCol;
  }
}

void TSheet::GetSplitWindow(int32_t& width, int32_t& height) const {
  width = height = 0;
  if (Window.Pane && !(Window.Window2 && Window.Window2->GetIsFrozen())) {
    width = Window.Pane->SplitCol;
    height = Window.Pane->SplitRow;
  }
}

// 100 when the sheet has no SCL record.
int32_t TSheet::GetZoom() const { return Window.Scl ? Window.Scl->GetZoom() : 100; }

void TSheet::SetZoom(int32_t zoom) {
  if (!Window.Scl) Window.Scl = std::make_unique<TSCLRecord>(100);
  Window.Scl->SetZoom(zoom);
  Window.EnsureWindow2(GetSheetKind());
  // The zoom is also stored as the zoom of the view now shown; case 1 is reached only when a PLV
  // record exists, as GetSheetView returns 1 only then.
  switch (GetSheetView()) {
    case 1: Window.Plv->SetZoom(zoom); break;
    case 2: Window.Window2->SetPageBreakZoom(zoom); break;
    default: Window.Window2->SetNormalZoom(zoom); break;
  }
}

int32_t TSheet::GetSheetView() const {
  // Page break preview wins over page layout view when both are set.
  if (Window.Window2 && Window.Window2->GetOption(Window2Options::PageBreakPreview)) return 2;
  if (Window.Plv && Window.Plv->GetPageLayoutView()) return 1;
  return 0;
}

void TSheet::SetSheetView(int32_t view, int32_t normalZoom, int32_t pageLayoutZoom, int32_t pageBreakZoom) {
  if (Window.Plv) {
    Window.Plv->SetZoom(pageLayoutZoom);
    Window.Plv->SetPageLayoutView(view == 1);
  } else {
    Window.Plv = TPlvRecord::Create(pageLayoutZoom, view == 1, true, false);
  }
  Window.EnsureWindow2(GetSheetKind());
  Window.Window2->SetNormalZoom(normalZoom);
  Window.Window2->SetPageBreakZoom(pageBreakZoom);
  if (!Window.Scl) Window.Scl = std::make_unique<TSCLRecord>(100);
  Window.Window2->SetOption(Window2Options::PageBreakPreview, view == 2);
  const int32_t zoom = view == 2 ? pageBreakZoom : view == 1 ? pageLayoutZoom : normalZoom;
  // A zero zoom for the chosen view falls back to 60 for page break preview and 100 otherwise:
  // view 2 with pageBreakZoom 0 sets SCL to 60.
  Window.Scl->SetZoom(zoom != 0 ? zoom : view == 2 ? 60 : 100);
}

bool TSheet::IsSelected() const { return Window.Window2 && Window.Window2->GetSelected(); }

void TSheet::SetSelected(bool value) {
  Window.EnsureWindow2(GetSheetKind());
  Window.Window2->SetSelected(value);
}

TExcelColor TSheet::GetTabColor() const { return SheetExt ? SheetExt->GetTabColor() : TExcelColor::Automatic(); }

void TSheet::SetTabColor(const TExcelColor& color) {
  // The automatic colour removes the extension record, which GetTabColor reads back as automatic.
  if (color.IsAutomatic()) {
    SheetExt.reset();
  } else if (SheetExt) {
    SheetExt->SetTabColor(color);
  } else {
    SheetExt = std::make_unique<TSheetExtRecord>(color);
  }
}

void TSheet::GetPrintMargins(double& left, double& top, double& right, double& bottom, double& header,
                             double& footer) const {
  // A negative stored margin means none was set, giving the defaults above; header and footer read
  // 0.3 when there is no setup record.
  left = PageSetup.LeftMargin < 0 ? kSideMargin : PageSetup.LeftMargin;
  right = PageSetup.RightMargin < 0 ? kSideMargin : PageSetup.RightMargin;
  top = PageSetup.TopMargin < 0 ? kEndMargin : PageSetup.TopMargin;
  bottom = PageSetup.BottomMargin < 0 ? kEndMargin : PageSetup.BottomMargin;
  header = PageSetup.Setup ? PageSetup.Setup->GetHeaderMargin() : 0.3;
  footer = PageSetup.Setup ? PageSetup.Setup->GetFooterMargin() : 0.3;
}

void TSheet::SetPrintMargins(double left, double top, double right, double bottom, double header, double footer) {
  PageSetup.LeftMargin = left;
  PageSetup.TopMargin = top;
  PageSetup.RightMargin = right;
  PageSetup.BottomMargin = bottom;
  PageSetup.EnsureSetup(IsChartSheet());
  PageSetup.Setup->SetHeaderMargin(header);
  PageSetup.Setup->SetFooterMargin(footer);
}

// Not const: reading the print options creates the setup record when missing.
int32_t TSheet::GetPrintOptions() {
  PageSetup.EnsureSetup(IsChartSheet());
  return PageSetup.Setup->GetPrintOptions(!IsChartSheet());
}

void TSheet::SetPrintOptions(int32_t options) {
  // Options outside 0..65535 raise error 31 with the option's name and the bounds.
  if (options < 0 || options > 65535) DzvRaiseXlsError(31, {plat::UString(u"PrintOptions"), 0, 65535});
  PageSetup.EnsureSetup(IsChartSheet());
  PageSetup.Setup->SetPrintOptions(options);
}

plat::UString TSheet::GetCodeName() const { return CodeName ? CodeName->GetText() : plat::UString(); }

void TSheet::SetCodeName(const plat::UString& name) {
  // An empty name removes the code name record, which GetCodeName reads back as an empty string.
  if (name.empty())
    CodeName.reset();
  else
    CodeName = TCodeNameRecord::Create(name);
}

void TSheet::SetScrollPosition(int32_t pane, int32_t row, int32_t col) {
  Window.EnsureWindow2(GetSheetKind());
  TWindow2Record& window2 = *Window.Window2;
  TPaneRecord* second = Window.Pane.get();
  // The top pane rows and left pane columns come from WINDOW2, the others
  // from the PANE.
  const bool topRows = pane == 1 || pane == 3, leftCols = pane == 2 || pane == 3;
  // When either coordinate needs a pane record that does not exist, nothing is written.
  if (!topRows && second == nullptr) return;
  if (!leftCols && second == nullptr) return;
  (topRows ? window2.TopRow : second->TopRow) = std::max(row, 0);
  (leftCols ? window2.LeftCol : second->LeftCol) = std::max(col, 0);
}

// Reads from the same records SetScrollPosition writes; a missing record reads as 0.
void TSheet::GetScrollPosition(int32_t pane, int32_t& row, int32_t& col) const {
  row = col = 0;
  const TWindow2Record* window2 = Window.Window2.get();
  const TPaneRecord* second = Window.Pane.get();
  const bool topRows = pane == 1 || pane == 3, leftCols = pane == 2 || pane == 3;
  if (topRows) {
    if (window2) row = window2->TopRow;
  } else if (second) {
    row = second->TopRow;
  }
  if (leftCols) {
    if (window2) col = window2->LeftCol;
  } else if (second) {
    col = second->LeftCol;
  }
}

int32_t TSheet::GetActivePane() const {
  // 3 unless the window is frozen with a pane record.
  if (Window.Pane && Window.Window2 && Window.Window2->GetIsFrozen()) return Window.Pane->ActivePane;
  return 3;
}

bool TSheet::GetPrintLandscape() const {
  // Without a setup record chart sheets print landscape and other sheets portrait.
  return PageSetup.Setup ? PageSetup.Setup->GetLandscape(IsChartSheet()) : IsChartSheet();
}

void TSheet::SetPrintLandscape(bool landscape) {
  PageSetup.EnsureSetup(IsChartSheet());
  PageSetup.Setup->SetLandscape(landscape);
}

plat::TBytes TSheet::GetPrinterDriverSettings() const {
  plat::TBytes settings;
  // The settings are the bytes of the PLS record followed by those of each record in its continue
  // chain, in order.
  for (const TxBaseRecord* part = PageSetup.Pls.get(); part != nullptr; part = part->Continue.get())
    settings.insert(settings.end(), part->Data.begin(), part->Data.end());
  return settings;
}

void TSheet::SetPrinterDriverSettings(const plat::TBytes& settings) {
  // Empty settings remove the PLS record and leave the setup record as it is.
  if (settings.empty()) {
    PageSetup.Pls.reset();
    return;
  }
  PageSetup.Pls = TPlsRecord::CreateFromBytes(settings);
  PageSetup.EnsureSetup(IsChartSheet());
  // Clearing the no-printer-data flag makes the setup record use the new driver settings.
  PageSetup.Setup->SetPrintOptions(PageSetup.Setup->GetPrintOptions(!IsChartSheet()) & ~TSetupRecord::NoPrinterData);
}

void TSheet::ClearPrinterDriverSettings() {
  // Without a setup record nothing is changed.
  if (!PageSetup.Setup) return;
  PageSetup.Pls.reset();
  PageSetup.Setup->SetNoPrinterData();
}

void TSheet::SetDefaultPrinterResolution() {
  PageSetup.EnsureSetup(IsChartSheet());
  PageSetup.Setup->SetPrinterDefaults();
}

namespace {

bool IsSheetView(const TViewGuid& view) {
  return std::all_of(view.begin(), view.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

// Any identifier with a nonzero byte is looked up among the custom views; one that matches none
// gives null.
TPageSetup* TSheet::GetPageSetupForView(const TViewGuid& view) {
  if (IsSheetView(view)) return &PageSetup;
  TCustomView* custom = FindCustomView(view);
  return custom ? &custom->PageSetup : nullptr;
}

TAutoFilter* TSheet::GetAutoFilterForView(const TViewGuid& view) {
  if (IsSheetView(view)) return &SortAndFilter.AutoFilter;
  TCustomView* custom = FindCustomView(view);
  return custom ? &custom->AutoFilter : nullptr;
}

// A chart definition counts only when it is not empty.
bool TSheet::HasObjects() const { return (ChartDef && !ChartDef->IsEmpty()) || Drawing->ObjectCount() > 0; }

}  // namespace dzv
