// Subtotals of the active sheet: after every run of equal values in the
// group column a row is inserted with SUBTOTAL formulas over the run, a
// label and formats the caller may change, the run's rows going to outline
// level 2; an optional grand total row sums the whole range.

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvFont.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/Formula.h"
#include "platform/rtl/UString.h"

namespace dzv {

namespace {

// Insert mode 2 (whole rows) and copy mode 2 (nothing copied): the insert
// only opens an empty row.
constexpr int32_t kInsertWholeRows = 2;
constexpr int32_t kCopyNothing = 2;

// "=Subtotal(9, C2:C5)": relative A1 references without a sheet name.
plat::UString SubtotalFormula(int32_t functionCode, int32_t firstRow, int32_t lastRow, int32_t col) {
  return u"=Subtotal(" + plat::IntToStr(functionCode) + u", " +
         TCellAddress::Create(firstRow, col).GetCellRef() + u":" + TCellAddress::Create(lastRow, col).GetCellRef() +
         u")";
}

}  // namespace

// The value of a cell of the active sheet; rows past the sheet are empty.
TCellValue TDzvSpreadsheet::SubtotalValueAt(int32_t row, int32_t col) {
  if (row > DzvConsts::MaxRow() + 1) return TCellValue();
  int32_t xf = -1;
  return GetCellValue(row, col, xf);
}

void TDzvSpreadsheet::InsertSubtotalRow(int32_t row) {
  // One whole row, with copy mode 2 so that nothing is copied into it.
  InsertAndCopyRange(TXlsCellRange::Create(row, 1, row, 1), row, 1, 1, kInsertWholeRows, kCopyNothing, nullptr, 0, 0);
}

int32_t TDzvSpreadsheet::SubtotalCellFormat(int32_t row, int32_t col, bool bold, const TSubtotalFormatProc& proc) {
  TDzvFormat format = GetCellVisibleFormatDef(row, col);
  if (bold) format.Font.Style |= FsBold;
  if (proc) format = proc(format, SubtotalValueAt(row, col));
  return AddFormat(format);
}

int32_t TDzvSpreadsheet::GrandTotalCellFormat(int32_t row, int32_t col, bool bold, const TGrandTotalFormatProc& proc) {
  TDzvFormat format = GetCellVisibleFormatDef(row, col);
  if (bold) format.Font.Style |= FsBold;
  if (proc) format = proc(format);
  return AddFormat(format);
}

void TDzvSpreadsheet::Subtotal(const TXlsCellRange& range, int32_t groupCol, int32_t functionCode,
                               const std::vector<int32_t>& totalCols, const TSubtotalLabelProc& labelProc,
                               const plat::UString& grandTotalLabel, const TSubtotalFormatProc& summaryRowFormat,
                               const TSubtotalFormatProc& labelFormat, const TSubtotalFormatProc& totalFormat,
                               const TGrandTotalFormatProc& grandTotalRowFormat,
                               const TGrandTotalFormatProc& grandTotalLabelFormat,
                               const TGrandTotalFormatProc& grandTotalFormat) {
  CheckActiveSheet();
  int32_t top = 1, bottom = GetRowCount();
  if (!range.IsNull()) {
    CheckRangeArgument(range);
    top = std::min(range.Top, range.Bottom);
    bottom = std::max(range.Top, range.Bottom);
  }
  CheckCol(groupCol, false);
  for (const int32_t col : totalCols) CheckCol(col, false);
  SetRecalcNeeded(true);
  // The formulas are written in A1 style whatever the workbook's style.
  const TA1Scope a1(*this);
  // The row format of a row, 0 when it has none.
  const auto rowFormat = [this](int32_t row) {
    const int32_t xf = GetRowFormat(row);
    return GetFormat(xf < 0 ? 0 : xf);
  };
  const auto writeTotals = [&](int32_t row, int32_t firstRow, bool grand) {
    for (const int32_t col : totalCols) {
      const int32_t xf = grand ? GrandTotalCellFormat(row - 1, col, false, grandTotalFormat)
                               : SubtotalCellFormat(row - 1, col, false, totalFormat);
      SetCellValue(row, col, TCellValue::FromFormula(TFormula::Create(SubtotalFormula(functionCode, firstRow, row - 1,
                                                                                       col))),
                   xf);
    }
  };

  TCellValue current = SubtotalValueAt(top, groupCol);
  int32_t groupStart = top, i = top + 1, inserted = 0;
  bool summaries = false;
  while (i <= bottom + inserted + 1 && i <= GetRowCount() + 1) {
    const TCellValue value = SubtotalValueAt(i, groupCol);
    if (value == current && i <= bottom + inserted) {
      ++i;
      continue;
    }
    // The run ends at row i - 1: its summary goes in at row i.
    InsertSubtotalRow(i);
    if (i <= bottom + inserted) ++inserted;
    summaries = true;
    if (summaryRowFormat)
      SetRowFormat(i, AddFormat(summaryRowFormat(rowFormat(i - 1), SubtotalValueAt(i - 1, groupCol))), true);
    writeTotals(i, groupStart, false);
    const TCellValue last = SubtotalValueAt(i - 1, groupCol);
    const plat::UString shown = GetStringFromCell(activeSheet_, i - 1, groupCol);
    plat::UString word;
    GetSubtotalDefaultLabel(functionCode, word);
    plat::UString label = shown + u" " + word;
    if (labelProc) labelProc(i - 1, groupCol, shown, last, label);
    SetCellString(i, groupCol, label, SubtotalCellFormat(i - 1, groupCol, true, labelFormat));
    SetRowOutlineLevel(groupStart, i - 1, 2);
    ++i;
    groupStart = i;
    current = value;
    if (value.IsEmpty()) break;
  }

  // A grand total needs a summary above it to total.
  if (!summaries || grandTotalLabel.empty()) return;
  InsertSubtotalRow(i);
  if (grandTotalRowFormat) SetRowFormat(i, AddFormat(grandTotalRowFormat(rowFormat(i - 1))), true);
  SetCellString(i, groupCol, grandTotalLabel, GrandTotalCellFormat(i - 1, groupCol, true, grandTotalLabelFormat));
  writeTotals(i, top, true);
  for (int32_t row = top; row < i; ++row)
    if (GetRowOutlineLevel(row) < 1) SetRowOutlineLevel(row, row, 1);
}

}  // namespace dzv
