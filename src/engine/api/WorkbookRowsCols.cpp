// Rows and columns of the workbook object: counts, heights and widths,
// hidden state, options and formats, outline levels, keep-together levels,
// autofit, automatic page breaks, column information between workbooks, and
// the sizes the sheet metrics read. Rows and columns are 1-based here and
// 0-based in the sheet model.

#include <algorithm>
#include <cmath>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Autofit.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/RenderFactory.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/RichString.h"
#include "engine/core/RowColSize.h"
#include "engine/core/UIRectangle.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XFRecordList.h"

namespace dzv {

namespace {

// Each public method checks its 1-based row, column or sheet, then calls the sheet model with the
// index minus one. RowSheet, ColSheet and their "On" variants do this checking for most of them,
// and the range setters check both ends themselves. Two adapters pass the workbook object to lower
// code. TAutofitWorkbook is built on the stack for each autofit call and reads the active sheet's
// cells directly when the workbook object gives no text. TSpreadsheetRowColSize is created once
// and kept in rowColSize_ for the sheet metrics. Autofit always recalculates before it builds its
// adapter. Copying column information between workbooks turns the source's formats into equal
// formats of this workbook.
constexpr int32_t kMaxRowHeight = 8192;

// What autofit reads of the workbook: the workbook object itself, with the
// text and the format of a cell taken from the sheet when the workbook
// object does not give them (rows and columns 1-based).
class TAutofitWorkbook final : public IWorkbookApi {
 public:
  // Holds references only, so it must not outlive the workbook object or the sheet; every use in
  // this file is a local that ends with the call.
  TAutofitWorkbook(TDzvSpreadsheet& book, TSheet& sheet) : book_(book), sheet_(sheet) {}

  TDzvFont GetFont(int32_t index) override { return book_.GetFont(index); }
  int32_t AddFont(const TDzvFont& font) override { return book_.AddFont(font); }
  IRowColSize* GetRowColSize() override { return book_.GetRowColSize(); }
  bool GetRowHidden(int32_t row) override { return book_.GetRowHidden(row); }
  bool GetColHidden(int32_t col) override { return book_.GetColHidden(col); }
  int32_t GetColWidth(int32_t col) override { return book_.GetColWidth(col); }
  // The range comes back 1-based, because GetMergedCell adds one to the sheet's 0-based range.
  void GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) override {
    range = book_.GetMergedCell(row, col);
  }
  bool GetSheetRightToLeft() override { return book_.GetSheetRightToLeft(); }
  int32_t GetRowOutlineLevel(int32_t row) override { return book_.GetRowOutlineLevel(row); }
  int32_t GetColOutlineLevel(int32_t col) override { return book_.GetColOutlineLevel(col); }
  void SetColWidthInternal(int32_t col, int32_t width) override { book_.SetColWidthInternal(col, width); }

  // The workbook object's own text comes first, and the stored cell is read only when that text is
  // empty. An empty cell leaves the text empty.
  void GetRichStringFromCell(int32_t row, int32_t col, TRichString& text) override {
    book_.GetRichStringFromCell(row, col, text);
    if (!text.GetValue().empty()) return;
    // The stored value as it stands: texts with their runs, numbers and
    // Booleans in their plain form.
    int32_t xf = 0;
    TCellValue value;
    sheet_.Cells->GetValueAndXF(row - 1, col - 1, -1, value, xf);
    if (value.IsString())
      text = value.GetAsRichString();
    else if (!value.IsEmpty())
      text = TRichString::Create(value.ToString());
  }

  // Picks the first format that applies, in this order: the cell's own XF, then the row's format,
  // then the column's format, then 0. For example, a cell with no XF of its own (-1) in a row
  // formatted with 5 gives 5, whatever the column has.
  int32_t GetCellVisibleXF(int32_t row, int32_t col) override {
    const int32_t own = sheet_.Cells->GetXF(row - 1, col - 1, -1);
    if (own >= 0) return own;
    const int32_t rowXF = sheet_.GetRowFormat(row - 1);
    if (rowXF >= 0) return rowXF;
    const int32_t colXF = sheet_.GetColFormat(col - 1);
    return colXF >= 0 ? colXF : 0;
  }

 private:
  TDzvSpreadsheet& book_;
  TSheet& sheet_;
};

// The sizes of the active sheet for the sheet metrics and object anchors,
// answered by the workbook object's slots.
class TSpreadsheetRowColSize final : public IRowColSize {
 public:
  // Each size is asked of the workbook object at the moment of the call, so column widths follow
  // whichever sheet is active then, not the one active when this object was made.
  explicit TSpreadsheetRowColSize(TDzvSpreadsheet& book) : book_(book) {}

  int32_t GetDefaultRowHeight() const override { return book_.GetSheetDefaultRowHeight(false); }
  bool IsEmptyRow(int32_t row) const override { return book_.IsEmptyRow(row); }
  int32_t GetRowHeight(int32_t row, bool hiddenIsZero) const override {
    return book_.GetRowHeightHidden(row, hiddenIsZero);
  }
  int32_t GetColWidth(int32_t col, bool hiddenIsZero) const override {
    return book_.GetColWidthHidden(col, hiddenIsZero);
  }
  TCachedFontWidth GetCachedFontWidth() const override { return book_.GetCachedFontWidths(); }
  void SetCachedFontWidth(const TCachedFontWidth& value) override { book_.SetCachedFontWidths(value); }
  int32_t GetDefaultColWidth() const override { return book_.GetDefaultColWidth(); }
  bool GetHalfScale() const override { return book_.GetShowFormulaText(); }
  TDzvFont GetDefaultFont() const override { return book_.GetDefaultFont(); }
  double GetColSizeFactor() const override { return book_.GetRowColSizeFactor1(); }
  double GetRowSizeFactor() const override { return book_.GetRowColSizeFactor2(); }
  int32_t GetScalePercent() const override { return book_.GetScreenScaling(); }

 private:
  TDzvSpreadsheet& book_;
};

// The source's cell XF as an equal XF of dest, added when missing.
int32_t TranslateXF(TWorkbookGlobals& source, TWorkbookGlobals& dest, int32_t xf) {
  if (xf < 0 || xf >= source.CellXFs.Count()) return 0;
  std::unique_ptr<TXFRecord> record =
      TXFRecord::CreateFromDzvFormat(source.GetCellFormat(xf), true, dest.FormatTables(), false);
  int32_t index;
  if (!dest.CellXFs.FindXF(*record, index)) index = dest.CellXFs.Add(std::move(record));
  return index;
}

// Bundles the autofit arguments of the public methods into the limits struct that the autofit
// routines take.
TAutofitLimits LimitsOf(double adjustment, int32_t fixedAdjustment, int32_t minimum, int32_t maximum,
                        int32_t mergedMode) {
  TAutofitLimits limits;
  limits.Factor = adjustment;
  limits.FixedAddition = fixedAdjustment;
  limits.Min = minimum;
  limits.Max = maximum;
  limits.MergedMode = mergedMode;
  return limits;
}

}  // namespace

// ---- the interfaces of the lower folders ----

IRowColSize* TDzvSpreadsheet::GetRowColSize() {
  // Made on the first call and kept afterwards. The returned raw pointer stays valid only while
  // rowColSize_ still holds the object.
  if (!rowColSize_) rowColSize_ = std::make_shared<TSpreadsheetRowColSize>(*this);
  return rowColSize_.get();
}

// The active sheet (or the given one) after the checks of a row or a column
// operation.
TSheet& TDzvSpreadsheet::RowSheet(int32_t row) const {
  // Most single-row methods get their sheet here, so the row check has always run before they use
  // row - 1.
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  return sheet;
}

TSheet& TDzvSpreadsheet::ColSheet(int32_t col) const {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(col, false);
  return sheet;
}

// Unlike RowSheet, this does not use the active sheet: it checks the model and the 1-based sheet
// number, then returns sheet - 1 of the model.
TSheet& TDzvSpreadsheet::RowSheetOn(int32_t sheet, int32_t row) const {
  CheckModel();
  CheckSheet(sheet);
  CheckRow(row, false);
  return model_->Sheet(sheet - 1);
}

TSheet& TDzvSpreadsheet::ColSheetOn(int32_t sheet, int32_t col) const {
  CheckModel();
  CheckSheet(sheet);
  CheckCol(col, false);
  return model_->Sheet(sheet - 1);
}

// Overload with a sheet number; it forwards to GetRowHeightOnSheet.
int32_t TDzvSpreadsheet::GetRowHeight(int32_t sheet, int32_t row, bool hiddenAsZero) {
  return GetRowHeightOnSheet(sheet, row, hiddenAsZero);
}

int32_t TDzvSpreadsheet::GetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) {
  return GetColWidthOnSheet(sheet, col, hiddenAsZero);
}

// Writes straight to the active sheet with no column check, unlike SetColWidth; autofit reaches it
// through TAutofitWorkbook.
void TDzvSpreadsheet::SetColWidthInternal(int32_t col, int32_t width) {
  ActiveSheetObject().SetColWidth(col - 1, width);
}

// ---- keep-together levels and page breaks ----

bool TDzvSpreadsheet::HasKeepRowsTogether() {
  CheckModel();
  return ActiveSheetObject().Cells->HasRowGroupLevels();
}

bool TDzvSpreadsheet::HasKeepColsTogether() {
  CheckModel();
  return ActiveSheetObject().ColInfo.HasKeepColsTogether();
}

// Writes, for every row from 1 to GetRowCount, that row's group level as a number cell in column
// col with format xf. Rows at level 0 get a cell too.
void TDzvSpreadsheet::WriteKeepRowsTogetherLevels(int32_t col, int32_t xf) {
  TSheet& sheet = ColSheet(col);
  const int32_t rows = GetRowCount();
  for (int32_t row = 1; row <= rows; ++row)
    sheet.Cells->SetCellFromNumber(row - 1, col - 1, xf, sheet.Cells->GetRowGroupLevel(row - 1));
}

// The column counterpart: across every column counted with column formats, it writes each column's
// keep-together level as a number cell in the given row.
void TDzvSpreadsheet::WriteKeepColsTogetherLevels(int32_t row, int32_t xf) {
  TSheet& sheet = RowSheet(row);
  const int32_t cols = GetColCountWithColumnFormats();
  for (int32_t col = 1; col <= cols; ++col)
    sheet.Cells->SetCellFromNumber(row - 1, col - 1, xf, sheet.ColInfo.GetKeepColsTogether(col - 1));
}

// Page scale must be 50 to 100 and the percentage 0 to 100. Both rectangles are passed empty.
int32_t TDzvSpreadsheet::AutoPageBreaks(int32_t percentOfUsedSheet, int32_t pageScale) {
  CheckActiveSheet();
  CheckParameterRange(percentOfUsedSheet, 0, 100, DzvParam::PercentOfUsedSheet);
  CheckParameterRange(pageScale, 50, 100, DzvParam::PageScale);
  return TRenderFactory::GetFactory().AutoPageBreaks(*this, percentOfUsedSheet, TUIRectangle(), TUIRectangle(),
                                                     pageScale);
}

// The same bounds go in as both rectangles, and the scale is fixed at 100.
int32_t TDzvSpreadsheet::AutoPageBreaksInRect(int32_t percentOfUsedSheet, const TUIRectangle& pageBounds) {
  CheckActiveSheet();
  CheckParameterRange(percentOfUsedSheet, 0, 100, DzvParam::PercentOfUsedSheet);
  return TRenderFactory::GetFactory().AutoPageBreaks(*this, percentOfUsedSheet, pageBounds, pageBounds, 100);
}

// ---- counts and formats ----

int32_t TDzvSpreadsheet::GetRowCountOnSheet(int32_t sheet) { return model_->Sheet(sheet - 1).Cells->Count(); }

// With includeFormats, it walks the column runs from the end of the list and takes the first one
// that stops short of MaxColumn. For example, cells giving 3 and runs ending at 9 and at
// MaxColumn: the MaxColumn run is skipped and the count becomes max(3, 9 + 1) = 10.
int32_t TDzvSpreadsheet::GetColCountOnSheet(int32_t sheet, bool includeFormats) {
  const TSheet& s = model_->Sheet(sheet - 1);
  int32_t count = s.Cells->GetColCount();
  if (!includeFormats) return count;
  const TColInfoList& columns = s.ColInfo;
  for (int32_t i = columns.Count() - 1; i >= 0; --i) {
    // A run that reaches the last column formats whole rows: the run before counts.
    if (columns.Items(i).Last >= DzvConsts::MaxColumn()) continue;
    count = std::max(count, columns.Items(i).Last + 1);
    break;
  }
  return count;
}

// A row is empty when it has no row record, whatever its height or format would read as.
bool TDzvSpreadsheet::IsEmptyRow(int32_t row) {
  TSheet& sheet = RowSheet(row);
  return !sheet.Cells->HasRowRecord(row - 1);
}

// A column is empty when the sheet holds no column information entry for it.
bool TDzvSpreadsheet::IsEmptyColumn(int32_t col) {
  TSheet& sheet = ColSheet(col);
  return !sheet.HasColInfo(col - 1);
}

int32_t TDzvSpreadsheet::GetRowFormat(int32_t row) {
  TSheet& sheet = RowSheet(row);
  return sheet.GetRowFormat(row - 1);
}

int32_t TDzvSpreadsheet::GetRowFormatOnSheet(int32_t sheet, int32_t row) {
  return RowSheetOn(sheet, row).GetRowFormat(row - 1);
}

// The XF is passed on as given; only the column setters raise a negative XF to 0.
void TDzvSpreadsheet::SetRowFormat(int32_t row, int32_t xf, bool resetCells) {
  TSheet& sheet = RowSheet(row);
  sheet.SetRowFormat(row - 1, xf, resetCells);
}

int32_t TDzvSpreadsheet::GetColFormat(int32_t col) {
  TSheet& sheet = ColSheet(col);
  return sheet.GetColFormat(col - 1);
}

int32_t TDzvSpreadsheet::GetColFormatOnSheet(int32_t sheet, int32_t col) {
  return ColSheetOn(sheet, col).GetColFormat(col - 1);
}

void TDzvSpreadsheet::SetColFormat(int32_t col, int32_t xf, bool resetCells) {
  SetColFormatRange(col, col, xf, resetCells);
}

void TDzvSpreadsheet::SetColFormatRange(int32_t firstCol, int32_t lastCol, int32_t xf, bool resetCells) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(firstCol, false);
  CheckCol(lastCol, false);
  // A negative XF becomes 0. A single column that already carries this XF returns early when
  // resetCells is false, leaving the sheet untouched: SetColFormat(3, 7, false) on a column
  // already at 7 does nothing.
  xf = std::max(xf, 0);
  if (firstCol == lastCol && sheet.HasColInfo(firstCol - 1) && sheet.GetColFormat(firstCol - 1) == xf && !resetCells)
    return;
  sheet.SetColFormatRange(firstCol - 1, lastCol - 1, xf, resetCells);
}

// A row's or column's format with the masked parts of a format applied; the
// stored cells take the same parts one by one, each keeping the rest of what
// it shows.
void TDzvSpreadsheet::SetRowFormatApply(int32_t row, const TDzvFormat& format, const TDzvApplyFormat& apply,
                                        bool resetCells) {
  TSheet& sheet = RowSheet(row);
  // Starts from the row's current format, or format 0 when the row has none (-1). The masked parts
  // are copied into it, and the result is stored as the row's format without resetting cells.
  TDzvFormat current = GetFormat(std::max(0, sheet.GetRowFormat(row - 1)));
  apply.Apply(current, format);
  sheet.SetRowFormat(row - 1, AddFormat(current), false);
  if (!resetCells || !sheet.Cells) return;
  const TCellAndRowRecordList* list = sheet.Cells->GetRowList(row - 1);
  // Each stored cell of the row then gets the same masked parts applied to its own format. Columns
  // become 1-based again for SetCellFormatApply.
  for (int32_t i = list ? list->Count() - 1 : -1; i >= 0; --i) {
    const int32_t col = list->GetItem(i).GetCol() + 1;
    SetCellFormatApply(row, col, row, col, format, apply, false);
  }
}

void TDzvSpreadsheet::SetColFormatApply(int32_t col, const TDzvFormat& format, const TDzvApplyFormat& apply,
                                        bool resetCells) {
  TSheet& sheet = ColSheet(col);
  TDzvFormat current = GetFormat(std::max(0, sheet.GetColFormat(col - 1)));
  apply.Apply(current, format);
  // Goes through SetColFormatRange, so an unchanged column format is skipped there.
  SetColFormatRange(col, col, AddFormat(current), false);
  if (!resetCells || !sheet.Cells) return;
  // Visits every row index below the cell list's count and touches only cells that carry their own
  // XF (>= 0).
  for (int32_t row = 0; row < sheet.Cells->Count(); ++row)
    if (sheet.Cells->GetXF(row, col - 1, -1) >= 0) SetCellFormatApply(row + 1, col, row + 1, col, format, apply, false);
}

// ---- options ----

int32_t TDzvSpreadsheet::GetRowOptions(int32_t row) {
  TSheet& sheet = RowSheet(row);
  return sheet.GetRowOptions(row - 1);
}

void TDzvSpreadsheet::SetRowOptions(int32_t row, int32_t options) {
  TSheet& sheet = RowSheet(row);
  // Only the low eight bits are stored: 0x1FF becomes 0xFF.
  sheet.SetRowOptions(row - 1, options & 0xFF);
}

int32_t TDzvSpreadsheet::GetColOptions(int32_t col) {
  TSheet& sheet = ColSheet(col);
  return sheet.GetColOptions(col - 1);
}

void TDzvSpreadsheet::SetColOptions(int32_t col, int32_t options) {
  TSheet& sheet = ColSheet(col);
  sheet.SetColOptions(col - 1, options);
}

// ---- heights and widths ----

int32_t TDzvSpreadsheet::GetRowHeight(int32_t row) {
  TSheet& sheet = RowSheet(row);
  return sheet.GetRowHeight(row - 1, false);
}

int32_t TDzvSpreadsheet::GetRowHeightOnSheet(int32_t sheet, int32_t row, bool hiddenIsZero) {
  return RowSheetOn(sheet, row).GetRowHeight(row - 1, hiddenIsZero);
}

void TDzvSpreadsheet::SetRowHeight(int32_t row, int32_t height) {
  TSheet& sheet = RowSheet(row);
  // Heights are clamped to 0..kMaxRowHeight: 10000 becomes 8192 and -5 becomes 0.
  sheet.SetRowHeight(row - 1, std::clamp(height, 0, kMaxRowHeight));
}

int32_t TDzvSpreadsheet::GetColWidth(int32_t col) { return GetColWidthHidden(col, false); }

int32_t TDzvSpreadsheet::GetColWidthHidden(int32_t col, bool hiddenIsZero) {
  TSheet& sheet = ColSheet(col);
  return sheet.GetColWidth(col - 1, hiddenIsZero);
}

int32_t TDzvSpreadsheet::GetColWidthOnSheet(int32_t sheet, int32_t col, bool hiddenIsZero) {
  return ColSheetOn(sheet, col).GetColWidth(col - 1, hiddenIsZero);
}

void TDzvSpreadsheet::SetColWidth(int32_t col, int32_t width) {
  TSheet& sheet = ColSheet(col);
  sheet.SetColWidth(col - 1, width);
}

void TDzvSpreadsheet::SetColWidthRange(int32_t firstCol, int32_t lastCol, int32_t width) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(firstCol, false);
  CheckCol(lastCol, false);
  // Both ends are checked first; a reversed range then does nothing.
  if (firstCol > lastCol) return;
  sheet.SetColWidthRange(firstCol - 1, lastCol - 1, width);
}

int32_t TDzvSpreadsheet::GetSheetDefaultRowHeight(bool fromFont) {
  return ActiveSheetObject().GetDefaultRowHeightEx(fromFont);
}

// ---- hidden state ----

bool TDzvSpreadsheet::GetRowHidden(int32_t row) {
  TSheet& sheet = RowSheet(row);
  return sheet.GetRowHidden(row - 1);
}

bool TDzvSpreadsheet::GetRowHiddenOnSheet(int32_t sheet, int32_t row) {
  return RowSheetOn(sheet, row).GetRowHidden(row - 1);
}

void TDzvSpreadsheet::SetRowHidden(int32_t row, bool hidden) {
  TSheet& sheet = RowSheet(row);
  sheet.SetRowHidden(row - 1, hidden);
}

bool TDzvSpreadsheet::GetColHidden(int32_t col) {
  TSheet& sheet = ColSheet(col);
  return sheet.GetColHidden(col - 1);
}

void TDzvSpreadsheet::SetColHidden(int32_t col, bool hidden) { SetColHiddenRange(col, col, hidden); }

void TDzvSpreadsheet::SetColHiddenRange(int32_t firstCol, int32_t lastCol, bool hidden) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(firstCol, false);
  CheckCol(lastCol, false);
  // Goes column by column so that only columns whose state changes are written.
  for (int32_t col = firstCol; col <= lastCol; ++col) {
    // Only the columns whose state changes; a column shown without an entry
    // keeps having none.
    if (sheet.GetColHidden(col - 1) == hidden) continue;
    sheet.SetColHiddenRange(col - 1, col - 1, hidden);
  }
}

bool TDzvSpreadsheet::IsRowAutoHeight(int32_t row) {
  TSheet& sheet = RowSheet(row);
  return sheet.Cells->IsRowAutoHeight(row - 1);
}

void TDzvSpreadsheet::SetRowAutoHeight(int32_t row, bool automatic) {
  TSheet& sheet = RowSheet(row);
  sheet.Cells->SetRowAutoHeight(row - 1, automatic);
}

// ---- autofit ----

void TDzvSpreadsheet::AutofitRows(int32_t firstRow, int32_t lastRow, bool autofitCustomRows, bool keepAutomatic,
                                  double adjustment, int32_t fixedAdjustment, int32_t minimum, int32_t maximum,
                                  int32_t mergedMode, int32_t firstCol, int32_t lastCol) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(firstRow, false);
  CheckRow(lastRow, false);
  // Recalculation runs before the adapter reads any cell text.
  Recalc(false);
  TAutofitWorkbook workbook(*this, sheet);
  // Arguments become 0-based: a firstCol below 1 becomes column 0, and a lastCol below 1 is passed
  // as -1. AutofitRowsOnWorkbook's arguments (1, -1) give 0 and -1.
  dzv::AutofitRows(*sheet.Cells, workbook, model_->Globals->FormatTables(), firstRow - 1, lastRow - 1,
                   std::max(firstCol - 1, 0), lastCol < 1 ? -1 : lastCol - 1,
                   LimitsOf(adjustment, fixedAdjustment, minimum, maximum, mergedMode), false, keepAutomatic,
                   autofitCustomRows);
}

void TDzvSpreadsheet::AutofitCols(int32_t firstCol, int32_t lastCol, bool /*autofitCustomCols*/,
                                  bool /*keepAutomatic*/, double adjustment, int32_t fixedAdjustment,
                                  int32_t minimum, int32_t maximum, int32_t mergedMode, int32_t firstRow,
                                  int32_t lastRow) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(firstCol, false);
  CheckCol(lastCol, false);
  Recalc(false);
  TAutofitWorkbook workbook(*this, sheet);
  AutofitColumns(*sheet.Cells, sheet.ColInfo, workbook, model_->Globals->FormatTables(), firstCol - 1, lastCol - 1,
                 std::max(firstRow - 1, 0), lastRow < 1 ? -1 : lastRow - 1,
                 LimitsOf(adjustment, fixedAdjustment, minimum, maximum, mergedMode), false, false);
}

int32_t TDzvSpreadsheet::AutofitRowsOnWorkbook(bool autofitCustomRows, bool keepAutomatic, double adjustment,
                                               int32_t fixedAdjustment, int32_t minimum, int32_t maximum,
                                               int32_t mergedMode) {
  CheckModel();
  CheckActiveSheet();
  // Each sheet is made active in turn, because AutofitRows works on the active sheet. The original
  // sheet is restored on the normal path and before any exception is rethrown.
  const int32_t active = activeSheet_;
  const int32_t count = GetSheetCount();
  int32_t fitted = 0;
  try {
    for (int32_t s = 1; s <= count; ++s) {
      SetActiveSheet(s);
      TSheet& sheet = ActiveSheetObject();
      if (!sheet.Cells) continue;
      const int32_t rows = sheet.Cells->Count();
      // Sheets without a cell list or without rows are skipped and do not count toward the
      // returned number.
      if (rows == 0) continue;
      AutofitRows(1, rows, autofitCustomRows, keepAutomatic, adjustment, fixedAdjustment, minimum, maximum,
                  mergedMode, 1, -1);
      // Objects that keep their size or place go back to it.
      sheet.RestoreObjectCoords();
      ++fitted;
    }
  } catch (...) {
    SetActiveSheet(active);
    throw;
  }
  SetActiveSheet(active);
  return fitted;
}

// Returns 0 and creates nothing when the row has no record; returns 1 once the options are stored.
int32_t TDzvSpreadsheet::MarkRowForAutofit(int32_t row, bool autofit, bool forMerged, int32_t maximum,
                                           int32_t minimum, int32_t fixedAdjustment, double adjustment) {
  TSheet& sheet = RowSheet(row);
  if (!sheet.Cells->HasRowRecord(row - 1)) return 0;
  sheet.Cells->SetRowAutofitOptions(row - 1, autofit, forMerged, maximum, minimum, fixedAdjustment, adjustment);
  return 1;
}

void TDzvSpreadsheet::MarkColForAutofit(int32_t col, bool autofit, bool forMerged, int32_t maximum, int32_t minimum,
                                        int32_t fixedAdjustment, double adjustment) {
  TSheet& sheet = ColSheet(col);
  sheet.ColInfo.SetColAutofit(col - 1, autofit, forMerged, maximum, minimum, fixedAdjustment, adjustment);
}

bool TDzvSpreadsheet::IsRowMarkedForAutofit(int32_t row) {
  TSheet& sheet = RowSheet(row);
  return sheet.Cells->GetRowAutofitOption(row - 1);
}

int32_t TDzvSpreadsheet::GetColAutofitMark(int32_t col) {
  TSheet& sheet = ColSheet(col);
  // 1 for the mark of plain autofit, 2 for the one of merged cells.
  int32_t index;
  // With no mark it returns 0; with both flags set it returns 3.
  const TColAutofitInfo* mark = sheet.ColInfo.AutofitInfos.Find(col - 1, index);
  if (mark == nullptr) return 0;
  return (mark->Autofit ? 1 : 0) | (mark->AutofitMerged ? 2 : 0);
}

void TDzvSpreadsheet::AutofitMarkedRowsAndCols(bool keepRowsAutomatic, bool keepColsAutomatic, int32_t mergedMode,
                                               int32_t colMinimum, int32_t colMaximum, int32_t rowMinimum,
                                               int32_t rowMaximum, int32_t fixedAdjustment, double adjustment) {
  (void)keepColsAutomatic;
  TSheet& sheet = ActiveSheetObject();
  Recalc(false);
  TAutofitWorkbook workbook(*this, sheet);
  IFormatGlobals& globals = model_->Globals->FormatTables();
  // The rows pass runs only when the sheet has at least one row; the columns pass below has its
  // own guard.
  const int32_t rows = sheet.Cells->Count();
  if (rows > 0)
    dzv::AutofitRows(*sheet.Cells, workbook, globals, 0, rows - 1, 0, -1,
                     LimitsOf(adjustment, fixedAdjustment, rowMinimum, rowMaximum, mergedMode), true,
                     keepRowsAutomatic, true);
  // Columns past the last stored cell have nothing to fit.
  const int32_t lastCol = sheet.Cells->GetColCount() - 1;
  if (lastCol < 0) return;
  AutofitColumns(*sheet.Cells, sheet.ColInfo, workbook, globals, 0, lastCol, 0, -1,
                 LimitsOf(adjustment, fixedAdjustment, colMinimum, colMaximum, mergedMode), true, false);
}

void TDzvSpreadsheet::AutofitComment(const TRichString& text, bool growOnly, const TClientAnchor& anchor,
                                     TClientAnchor& result, double scale1, double scale2, double aspectRatio) {
  TSheet& sheet = ActiveSheetObject();
  TAutofitWorkbook workbook(*this, sheet);
  // Measures against the workbook's format tables; the fitted anchor is written into result,
  // starting from anchor.
  TRowHeightCalc calc(model_->Globals->FormatTables());
  calc.FitAnchorToText(workbook, text, result, anchor, scale1, scale2, growOnly, aspectRatio);
}

// ---- column information between workbooks ----

std::vector<TColumnBlock> TDzvSpreadsheet::GetColInfoRange(int32_t sheet, int32_t firstCol, int32_t lastCol) {
  CheckModel();
  CheckSheet(sheet);
  CheckCol(firstCol, false);
  CheckCol(lastCol, false);
  return model_->Sheet(sheet - 1).ColInfo.GetColInfoRange(firstCol - 1, lastCol - 1);
}

void TDzvSpreadsheet::CopyColInfoFrom(TSpreadsheet* source, int32_t sourceSheet, int32_t sourceFirstCol,
                                      int32_t destFirstCol, int32_t count) {
  // A null source raises core error 60 before any check of the destination.
  if (source == nullptr) DzvRaiseCoreError(60);
  TSheet& sheet = ActiveSheetObject();
  CheckCol(destFirstCol, false);
  if (count <= 0) return;
  // Both ends are capped at MaxColumn() + 1, and count must be positive, so the last column is
  // never before the first.
  const int32_t sourceLast = std::min(sourceFirstCol + count - 1, DzvConsts::MaxColumn() + 1);
  const int32_t destLast = std::min(destFirstCol + count - 1, DzvConsts::MaxColumn() + 1);
  const std::vector<TColumnBlock> blocks = source->GetColInfoRange(sourceSheet, sourceFirstCol, sourceLast);
  const int32_t shift = destFirstCol - sourceFirstCol;
  const bool sameBook = source == this;
  // The formats of another workbook become equal formats of this one.
  TDzvSpreadsheet* sourceBook = sameBook ? nullptr : dynamic_cast<TDzvSpreadsheet*>(source);
  if (!sameBook && sourceBook == nullptr) RaiseNotAvailable("CopyColInfoFrom");
  if (sourceBook && sourceBook->model_ == model_) sourceBook = nullptr;
  const int32_t ownDefault = GetDefaultColWidth();
  const int32_t sourceDefault = sameBook ? ownDefault : source->GetDefaultColWidth();
  TColInfoList& columns = sheet.ColInfo;
  // Removes the information of destination columns first..last (1-based).
  const auto clear = [&](int32_t first, int32_t last) {
    first = std::max(first, destFirstCol);
    last = std::min(last, destLast);
    if (first > last) return;
    columns.ColInfos.ClearRange(first - 1, last - 1);
  };
  int32_t next = destFirstCol;
  // Example: source 3, dest 10, count 4 gives sourceLast 6, destLast 13, shift 7. Block [2..4]
  // maps to 10..11 and is stored at 9..10 (0-based). Block [6..8] maps to 13..13; column 12 is
  // cleared first, then the loop returns.
  for (const TColumnBlock& block : blocks) {
    const int32_t first = std::max(block.FirstCol, sourceFirstCol) + shift;
    const int32_t last = std::min(block.LastCol, sourceLast) + shift;
    if (first > destLast) break;
    clear(next, first - 1);
    const int32_t xf = sourceBook ? TranslateXF(*sourceBook->Model().Globals, *model_->Globals, block.XF) : block.XF;
    int32_t options = block.Options;
    // The custom-width flag is set unless the width equals both defaults. When the two books'
    // defaults differ, every copied block is flagged.
    if (block.Width != ownDefault || block.Width != sourceDefault) options |= ColOptions::CustomWidth;
    columns.SetColInfo(std::make_unique<TColInfo>(first - 1, std::min(last, destLast) - 1, block.Width, xf, options,
                                                  true));
    next = last + 1;
    if (last >= destLast) return;
  }
  // Reached when the blocks run out before destLast; the columns after the last block are cleared.
  clear(next, destLast);
}

// ---- outline levels ----

int32_t TDzvSpreadsheet::GetRowOutlineLevel(int32_t row) {
  TSheet& sheet = RowSheet(row);
  return sheet.GetRowOutlineLevel(row - 1);
}

void TDzvSpreadsheet::SetRowOutlineLevel(int32_t firstRow, int32_t lastRow, int32_t level) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(firstRow, false);
  CheckRow(lastRow, false);
  // The level must be between 0 and 7; the rows are then set one at a time.
  CheckParameterRange(level, 0, 7, DzvParam::OutlineLevel);
  for (int32_t row = firstRow; row <= lastRow; ++row) sheet.SetRowOutlineLevel(row - 1, level);
}

int32_t TDzvSpreadsheet::GetColOutlineLevel(int32_t col) {
  TSheet& sheet = ColSheet(col);
  return sheet.GetColOutlineLevel(col - 1);
}

void TDzvSpreadsheet::SetColOutlineLevel(int32_t firstCol, int32_t lastCol, int32_t level) {
  TSheet& sheet = ActiveSheetObject();
  CheckCol(firstCol, false);
  CheckCol(lastCol, false);
  CheckParameterRange(level, 0, 7, DzvParam::OutlineLevel);
  // A reversed range does nothing, but only after both ends and the level have passed their
  // checks.
  if (lastCol < firstCol) return;
  sheet.SetColOutlineLevel(firstCol - 1, lastCol - 1, level);
}

// ---- cached font widths ----

TCachedFontWidth TDzvSpreadsheet::GetCachedFontWidths() { return model_->Globals->CachedFontWidth; }

// Stored in the workbook globals, not per sheet; TSpreadsheetRowColSize writes here through
// SetCachedFontWidth.
void TDzvSpreadsheet::SetCachedFontWidths(const TCachedFontWidth& value) { model_->Globals->CachedFontWidth = value; }

}  // namespace dzv
