/*
 * Recomputes autofit row heights and column widths. Each pass resolves a cell's XF, formats its
 * value with that XF's number format, keeps the largest measurement, scales it by Adjustment and
 * writes it back. TSpreadsheetAutofit forwards the workbook queries to FWorkbook.
 */
#include "legacyxls/XlsAutofit.h"

#include <algorithm>

#include "legacyxls/Spreadsheet.h"
#include "legacyxls/XlsFormatValue.h"
#include "legacyxls/XlsRowColRecords.h"
#include "platform/rtl/Math.h"

namespace legacyxls {

namespace xlsautofit {

constexpr int32_t kStandardHeight = 255;
constexpr int32_t kDefaultXF = 15;

// Adjustment x v to the nearest integer (halves to even), unless the
// adjustment is 1 or negative; held below limit + 1.
int64_t Adjusted(int64_t v, double Adjustment, int64_t limit) {
  // !(Adjustment >= 0) also catches NaN. For example, v 30000 at 1.5 gives 45000, which is over a
  // 32767 limit, so 32768 is returned for the caller to clamp.
  if (Adjustment == 1 || !(Adjustment >= 0)) return v;
  const double p = Adjustment * static_cast<double>(v);
  return p > static_cast<double>(limit) ? limit + 1 : plat::Round(p);
}

plat::UString CellText(TAutofitWorkbook& Workbook, const TXlsVariant& Value, int32_t XF) {
  int32_t color = -1;
  return XlsFormatValue(Value, Workbook.NumberFormatOfXF(XF), Workbook.Dates1904(), nullptr, color);
}

}  // namespace xlsautofit

using namespace xlsautofit;

plat::UString TSpreadsheetAutofit::NumberFormatOfXF(int32_t XF) { return FWorkbook.GetFormatList(XF).Format; }
bool TSpreadsheetAutofit::Dates1904() { return FWorkbook.GetOptions1904Dates(); }
void TSpreadsheetAutofit::SetColumnWidth(int32_t aCol, int32_t Value) { FWorkbook.SetColumnWidth(aCol, Value); }

int32_t TRowHeightCalc::CalcCellHeight(int32_t, int32_t, plat::UStringView, int32_t, TAutofitWorkbook*, double,
                                       double) const {
  // Because every cell gets this height, a recalculated row gets 255 scaled by Adjustment.
  return kStandardHeight;
}

int32_t TColWidthCalc::CalcCellWidth(int32_t, int32_t, plat::UStringView, int32_t, TAutofitWorkbook*, double,
                                     double) const {
  return 0;
}

void RecalcRowHeights(TAutofitCells& Cells, TAutofitWorkbook& Workbook, int32_t Row1, int32_t Row2, bool Forced,
                      bool KeepAutofit, double Adjustment) {
  const TRowHeightCalc calc;
  for (int32_t r = Row1; r <= Row2; ++r) {
    TRowRecord* row = Cells.RowRecord(r);
    // Unless Forced is set, only rows with automatic height are redone; slots without a row record
    // are skipped.
    if (!row || (!Forced && !row->IsAutoHeight())) continue;
    int64_t h = calc.CalcCellHeight(r + 1, -1, u"", -1, &Workbook, 1, 1);
    for (const TAutofitCell& cell : Cells.RowCells(r)) {
      int32_t xf = cell.XF;
      if (xf < 0) xf = row->XF();
      // An XF of 0 from the cell or the row gives way to the column's XF, and a negative XF from
      // any source ends at XF 15.
      if (xf == 0) xf = Cells.ColumnXF(cell.Column);
      if (xf < 0) xf = kDefaultXF;
      const plat::UString text = CellText(Workbook, cell.Value, xf);
      h = std::max<int64_t>(h, calc.CalcCellHeight(r + 1, cell.Column + 1, text, xf, &Workbook, 1, 1));
    }
    h = Adjusted(h, Adjustment, 32767);
    row->SetHeight(static_cast<uint16_t>(std::min<int64_t>(h, 32767)));
    if (!KeepAutofit) row->ManualHeight();
  }
}

void RecalcColWidths(TAutofitCells& Cells, TAutofitWorkbook& Workbook, int32_t Col1, int32_t Col2,
                     bool IgnoreStrings, double Adjustment) {
  const TColWidthCalc calc;
  for (int32_t c = Col1; c <= Col2; ++c) {
    int64_t w = 0;
    // Rows are scanned from last to first; r is 0-based and is passed on as r + 1.
    for (int32_t r = Cells.RowSlots() - 1; r >= 0; --r) {
      TAutofitCell cell;
      cell.Column = c;
      const bool has = Cells.GetCell(r, c, cell);
      int32_t xf = has ? cell.XF : -1;
      if (xf < 0) {
        const TRowRecord* row = Cells.RowRecord(r);
        if (row) xf = row->XF();
      }
      // Unlike the row pass, any XF below 1 falls back to the column's XF.
      if (xf < 1) xf = Cells.ColumnXF(c);
      if (xf < 0) xf = kDefaultXF;
      const plat::UString text = CellText(Workbook, has ? cell.Value : TXlsVariant(), xf);
      // Shared-string labels are left out of the width only when IgnoreStrings is set.
      if (IgnoreStrings && has && cell.IsSharedStringLabel) continue;
      w = std::max<int64_t>(w, calc.CalcCellWidth(r + 1, c + 1, text, xf, &Workbook, 1, 1));
    }
    w = std::min<int64_t>(Adjusted(w, Adjustment, 65535), 65535);
    // Only a positive width is written, to the 1-based column; a width of 0 leaves the column as
    // it was.
    if (w > 0) Workbook.SetColumnWidth(c + 1, static_cast<int32_t>(w));
  }
}

}  // namespace legacyxls
