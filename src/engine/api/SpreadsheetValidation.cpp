// Data validations through the workbook object: the validations of the
// active sheet read, added and cleared, a value written only when its
// validation accepts it, and the cells that their validations reject, on one
// sheet or the whole workbook. Validations are counted from 1 in list order.

#include <algorithm>
#include <utility>

#include "engine/api/ApiRanges.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/formulas/CalcFlags.h"
#include "engine/formulas/CalcState.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// The validation model hands its formulas over without "=".
plat::UString AsFormula(const plat::UString& text) {
  // Empty text comes back empty, with no "=" added, and text that already starts with "=" is left
  // as it is; for example "A1>0" becomes "=A1>0".
  if (text.empty() || text[0] == u'=') return text;
  return u"=" + text;
}

// A list read from cells stops after this many values.
constexpr int32_t kMaxListCells = 1 << 20;

}  // namespace

// The index counts from 1 over the active sheet's validation list and is checked against its count
// before the 0-based item is taken; for example, with three validations, index 3 reads Items(2),
// while 0 or 4 fail the DataValidationIndex check.
TDataValidation& TDzvSpreadsheet::CheckedValidation(int32_t index) const {
  TSheet& sheet = ActiveSheetObject();
  CheckParameterRange(index, 1, sheet.DataValidation.Count(), DzvParam::DataValidationIndex);
  return sheet.DataValidation.Items(index - 1);
}

// ---- the validations ----

void TDzvSpreadsheet::ClearDataValidations() { ActiveSheetObject().DataValidation.Clear(); }

// The range is checked first and ordered through OrderedModelRange before the model clears it, so
// a range given with its corners in either order clears the same cells.
void TDzvSpreadsheet::ClearDataValidationRange(const TXlsCellRange& range) {
  TSheet& sheet = ActiveSheetObject();
  CheckRangeArgument(range);
  sheet.DataValidation.ClearRange(OrderedModelRange(range), false);
}

// The ordered range is passed both as the cells of the new validation and, by address, as the last
// argument; activeSheet_ counts from 1, so the context is built for index activeSheet_ - 1.
void TDzvSpreadsheet::AddDataValidation(const TXlsCellRange& range, const TDataValidationInfo& info) {
  TSheet& sheet = ActiveSheetObject();
  CheckRangeArgument(range);
  const TXlsCellRange cells = OrderedModelRange(range);
  sheet.DataValidation.AddValidation(cells, info, sheet.DataValidationContext(activeSheet_ - 1), false, false,
                                     &cells);
}

// Row and column count from 1 and are checked, then passed 0-based to the model, which fills both
// info and range.
void TDzvSpreadsheet::GetDataValidation(int32_t row, int32_t col, TDataValidationInfo& info, TXlsCellRange& range) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  CheckCol(col, false);
  sheet.DataValidation.GetInfoAtCell(row - 1, col - 1, sheet.DataValidationContext(activeSheet_ - 1), true, info,
                                     range);
}

void TDzvSpreadsheet::GetDataValidationInfo(int32_t index, TDataValidationInfo& info) {
  const TDataValidation& validation = CheckedValidation(index);
  info = validation.GetInfo(ActiveSheetObject().DataValidationContext(activeSheet_ - 1), true);
}

// The output is cleared first, so it holds only this validation's ranges and never ranges left
// from an earlier call.
void TDzvSpreadsheet::GetDataValidationRanges(int32_t index, std::vector<TXlsCellRange>& ranges) {
  const TRangeValuesList& list = CheckedValidation(index).Ranges();
  ranges.clear();
  ranges.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) ranges.push_back(list.Items(i).ToCellRange(true));
}

// ---- checked writing ----

int32_t TDzvSpreadsheet::SetCellValueChecked(int32_t row, int32_t col, bool keepIfValid, const TCellValue& value) {
  // The new value is written and the validations are asked which rule rejects the cell; until the
  // answer comes, restore puts the old value back if any step throws.
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  CheckCol(col, false);
  int32_t xf = -1;
  // The old value is read before the write, because every path that does not keep the new value
  // writes this one back.
  const TCellValue old = GetCellValue(row, col, xf);
  // Puts the old value back when the check fails with an error; the error
  // of the check is the one the caller sees.
  class TRestoreOnError {
   public:
    // old_ is a reference to the enclosing function's old, which is declared first and so is
    // destroyed after restore.
    TRestoreOnError(TDzvSpreadsheet& book, int32_t row, int32_t col, const TCellValue& old)
        : book_(book), row_(row), col_(col), old_(old) {}
    // A destructor that let an exception out while another is unwinding would end the program, so
    // a failure to restore is dropped and the check's own error propagates.
    ~TRestoreOnError() {
      if (!armed_) return;
      try {
        book_.SetCellValue(row_, col_, old_, -1);
      } catch (...) {  // NOLINT(bugprone-empty-catch): the first error is reported
      }
    }
    // Copying is deleted so that only one guard can write the old value back.
    TRestoreOnError(const TRestoreOnError&) = delete;
    TRestoreOnError& operator=(const TRestoreOnError&) = delete;
    // The guard is dismissed once the check has run; from then on the old value is written back
    // explicitly, so it is never written twice.
    void Dismiss() { armed_ = false; }

   private:
    TDzvSpreadsheet& book_;
    int32_t row_, col_;
    const TCellValue& old_;
    bool armed_ = true;
  } restore(*this, row, col, old);

  SetCellValue(row, col, value, -1);
  // PrepareRecalc runs between the write and the check, so the check sees the workbook with the
  // new value in place.
  PrepareRecalc();
  // rule is the 0-based index of the rejecting validation, or negative when the value is accepted.
  const int32_t rule = sheet.DataValidation.InvalidRuleAtCell(*this, sheet.DataValidationContext(activeSheet_ - 1),
                                                              activeSheet_, row, col);
  restore.Dismiss();
  // The old value returns when the value is rejected or keepIfValid is false; for example, rule 2
  // returns 3 and restores the cell, while an accepted value with keepIfValid false returns -1 and
  // still restores it.
  if (!keepIfValid || rule >= 0) SetCellValue(row, col, old, -1);
  return rule >= 0 ? rule + 1 : -1;
}

// ---- invalid cells ----

namespace {

// Appends the cells of validation that it rejects on sheet (1-based) to
// cells, until they are maximum (above 0).
void CollectInvalidCells(IWorkbookApi& api, const TSheet& sheet, int32_t sheetNumber, const plat::UString& sheetName,
                         const TDataValidation& validation, int32_t maximum, std::vector<TCellAddress>& cells) {
  // A maximum of 0 or below means no limit; otherwise the function adds nothing once the list is
  // full.
  if (maximum > 0 && static_cast<int32_t>(cells.size()) >= maximum) return;
  // left is what the list still has room for; for example, maximum 10 with 7 cells already
  // gathered gives 3, and an unlimited maximum passes 0.
  const int32_t left = maximum > 0 ? maximum - static_cast<int32_t>(cells.size()) : 0;
  std::vector<TXlsCellRange> found;
  validation.FindInvalidCells(api, sheet.DataValidationContext(sheetNumber - 1), sheetNumber, left, found);
  // Only the top-left corner of each found range becomes an address on the named sheet.
  for (const TXlsCellRange& cell : found)
    cells.push_back(TCellAddress::CreateSheet(sheetName, cell.Top, cell.Left, false, false));
}

}  // namespace

// Results gather in a local vector that is moved in at the end, so cells is replaced and not
// appended to, and an exception leaves it untouched.
void TDzvSpreadsheet::GetInvalidCellsOfValidation(int32_t index, int32_t maximum, std::vector<TCellAddress>& cells) {
  const TDataValidation& validation = CheckedValidation(index);
  PrepareRecalc();
  std::vector<TCellAddress> found;
  CollectInvalidCells(*this, ActiveSheetObject(), activeSheet_, GetActiveSheetName(), validation, maximum, found);
  cells = std::move(found);
}

// An active sheet is required even when another sheet is searched; maximum limits the total over
// all of the sheet's validations, because each call counts what found already holds.
void TDzvSpreadsheet::GetInvalidCellsOfSheet(int32_t sheet, int32_t maximum, std::vector<TCellAddress>& cells) {
  CheckActiveSheet();
  CheckSheet(sheet);
  PrepareRecalc();
  const TSheet& target = model_->Sheet(sheet - 1);
  const plat::UString name = GetSheetName(sheet);
  std::vector<TCellAddress> found;
  for (int32_t i = 0; i < target.DataValidation.Count(); ++i)
    CollectInvalidCells(*this, target, sheet, name, target.DataValidation.Items(i), maximum, found);
  cells = std::move(found);
}

// Sheets are walked from 1 in order, and each sheet's validations in list order, all sharing one
// maximum.
void TDzvSpreadsheet::GetInvalidCellsOfWorkbook(int32_t maximum, std::vector<TCellAddress>& cells) {
  CheckActiveSheet();
  PrepareRecalc();
  std::vector<TCellAddress> found;
  for (int32_t sheet = 1; sheet <= model_->SheetCount(); ++sheet) {
    const TSheet& target = model_->Sheet(sheet - 1);
    const plat::UString name = GetSheetName(sheet);
    for (int32_t i = 0; i < target.DataValidation.Count(); ++i)
      CollectInvalidCells(*this, target, sheet, name, target.DataValidation.Items(i), maximum, found);
  }
  cells = std::move(found);
}

// ---- what the checks read ----

void TDzvSpreadsheet::GetCellCalcValue(int32_t sheet, int32_t row, int32_t col, TCellValue& value) {
  // Each read gets a fresh calculation state and empty calculation flags.
  TCalcState state;
  value = GetCellValueForCalc(sheet, row, col, EmptyCalcFlags(), state, -1);
}

// The A1 scope lasts for the call; a plat::Exception during evaluation yields an empty value
// rather than propagating.
void TDzvSpreadsheet::EvaluateFormulaText(int32_t sheet, int32_t row, int32_t col, const plat::UString& text,
                                          TCellValue& value) {
  const TA1Scope a1(*this);
  try {
    value = EvaluateFormulaText(sheet, row, col, AsFormula(text));
  } catch (const plat::Exception&) {
    value = TCellValue();
  }
}

bool TDzvSpreadsheet::EvaluateFormulaArray(int32_t sheet, int32_t row, int32_t col, const plat::UString& text,
                                           std::vector<TCellValue>& values) {
  // values is cleared first, so a false result leaves it empty.
  values.clear();
  std::vector<TCellAddressRange> ranges;
  const TA1Scope a1(*this);
  try {
    ranges = EvaluateFormulaArray(sheet, row, col, 0, 0, AsFormula(text), false, true);
  } catch (const plat::Exception&) {
    return false;
  }
  if (ranges.empty()) return false;
  for (const TCellAddressRange& range : ranges) {
    // A range whose sheet does not resolve to an index from 1 to the sheet count is skipped.
    const int32_t target = GetSheetIndex(range.TopLeft.Sheet, false);
    if (target < 1 || target > model_->SheetCount()) continue;
    const TSheet& cells = model_->Sheet(target - 1);
    // Only the used area holds values; one empty value stands for the rest.
    const int32_t usedRows = cells.Cells ? cells.Cells->Count() : 0;
    const int32_t usedCols = cells.Cells ? cells.Cells->GetColCount() : 0;
    // The corners are ordered, so a range given bottom-up reads the same cells.
    const int32_t top = std::min(range.TopLeft.Row, range.BottomRight.Row);
    const int32_t bottom = std::max(range.TopLeft.Row, range.BottomRight.Row);
    const int32_t left = std::min(range.TopLeft.Col, range.BottomRight.Col);
    const int32_t right = std::max(range.TopLeft.Col, range.BottomRight.Col);
    // A single empty value comes before the cells when the range reaches past the used area; for
    // example, rows 1 to 10 with 4 used rows give one empty value and then rows 1 to 4.
    if (bottom > usedRows || right > usedCols) values.emplace_back();
    for (int32_t r = top; r <= std::min(bottom, usedRows); ++r)
      for (int32_t c = left; c <= std::min(right, usedCols); ++c) {
        // The list stops at kMaxListCells values and still reports success.
        if (static_cast<int32_t>(values.size()) >= kMaxListCells) return true;
        TCellValue value;
        GetCellCalcValue(target, r, c, value);
        values.push_back(std::move(value));
      }
  }
  return true;
}

}  // namespace dzv
