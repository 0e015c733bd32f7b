// The file object's formats and sizes: cell formats and fonts as the API's
// values, the palette, row and column formats, sizes, hidden states,
// autofit, outline levels and merged cells of the active sheet.

#include "legacyxls/DzvMessages.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsAutofit.h"
#include "legacyxls/XlsWorkbook.h"

namespace legacyxls {

namespace legacyxlsfileformats {

// Position in the FONT list of a font index: there is no font 4.
int32_t FontPosition(int32_t index) { return index > 4 ? index - 1 : index == 4 ? 0 : index; }

// Each side of a 0-based range moves up by 1, so {0, 0, 2, 3} becomes {1, 1, 3, 4}.
TXlsCellRange OneBased(const TXlsCellRange& r) { return {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1}; }

// What the fitting loops read of the file object.
class FileAutofit : public TAutofitWorkbook {
 public:
  // Holds only a reference, so it must not outlive the file object. Each fitting call below builds
  // one on the stack.
  explicit FileAutofit(TLegacyXlsFile& file) : file_(file) {}
  // XF indexes outside the list read as XF 0's number format, through GetFormatList.
  plat::UString NumberFormatOfXF(int32_t XF) override { return file_.GetFormatList(XF).Format; }
  bool Dates1904() override { return file_.GetOptions1904Dates(); }
  // Width changes go through the file object's SetColumnWidth, which works on the active sheet and
  // calls RestoreObjectCoords after each change.
  void SetColumnWidth(int32_t aCol, int32_t Value) override { file_.SetColumnWidth(aCol, Value); }

 private:
  TLegacyXlsFile& file_;
};

}  // namespace legacyxlsfileformats

// ---- formats and fonts

int32_t TLegacyXlsFile::FormatListCount() const { return GetTWorkbook().Globals().XF().Count(); }

TDzvFormat TLegacyXlsFile::GetFormatList(int32_t index) const {
  TWorkbookGlobals& g = GetTWorkbook().Globals();
  // An out-of-range index reads XF 0 instead of failing.
  if (index < 0 || index >= g.XF().Count()) index = 0;
  // The XF is expanded into a TDzvFormat using the workbook's font and number-format lists.
  return g.XF().Items(index)->DzvFormat(g.Fonts(), g.Formats());
}

void TLegacyXlsFile::SetFormatList(int32_t index, const TDzvFormat& Value) {
  TWorkbookGlobals& g = GetTWorkbook().Globals();
  // Writing outside the list once replaced XF 0, the format of every cell
  // without one of its own.
  if (index < 0 || index >= g.XF().Count())
    RaiseXls(msg::ErrIndexOutOfRange, {index, u"FormatList", 0, g.XF().Count() - 1});
  // Replaces the record at the checked index with one built from Value.
  g.XF().SetItem(index, TXFRecord::CreateFromFormat(Value, g.Fonts(), g.Formats()));
}

int32_t TLegacyXlsFile::AddFormat(const TDzvFormat& Fmt) {
  TWorkbookGlobals& g = GetTWorkbook().Globals();
  // The record is built first so FindFormat can compare it. When a match exists the new record is
  // dropped and the old index is returned, so adding the same format twice gives one index.
  std::unique_ptr<TXFRecord> xf = TXFRecord::CreateFromFormat(Fmt, g.Fonts(), g.Formats());
  int32_t index = -1;
  if (g.XF().FindFormat(*xf, index)) return index;
  // Otherwise, the index that Add returns for the appended record.
  return g.XF().Add(std::move(xf));
}

// One more than the FONT records, because index 4 is skipped. Six records give indexes 0 to 3, 5
// and 6, and a count of 7.
int32_t TLegacyXlsFile::FontListCount() const { return GetTWorkbook().Globals().Fonts().Count() + 1; }

TDzvFont TLegacyXlsFile::GetFontList(int32_t index) const {
  TWorkbookGlobals& g = GetTWorkbook().Globals();
  int32_t p = legacyxlsfileformats::FontPosition(index);
  // Index 4 and any index past the list both read as font 0.
  if (p < 0 || p >= g.Fonts().Count()) p = 0;
  return g.Fonts().Items(p)->DzvFont();
}

void TLegacyXlsFile::SetFontList(int32_t index, const TDzvFont& Value) {
  // Index 4 has no record of its own, so writing to it does nothing rather than replacing font 0.
  if (index == 4) return;
  TWorkbookGlobals& g = GetTWorkbook().Globals();
  const int32_t p = legacyxlsfileformats::FontPosition(index);
  // As with formats: outside the list this once replaced font 0.
  if (p < 0 || p >= g.Fonts().Count()) RaiseXls(msg::ErrIndexOutOfRange, {index, u"FontList", 0, FontListCount() - 1});
  g.Fonts().SetItem(p, TFontRecord::CreateFromDzvFont(Value));
}

int32_t TLegacyXlsFile::AddFont(const TDzvFont& Fmt) { return GetTWorkbook().Globals().Fonts().AddFont(Fmt); }

BooleanArray TLegacyXlsFile::GetUsedPaletteColors() const {
  TWorkbookGlobals& g = GetTWorkbook().Globals();
  return g.XF().GetUsedColors(57, g.Fonts());
}

TColor TLegacyXlsFile::GetColorPalette(TColorPaletteRange Index) const {
  // Palette indexes count from 1 here and from 0 in the globals.
  return GetTWorkbook().Globals().GetColorPalette(Index - 1);
}

void TLegacyXlsFile::SetColorPalette(TColorPaletteRange Index, TColor Value) {
  GetTWorkbook().Globals().SetColorPalette(Index - 1, Value);
}

// ---- row and column formats and sizes

int32_t TLegacyXlsFile::GetColumnFormat(int32_t aColumn) const {
  TWorkSheet* w = ActiveWorkSheet();
  // With no active sheet, a column reports -1 while a row reports 0.
  return w ? w->GetColFormat(aColumn - 1) : -1;
}

void TLegacyXlsFile::SetColumnFormat(int32_t aColumn, int32_t Value) {
  if (TWorkSheet* w = ActiveWorkSheet()) w->SetColFormat(aColumn - 1, Value);
}

int32_t TLegacyXlsFile::GetRowFormat(int32_t aRow) const {
  TWorkSheet* w = ActiveWorkSheet();
  return w ? w->GetRowFormat(aRow - 1) : 0;
}

void TLegacyXlsFile::SetRowFormat(int32_t aRow, int32_t Value) {
  if (TWorkSheet* w = ActiveWorkSheet()) w->SetRowFormat(aRow - 1, Value);
}

int32_t TLegacyXlsFile::GetColumnWidth(int32_t aCol) const {
  TWorkSheet* w = ActiveWorkSheet();
  return w ? w->GetColWidth(aCol - 1) : 0;
}

void TLegacyXlsFile::SetColumnWidth(int32_t aCol, int32_t Value) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  w->SetColWidth(aCol - 1, Value);
  // Changes of width, height or hidden state are followed by RestoreObjectCoords; the format,
  // outline and merge setters are not.
  RestoreObjectCoords();
}

int32_t TLegacyXlsFile::GetColumnWidthHiddenIsZero(int32_t aCol) const {
  TWorkSheet* w = ActiveWorkSheet();
  // Same as GetColumnWidth, but with the second argument true.
  return w ? w->GetColWidth(aCol - 1, true) : 0;
}

int32_t TLegacyXlsFile::GetRowHeight(int32_t aRow) const {
  TWorkSheet* w = ActiveWorkSheet();
  return w ? w->GetRowHeight(aRow - 1) : 0;
}

void TLegacyXlsFile::SetRowHeight(int32_t aRow, int32_t Value) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  w->SetRowHeight(aRow - 1, Value);
  RestoreObjectCoords();
}

int32_t TLegacyXlsFile::GetRowHeightHiddenIsZero(int32_t aRow) const {
  TWorkSheet* w = ActiveWorkSheet();
  return w ? w->GetRowHeight(aRow - 1, true) : 0;
}

bool TLegacyXlsFile::GetRowHidden(int32_t aRow) const {
  TWorkSheet* w = ActiveWorkSheet();
  return w && w->GetRowHidden(aRow - 1);
}

void TLegacyXlsFile::SetRowHidden(int32_t aRow, bool Value) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  w->SetRowHidden(aRow - 1, Value);
  RestoreObjectCoords();
}

bool TLegacyXlsFile::GetColumnHidden(int32_t aCol) const {
  TWorkSheet* w = ActiveWorkSheet();
  // Only columns 1 to 256 are looked up. Any other column reads as not hidden, and the setter
  // ignores it.
  return w && aCol >= 1 && aCol <= 256 && w->GetColHidden(aCol - 1);
}

void TLegacyXlsFile::SetColumnHidden(int32_t aCol, bool Value) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w || aCol < 1 || aCol > 256) return;
  w->SetColHidden(aCol - 1, Value);
  RestoreObjectCoords();
}

bool TLegacyXlsFile::GetAutoRowHeight(int32_t Row) const {
  TWorkSheet* w = ActiveWorkSheet();
  // With no active sheet, every row counts as auto height.
  return !w || w->Cells().RowList().IsAutoRowHeight(Row - 1);
}

void TLegacyXlsFile::SetAutoRowHeight(int32_t Row, bool Value) {
  if (TWorkSheet* w = ActiveWorkSheet()) w->Cells().RowList().AutoRowHeight(Row - 1, Value);
}

int32_t TLegacyXlsFile::GetDefaultColWidth() const {
  TWorkSheet* w = ActiveWorkSheet();
  // Without an active sheet, fixed defaults are returned: 10 here and 255 for the row height.
  return w ? w->DefColWidth() : 10;
}

int32_t TLegacyXlsFile::GetDefaultRowHeight() const {
  TWorkSheet* w = ActiveWorkSheet();
  return w ? w->DefRowHeight() : 255;
}

bool TLegacyXlsFile::IsEmptyRow(int32_t aRow) const {
  TWorkSheet* w = ActiveWorkSheet();
  return !w || !w->Cells().RowList().HasRow(aRow - 1);
}

// ---- autofit

void TLegacyXlsFile::AutofitRow(int32_t row1, int32_t row2, bool AutofitNotAutofittingRows, bool keepHeightAutomatic,
                                long double adjustment) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  legacyxlsfileformats::FileAutofit fit(*this);
  // Rows go from 1-based to 0-based, and the adjustment is narrowed from long double to double.
  w->RecalcRowHeights(fit, row1 - 1, row2 - 1, AutofitNotAutofittingRows, keepHeightAutomatic,
                      static_cast<double>(adjustment));
  RestoreObjectCoords();
}

void TLegacyXlsFile::AutofitCol(int32_t Col1, int32_t Col2, bool IgnoreStrings, long double Adjustment) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  legacyxlsfileformats::FileAutofit fit(*this);
  w->RecalcColWidths(fit, Col1 - 1, Col2 - 1, IgnoreStrings, static_cast<double>(Adjustment));
  RestoreObjectCoords();
}

void TLegacyXlsFile::AutofitRowsOnWorkbook(bool AutofitNotAutofittingRows, bool KeepSizesAutomatic,
                                           long double Adjustment) {
  TWorkbook& book = GetTWorkbook();
  legacyxlsfileformats::FileAutofit fit(*this);
  for (int32_t i = 0; i < book.Sheets().Count(); ++i) {
    // Every worksheet of the workbook is fitted, not only the active one; other sheet kinds are
    // skipped.
    auto* w = dynamic_cast<TWorkSheet*>(book.Sheets().Items(i));
    if (!w) continue;
    const int32_t slots = w->Cells().CellList().RowSlots();
    // Each sheet covers row slots 0 to RowSlots - 1; with no slots the range is 0 to -1.
    w->RecalcRowHeights(fit, 0, slots - 1, AutofitNotAutofittingRows, KeepSizesAutomatic,
                        static_cast<double>(Adjustment));
    // RestoreObjectCoords is called per sheet by its 0-based position in the sheet list.
    book.RestoreObjectCoords(i);
  }
}

// ---- outline levels

int32_t TLegacyXlsFile::GetRowOutlineLevel(int32_t aRow) const {
  TWorkSheet* w = ActiveWorkSheet();
  return w ? w->GetRowOutlineLevel(aRow - 1) : 0;
}

void TLegacyXlsFile::SetRowOutlineLevel(int32_t FirstRow, int32_t LastRow, int32_t Value) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  // Each row in the inclusive range is set on its own; FirstRow above LastRow sets nothing.
  for (int32_t r = FirstRow; r <= LastRow; ++r) w->SetRowOutlineLevel(r - 1, Value);
}

int32_t TLegacyXlsFile::GetColOutlineLevel(int32_t aCol) const {
  TWorkSheet* w = ActiveWorkSheet();
  return w ? w->GetColOutlineLevel(aCol - 1) : 0;
}

void TLegacyXlsFile::SetColOutlineLevel(int32_t FirstCol, int32_t LastCol, int32_t Level) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  // Same as for rows, one column at a time.
  for (int32_t c = FirstCol; c <= LastCol; ++c) w->SetColOutlineLevel(c - 1, Level);
}

// ---- merged cells

TXlsCellRange TLegacyXlsFile::GetCellMergedBounds(int32_t aRow, int32_t aCol) const {
  TWorkSheet* w = ActiveWorkSheet();
  // Another kind of sheet has no merged cells: the cell itself.
  return w ? legacyxlsfileformats::OneBased(w->CellMergedBounds(aRow - 1, aCol - 1)) : TXlsCellRange{aCol, aRow, aCol, aRow};
}

int32_t TLegacyXlsFile::CellMergedListCount() const {
  TWorkSheet* w = ActiveWorkSheet();
  return w ? w->CellMergedListCount() : 0;
}

TXlsCellRange TLegacyXlsFile::GetCellMergedList(int32_t index) const {
  TWorkSheet* w = ActiveWorkSheet();
  // With no active sheet, a single-cell range at 1,1 is returned.
  return w ? legacyxlsfileformats::OneBased(w->CellMergedList(index)) : TXlsCellRange{1, 1, 1, 1};
}

void TLegacyXlsFile::MergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol) {
  // Both corners go from 1-based to 0-based before the worksheet merges them.
  if (TWorkSheet* w = ActiveWorkSheet()) w->MergeCells(FirstRow - 1, FirstCol - 1, LastRow - 1, LastCol - 1);
}

void TLegacyXlsFile::UnMergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol) {
  if (TWorkSheet* w = ActiveWorkSheet()) w->UnMergeCells(FirstRow - 1, FirstCol - 1, LastRow - 1, LastCol - 1);
}

}  // namespace legacyxls
