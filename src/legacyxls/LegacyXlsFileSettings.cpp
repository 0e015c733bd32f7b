// The file object's settings: window and print settings of the active
// sheet, panes, workbook options, the autofilter and manual page breaks.
// Some settings reach every kind of sheet; the others reach worksheets
// only and read their default on another kind.

#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsWorkbook.h"

namespace legacyxls {

namespace legacyxlsfilesettings {

// T is deduced from Default, so callers spell it, as in bool(true); the getter's result is cast to
// T. A null sheet, meaning the active sheet is not a worksheet, reads Default.
template <class T, class C, class R>
T Read(const TWorkSheet* w, T Default, R (C::*get)() const) {
  return w ? static_cast<T>((w->*get)()) : Default;
}

// A null sheet drops the value; otherwise Value converts to the setter's parameter type A.
template <class C, class A, class V>
void Write(TWorkSheet* w, void (C::*set)(A), V Value) {
  if (w) (w->*set)(Value);
}

}  // namespace legacyxlsfilesettings

// ---- any sheet

plat::UString TLegacyXlsFile::GetPageHeader() const { return ActiveSheetSection().PageHeader(); }
// The section calls reach the active sheet of any kind and do no null check here.
void TLegacyXlsFile::SetPageHeader(plat::UStringView Value) { ActiveSheetSection().SetPageHeader(Value); }
plat::UString TLegacyXlsFile::GetPageFooter() const { return ActiveSheetSection().PageFooter(); }
void TLegacyXlsFile::SetPageFooter(plat::UStringView Value) { ActiveSheetSection().SetPageFooter(Value); }
TXlsMargins TLegacyXlsFile::GetMargins() const { return ActiveSheetSection().Margins(); }
void TLegacyXlsFile::SetMargins(const TXlsMargins& Value) { ActiveSheetSection().SetMargins(Value); }
int32_t TLegacyXlsFile::GetSheetZoom() const { return ActiveSheetSection().SheetZoom(); }

// Zoom is read on any sheet, but it is set only on worksheets; on another kind the call does
// nothing.
void TLegacyXlsFile::SetSheetZoom(int32_t Value) {
  if (TWorkSheet* w = ActiveWorkSheet()) w->SetSheetZoom(Value);
}

// 1-based cells are lowered, so FreezePanes(2, 1) passes (1, 0).
void TLegacyXlsFile::FreezePanes(int32_t Row, int32_t Col) { ActiveSheetSection().FreezePanes(Row - 1, Col - 1); }

void TLegacyXlsFile::GetFrozenPanes(int32_t& Row, int32_t& Col) const {
  // The section reports 0-based values, which are raised here: 0, 0 reads as 1, 1.
  ActiveSheetSection().GetFrozenPanes(Row, Col);
  ++Row;
  ++Col;
}

void TLegacyXlsFile::SplitWindow(int32_t xOffset, int32_t yOffset) {
  // Split offsets are passed through as given, with no shift.
  ActiveSheetSection().SplitWindow(xOffset, yOffset);
}

void TLegacyXlsFile::GetSplitWindow(int32_t& xOffset, int32_t& yOffset) const {
  ActiveSheetSection().GetSplitWindow(xOffset, yOffset);
}

// ---- worksheets only

bool TLegacyXlsFile::GetShowGridLines() const {
  // A sheet that is not a worksheet reads grid lines as shown.
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), bool(true), &TWorkSheet::ShowGridLines);
}
void TLegacyXlsFile::SetShowGridLines(bool Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetShowGridLines, Value); }

bool TLegacyXlsFile::GetShowGridHeaders() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), bool(true), &TWorkSheet::ShowGridHeaders);
}
void TLegacyXlsFile::SetShowGridHeaders(bool Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetShowGridHeaders, Value); }

bool TLegacyXlsFile::GetPrintGridLines() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), bool(true), &TWorkSheet::PrintGridLines);
}
void TLegacyXlsFile::SetPrintGridLines(bool Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintGridLines, Value); }

bool TLegacyXlsFile::GetPrintHCentered() const {
  // Centering defaults to off.
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), bool(false), &TWorkSheet::PrintHCentered);
}
void TLegacyXlsFile::SetPrintHCentered(bool Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintHCentered, Value); }

bool TLegacyXlsFile::GetPrintVCentered() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), bool(false), &TWorkSheet::PrintVCentered);
}
void TLegacyXlsFile::SetPrintVCentered(bool Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintVCentered, Value); }

bool TLegacyXlsFile::GetPrintToFit() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), bool(false), &TWorkSheet::PrintToFit);
}
void TLegacyXlsFile::SetPrintToFit(bool Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintToFit, Value); }

int32_t TLegacyXlsFile::GetPrintScale() const {
  // The scale defaults to 100.
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), int32_t(100), &TWorkSheet::PrintScale);
}
void TLegacyXlsFile::SetPrintScale(int32_t Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintScale, Value); }

int32_t TLegacyXlsFile::GetPrintNumberOfHorizontalPages() const {
  // Page counts for fit-to-page default to 1.
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), int32_t(1), &TWorkSheet::PrintNumberOfHorizontalPages);
}
void TLegacyXlsFile::SetPrintNumberOfHorizontalPages(int32_t Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintNumberOfHorizontalPages, Value); }

int32_t TLegacyXlsFile::GetPrintNumberOfVerticalPages() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), int32_t(1), &TWorkSheet::PrintNumberOfVerticalPages);
}
void TLegacyXlsFile::SetPrintNumberOfVerticalPages(int32_t Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintNumberOfVerticalPages, Value); }

uint8_t TLegacyXlsFile::GetPrintOptions() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), uint8_t(0), &TWorkSheet::PrintOptions);
}
void TLegacyXlsFile::SetPrintOptions(uint8_t Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintOptions, Value); }

int32_t TLegacyXlsFile::GetPrintPaperSize() const {
  // Paper size defaults to 0.
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), int32_t(0), &TWorkSheet::PrintPaperSize);
}
void TLegacyXlsFile::SetPrintPaperSize(int32_t Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintPaperSize, Value); }

int32_t TLegacyXlsFile::GetPrintCopies() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), int32_t(1), &TWorkSheet::PrintCopies);
}
void TLegacyXlsFile::SetPrintCopies(int32_t Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintCopies, Value); }

int32_t TLegacyXlsFile::GetPrintXResolution() const {
  // Both resolutions default to 600.
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), int32_t(600), &TWorkSheet::PrintXResolution);
}
void TLegacyXlsFile::SetPrintXResolution(int32_t Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintXResolution, Value); }

int32_t TLegacyXlsFile::GetPrintYResolution() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), int32_t(600), &TWorkSheet::PrintYResolution);
}
void TLegacyXlsFile::SetPrintYResolution(int32_t Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetPrintYResolution, Value); }

bool TLegacyXlsFile::GetOutlineSummaryRowsBelowDetail() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), bool(true), &TWorkSheet::OutlineSummaryRowsBelowDetail);
}
void TLegacyXlsFile::SetOutlineSummaryRowsBelowDetail(bool Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetOutlineSummaryRowsBelowDetail, Value); }

bool TLegacyXlsFile::GetOutlineSummaryColsRightOfDetail() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), bool(true), &TWorkSheet::OutlineSummaryColsRightOfDetail);
}
void TLegacyXlsFile::SetOutlineSummaryColsRightOfDetail(bool Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetOutlineSummaryColsRightOfDetail, Value); }

bool TLegacyXlsFile::GetOutlineAutomaticStyles() const {
  return legacyxlsfilesettings::Read(ActiveWorkSheet(), bool(false), &TWorkSheet::OutlineAutomaticStyles);
}
void TLegacyXlsFile::SetOutlineAutomaticStyles(bool Value) { legacyxlsfilesettings::Write(ActiveWorkSheet(), &TWorkSheet::SetOutlineAutomaticStyles, Value); }

TPrinterDriverSettings TLegacyXlsFile::GetPrinterDriverSettings() const {
  const TWorkSheet* w = ActiveWorkSheet();
  // A default-built value when the sheet is not a worksheet.
  return w ? w->PrinterDriverSettings() : TPrinterDriverSettings{};
}

void TLegacyXlsFile::SetPrinterDriverSettings(const TPrinterDriverSettings& Value) {
  if (TWorkSheet* w = ActiveWorkSheet()) w->SetPrinterDriverSettings(Value);
}

// ---- workbook options

bool TLegacyXlsFile::GetOptions1904Dates() const { return GetTWorkbook().Globals().Is1904(); }
// This is a workbook-wide flag; SaveAsText reads it when formatting dates.
void TLegacyXlsFile::SetOptions1904Dates(bool Value) { GetTWorkbook().Globals().SetIs1904(Value); }
bool TLegacyXlsFile::GetOptionsSaveExternalLinkValues() const {
  return GetTWorkbook().Globals().SaveExternalLinkValues();
}
void TLegacyXlsFile::SetOptionsSaveExternalLinkValues(bool Value) {
  GetTWorkbook().Globals().SetSaveExternalLinkValues(Value);
}
bool TLegacyXlsFile::GetOptionsPrecisionAsDisplayed() const {
  return GetTWorkbook().Globals().PrecisionAsDisplayed();
}
void TLegacyXlsFile::SetOptionsPrecisionAsDisplayed(bool Value) {
  GetTWorkbook().Globals().SetPrecisionAsDisplayed(Value);
}

bool TLegacyXlsFile::GetOptionsR1C1() const {
  // Reports the flag of the first worksheet; false when the workbook has none.
  const TSheetList& sheets = GetTWorkbook().Sheets();
  for (int32_t i = 0; i < sheets.Count(); ++i)
    if (const auto* w = dynamic_cast<const TWorkSheet*>(sheets.Items(i))) return w->IsR1C1();
  return false;
}

void TLegacyXlsFile::SetOptionsR1C1(bool Value) {
  // Every worksheet gets the flag, so the first-worksheet read above matches the setting.
  const TSheetList& sheets = GetTWorkbook().Sheets();
  for (int32_t i = 0; i < sheets.Count(); ++i)
    if (auto* w = dynamic_cast<TWorkSheet*>(sheets.Items(i))) w->SetIsR1C1(Value);
}

bool TLegacyXlsFile::GetIsXltTemplate() const { return GetTWorkbook().IsXltTemplate(); }
void TLegacyXlsFile::SetIsXltTemplate(bool Value) { GetTWorkbook().SetIsXltTemplate(Value); }

// ---- autofilter

void TLegacyXlsFile::SetAutoFilter(int32_t row, int32_t col1, int32_t col2) {
  // The sheet index and cells are all passed 0-based.
  if (TWorkSheet* w = ActiveWorkSheet()) w->SetAutoFilter(FActiveSheet - 1, row - 1, col1 - 1, col2 - 1);
}

void TLegacyXlsFile::RemoveAutoFilter() {
  if (TWorkSheet* w = ActiveWorkSheet()) w->RemoveAutoFilter();
}

bool TLegacyXlsFile::HasAutoFilter() const {
  const TWorkSheet* w = ActiveWorkSheet();
  return w && w->HasAutoFilter();
}

bool TLegacyXlsFile::HasAutoFilter(int32_t row, int32_t col) const {
  const TWorkSheet* w = ActiveWorkSheet();
  // False without a worksheet; otherwise the cell is lowered as in SetAutoFilter.
  return w && w->HasAutoFilter(FActiveSheet - 1, row - 1, col - 1);
}

TXlsCellRange TLegacyXlsFile::GetAutoFilterRange() const {
  const TWorkSheet* w = ActiveWorkSheet();
  // Without a worksheet all four edges are -1. Otherwise the 0-based range is raised, so {0, 0, 3,
  // 0} becomes {1, 1, 4, 1}.
  if (!w) return {-1, -1, -1, -1};
  const TXlsCellRange r = w->GetAutoFilterRange(FActiveSheet - 1);
  return {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
}

// ---- manual page breaks

void TLegacyXlsFile::InsertHPageBreak(int32_t Row) {
  // Row is passed as given, without the one-step shift used by the other calls; without a
  // worksheet nothing happens.
  if (TWorkSheet* w = ActiveWorkSheet()) w->InsertHPageBreak(Row);
}
void TLegacyXlsFile::DeleteHPageBreak(int32_t Row) {
  if (TWorkSheet* w = ActiveWorkSheet()) w->DeleteHPageBreak(Row);
}
bool TLegacyXlsFile::HasHPageBreak(int32_t Row) const {
  // False when the active sheet is not a worksheet.
  TWorkSheet* w = ActiveWorkSheet();
  return w && w->HasHPageBreak(Row);
}
void TLegacyXlsFile::InsertVPageBreak(int32_t Col) {
  // Col is passed as given, like Row above.
  if (TWorkSheet* w = ActiveWorkSheet()) w->InsertVPageBreak(Col);
}
void TLegacyXlsFile::DeleteVPageBreak(int32_t Col) {
  if (TWorkSheet* w = ActiveWorkSheet()) w->DeleteVPageBreak(Col);
}
bool TLegacyXlsFile::HasVPageBreak(int32_t Col) const {
  TWorkSheet* w = ActiveWorkSheet();
  return w && w->HasVPageBreak(Col);
}

}  // namespace legacyxls
