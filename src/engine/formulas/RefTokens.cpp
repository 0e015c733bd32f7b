/*
 * Evaluates, compares and moves the single-cell reference tokens of parsed formulas. Coordinates
 * are stored 0-based and, unless marked absolute, are shifted by the offsets of the calculation
 * context. The result is checked against the sheet count and the maximum row and column, then
 * passed to an aggregate or turned into an address as a 1-based row and column. Out-of-range
 * tokens are marked through MakeRefError. Helper functions wrap rows and columns into the limits
 * of a file format kind.
 */
#include "engine/formulas/RefTokens.h"

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

// A formula keeps many references: they take 24 and 32 bytes of its block.
static_assert(sizeof(TRefToken) == 24);

// Changes the token class in place by rewriting Id and returns the same object, so no new token is
// allocated.
TBaseParsedToken* TBaseRefToken::ChangeTokenClass(int32_t newId, TFunctionCache*) {
  Id = static_cast<uint8_t>(newId);
  return this;
}

bool TBaseRefToken::SameToken(const TBaseParsedToken* other) const {
  return SameClass(other) && static_cast<const TBaseRefToken*>(other)->Id == Id;
}

int64_t TBaseRefToken::OffsetRow(int32_t row, bool absolute, int32_t, int32_t rowOffset) const {
  // The sum is widened to int64 so that adding an offset near the int32 limit cannot overflow. The
  // context row argument is ignored.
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

void TBaseRefToken::MoveBy(int32_t& coordinate, int32_t bandStart, bool deleting, int32_t maximum, int32_t delta) {
  const int64_t v = coordinate;
  // When a band starting at bandStart is deleted, coordinates inside it become a reference error.
  // For example, bandStart 5 and delta -3 turn rows 5, 6 and 7 into errors, while row 9 moves to
  // 6.
  if (deleting && delta < 0 && bandStart >= 0 && v >= bandStart && v < int64_t(bandStart) - delta) {
    MakeRefError();
    return;
  }
  const int64_t moved = v + delta;
  // On any error the coordinate keeps its old value.
  if (moved < 0 || moved > maximum) {
    MakeRefError();
    return;
  }
  coordinate = static_cast<int32_t>(moved);
}

int64_t TBaseRefToken::RowInContext(int32_t row, bool absolute, const TWorkbookInfo& info) const {
  return OffsetRow(row, absolute, info.Row, info.RowOffset);
}

int64_t TBaseRefToken::ColInContext(int32_t col, bool absolute, const TWorkbookInfo& info) const {
  return OffsetCol(col, absolute, info.Col, info.ColOffset);
}

int32_t MaxRowForKind(int32_t kind) {
  switch (kind) {
    case FormatKindOld: return 0x3FFF;
    case FormatKindBiff8: return 0xFFFF;
    default: return DzvConsts::MaxRow();
  }
}

int32_t MaxColForKind(int32_t kind) { return kind == FormatKindCurrent ? DzvConsts::MaxColumn() : 255; }

namespace {

int32_t Wrap(int64_t value, int32_t max) {
  const int64_t n = int64_t(max) + 1;
  // In C++, % keeps the sign of the dividend, so a negative remainder is raised by n; e.g.
  // Wrap(-1, 255) is 255.
  const int64_t r = value % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

}  // namespace

int32_t WrapRow(int64_t row, int32_t kind) { return Wrap(row, MaxRowForKind(kind)); }
int32_t WrapCol(int64_t col, int32_t kind) { return Wrap(col, MaxColForKind(kind)); }

int32_t WrapSigned(int64_t value, int32_t max) {
  // Shifting by half places the result in -half..n-half-1. With max 255, -1 stays -1 and 200
  // becomes -56.
  const int64_t n = int64_t(max) + 1, half = n / 2;
  return static_cast<int32_t>(Wrap(value + half, max) - half);
}

int32_t WrapRelativeRow(int64_t offset, bool absolute, int32_t kind) {
  // Absolute values are plain coordinates and pass unwrapped; only relative offsets are wrapped
  // into the signed range.
  return absolute ? static_cast<int32_t>(offset) : WrapSigned(offset, MaxRowForKind(kind));
}

int32_t WrapRelativeCol(int64_t offset, bool absolute, int32_t kind) {
  return absolute ? static_cast<int32_t>(offset) : WrapSigned(offset, MaxColForKind(kind));
}

bool IsValidCellRef(const TWorkbookInfo& info, int32_t sheet, int64_t row, int64_t col) {
  // Sheets are 1-based while rows and columns are 0-based. A context without a workbook is never
  // valid.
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
  // The 0-based row and column are passed as r + 1 and c + 1, forming a one-cell range on the
  // context sheet.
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
  // The guard stops repeated calls from adding 6 again, so Id changes at most once.
  if (!IsRefError()) Id += 6;
}

bool TExp_Token::SameToken(const TBaseParsedToken* other) const {
  // Only the position is compared here, not Id, unlike TRefToken.
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TExp_Token*>(other);
  return o->Row == Row && o->Col == Col;
}

}  // namespace dzv
