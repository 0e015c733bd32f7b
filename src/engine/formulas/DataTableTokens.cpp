/*
 * Evaluates data-table cells by recalculating the table's formula under a cloned state that
 * substitutes the row and column input values. Also gives #N/A for tTbl kept inside object links.
 * Sends the attribute SUM to a function token that is made once on first use and shared.
 */
#include "engine/formulas/DataTableTokens.h"

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

// Two table tokens are the same when their class and 0-based master position match.
bool TTableCellToken::SameToken(const TBaseParsedToken* other) const {
  return SameClass(other) && static_cast<const TTableCellToken*>(other)->Row == Row &&
         static_cast<const TTableCellToken*>(other)->Col == Col;
}

TFormulaValue TTableToken::Evaluate(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    const TBaseAggregate*) const {
  IFormulaWorkbook* xls = info.Xls();
  if (!xls) return TFormulaValue::FromError(ErrNA);
  const int32_t sheet = info.SheetIndex;
  // The evaluated cell's 0-based position becomes 1-based here, as the data-table fields and the
  // cell reads use it.
  const int32_t row = info.Row + 1, col = info.Col + 1;
  TCalcState substituted = state.Clone();
  substituted.DataTableRow = row;
  substituted.DataTableCol = col;
  substituted.DataTableSheet = sheet;
  const TDataTableInfo table = xls->GetDataTableRange(sheet, Row + 1, Col + 1);
  // The range is checked first because the inputs and the formula are read from the row above it
  // and the column left of it.
  if (table.Range.IsNull()) return TFormulaValue::FromError(ErrNA);
  if (table.Range.Top <= 0) return TFormulaValue::FromError(ErrRef);
  int32_t formulaRow = row, formulaCol = col;
  // Example for a row-input table: cell (5,4) with range top 3 and left 2 reads its input value
  // from (2,4), and the formula from column 1 of row 5.
  if (table.RowInput.IsSet()) {
    substituted.RowInputCell = table.RowInput;
    // The header values are read with the caller's state, so the substitution being built does not
    // apply to them.
    substituted.RowInputValue = xls->GetCellValueForCalc(sheet, table.Range.Top - 1, col, flags, state, -1);
    formulaCol = table.Range.Left - 1;
  }
  // With both inputs set, the formula is read from the corner cell, one row above and one column
  // left of the range.
  if (table.ColInput.IsSet()) {
    substituted.ColInputCell = table.ColInput;
    substituted.ColInputValue = xls->GetCellValueForCalc(sheet, row, table.Range.Left - 1, flags, state, -1);
    formulaRow = table.Range.Top - 1;
  }
  // Only the formula cell is read with the substituted state, so the cells it reads see the input
  // values in place of the input cells.
  return xls->GetCellValueForCalc(sheet, formulaRow, formulaCol, flags, substituted, -1).ToFormulaValue();
}

TFormulaValue TTableObjToken::Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                                       const TBaseAggregate*) const {
  return TFormulaValue::FromError(ErrNA);
}

TAttrSumToken::TAttrSumToken() : TBaseParsedToken(1) {}
TAttrSumToken::~TAttrSumToken() = default;

const TBaseParsedToken& TAttrSumToken::Sum() const {
  // The lock lets several threads that evaluate the shared instance make the SUM token only once.
  std::lock_guard<std::mutex> guard(lock_);
  if (!sum_) sum_ = MakeFunctionTokenWithoutCache(0x19, TXlsFunction::GetFunctionById(4), 1);
  return *sum_;
}

TFormulaValue TAttrSumToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                      const TBaseAggregate* aggregate) const {
  // Value and reference requests both go to the same token, so the attribute behaves as a plain
  // one-argument call.
  return Sum().Evaluate(list, info, flags, state, aggregate);
}

TFormulaValue TAttrSumToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                         TCalcState& state) const {
  return Sum().EvaluateRef(list, info, flags, state);
}

}  // namespace dzv
