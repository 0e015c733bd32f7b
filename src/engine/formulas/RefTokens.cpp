#include "engine/formulas/RefTokens.h"

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

TBaseParsedToken* TBaseRefToken::ChangeTokenClass(int32_t newId, TFunctionCache*) {
  Id = newId;
  return this;
}

bool TBaseRefToken::SameToken(const TBaseParsedToken* other) const {
  return SameClass(other) && static_cast<const TBaseRefToken*>(other)->Id == Id;
}

int64_t TBaseRefToken::OffsetRow(int32_t row, bool absolute, int32_t, int32_t rowOffset) const {
  return absolute ? row : int64_t(row) + rowOffset;
}

int64_t TBaseRefToken::OffsetCol(int32_t col, bool absolute, int32_t, int32_t colOffset) const {
  return absolute ? col : int64_t(col) + colOffset;
}

TTokenPtr TBaseRefToken::CreateOffsetCopy(int32_t, int32_t, int32_t) const { DzvRaiseCoreError(0); }

bool TBaseRefToken::IsRefError() const {
  const int32_t b = GetBaseId();
  return b == 0x2A || b == 0x2B || b == 0x3C || b == 0x3D;
}

int64_t TBaseRefToken::RowInContext(int32_t row, bool absolute, const TWorkbookInfo& info) const {
  return OffsetRow(row, absolute, info.Row, info.RowOffset);
}

int64_t TBaseRefToken::ColInContext(int32_t col, bool absolute, const TWorkbookInfo& info) const {
  return OffsetCol(col, absolute, info.Col, info.ColOffset);
}

bool IsValidCellRef(const TWorkbookInfo& info, int32_t sheet, int64_t row, int64_t col) {
  return info.Xls() && sheet >= 1 && sheet <= info.Xls()->GetSheetCount() && row >= 0 && row <= DzvConsts::MaxRow() &&
         col >= 0 && col <= DzvConsts::MaxColumn();
}

bool TRefToken::CellInContext(const TWorkbookInfo& info, int32_t& row, int32_t& col) const {
  if (IsRefError()) return false;
  const int64_t r = RowInContext(Row, RowAbsolute, info), c = ColInContext(Col, ColAbsolute, info);
  if (!IsValidCellRef(info, info.SheetIndex, r, c)) return false;
  row = static_cast<int32_t>(r);
  col = static_cast<int32_t>(c);
  return true;
}

TFormulaValue TRefToken::Evaluate(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                  const TBaseAggregate* aggregate) const {
  int32_t r = 0, c = 0;
  if (!CellInContext(info, r, c)) return TFormulaValue::FromError(ErrRef);
  const TBaseAggregate& agg = aggregate ? *aggregate : DefaultAggregate();
  return agg.AggRange(info, flags, state, info.SheetIndex, info.SheetIndex, r + 1, c + 1, r + 1, c + 1);
}

TFormulaValue TRefToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags, TCalcState&) const {
  int32_t r = 0, c = 0;
  if (!CellInContext(info, r, c)) return TFormulaValue::FromError(ErrRef);
  return TFormulaValue::FromAddress(TAddress::Create(info.Xls(), info.SheetIndex, r + 1, c + 1));
}

bool TRefToken::SameToken(const TBaseParsedToken* other) const {
  if (!TBaseRefToken::SameToken(other)) return false;
  const auto* o = static_cast<const TRefToken*>(other);
  return o->Row == Row && o->Col == Col && o->RowAbsolute == RowAbsolute && o->ColAbsolute == ColAbsolute;
}

void TRefToken::MakeRefError() {
  if (!IsRefError()) Id += 6;
}

bool TExp_Token::SameToken(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TExp_Token*>(other);
  return o->Row == Row && o->Col == Col;
}

}  // namespace dzv
