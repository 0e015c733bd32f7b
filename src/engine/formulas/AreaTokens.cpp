/*
 * Evaluates, copies and offsets the area, relative and 3-D reference tokens. Plain tokens place
 * their corners from the formula's cell and the context's offsets, check them against the sheet,
 * and pass 1-based corners to the asking aggregate, or to DefaultAggregate when none is given;
 * EvaluateRef returns addresses instead. 3-D tokens first resolve their sheet span through the
 * workbook, switching to a cloned context when the reference names another workbook. Relative N
 * tokens keep their relative parts wrapped into the format's range, and the single and area forms
 * become plain tokens through CreateOffsetCopy.
 */
#include "engine/formulas/AreaTokens.h"

#include <memory>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

// The flags and Id fill the base's last bytes: an area takes 32 bytes of its
// formula's block.
static_assert(sizeof(TAreaToken) == 32 && sizeof(TRef3dToken) == 32 && sizeof(TArea3dToken) == 40);

namespace {

// A null aggregate means the ordinary value context.
const TBaseAggregate& Or(const TBaseAggregate* aggregate) { return aggregate ? *aggregate : DefaultAggregate(); }

// Corners of a reference, stored form.
struct TCorners {
  int32_t Row1, Col1, Row2, Col2;
  bool Row1Abs, Col1Abs, Row2Abs, Col2Abs;
};

// Where a 3-D reference points in the context: its sheets, its workbook and
// the context to read it in.
struct T3dTarget {
  int32_t FirstSheet = -1, LastSheet = -1;
  plat::UString FileName;
  std::unique_ptr<TWorkbookInfo> Linked;  // set for another workbook
  int32_t Row1 = 0, Col1 = 0, Row2 = 0, Col2 = 0;
  TWorkbookInfo& Context(TWorkbookInfo& info) const { return Linked ? *Linked : info; }
};

// Resolves the sheets and the corners of a 3-D reference; 255, or the
// error value it evaluates to.
int32_t Resolve3d(const TBaseRefToken& token, const TCorners& k, TWorkbookInfo& info, T3dTarget& t) {
  // An error token, or a context with no workbook, gives #REF!; GetSheetRange returns 255 on
  // success, and any other code is passed back as the error.
  if (token.IsRefError() || !info.Xls()) return ErrRef;
  const int32_t code = token.GetSheetRange(*info.Xls(), t.FileName, t.FirstSheet, t.LastSheet);
  if (code != 255) return code;
  const bool external = !t.FileName.empty();
  // Leaving the sheet being evaluated, relative parts are not moved by the
  // context's offsets.
  const bool moved = !external && t.FirstSheet == t.LastSheet && t.FirstSheet == info.SheetIndex;
  if (external) {
    // A linked file that is missing, or is not a formula workbook, gives #REF!; otherwise the
    // target owns a clone of the context pointed at that workbook.
    auto* book = dynamic_cast<IFormulaWorkbook*>(info.Xls()->GetLinkedFile(t.FileName));
    if (!book) return ErrRef;
    t.Linked = info.Clone();
    t.Linked->SetXls(book);
  }
  const int32_t ro = moved ? info.RowOffset : 0, co = moved ? info.ColOffset : 0;
  // The corners are worked in 64 bits so that an offset pushing them out of range reaches
  // IsValidCellRef instead of wrapping; the check uses the target context, so a linked workbook's
  // limits apply.
  const int64_t r1 = token.OffsetRow(k.Row1, k.Row1Abs, info.Row, ro), c1 = token.OffsetCol(k.Col1, k.Col1Abs, info.Col, co);
  const int64_t r2 = token.OffsetRow(k.Row2, k.Row2Abs, info.Row, ro), c2 = token.OffsetCol(k.Col2, k.Col2Abs, info.Col, co);
  const TWorkbookInfo& ctx = t.Context(info);
  if (!IsValidCellRef(ctx, t.FirstSheet, r1, c1) || !IsValidCellRef(ctx, t.LastSheet, r2, c2)) return ErrRef;
  t.Row1 = static_cast<int32_t>(r1);
  t.Col1 = static_cast<int32_t>(c1);
  t.Row2 = static_cast<int32_t>(r2);
  t.Col2 = static_cast<int32_t>(c2);
  return 255;
}

TFormulaValue Evaluate3d(const TBaseRefToken& token, const TCorners& k, TWorkbookInfo& info, TCalcFlags flags,
                         TCalcState& state, const TBaseAggregate* aggregate) {
  T3dTarget t;
  const int32_t code = Resolve3d(token, k, info, t);
  if (code != 255) return Error(code);
  // Stored corners are 0-based: A1, stored as 0, 0, reaches the aggregate as row 1, column 1.
  return Or(aggregate).AggRange(t.Context(info), flags, state, t.FirstSheet, t.LastSheet, t.Row1 + 1, t.Col1 + 1,
                                t.Row2 + 1, t.Col2 + 1);
}

TFormulaValue EvaluateRef3d(const TBaseRefToken& token, const TCorners& k, TWorkbookInfo& info) {
  T3dTarget t;
  const int32_t code = Resolve3d(token, k, info, t);
  if (code != 255) return Error(code);
  ISheetLookup* book = t.Context(info).Xls();
  TAddress a{book, t.FileName, t.FirstSheet, t.Row1 + 1, t.Col1 + 1};
  // One cell on one sheet gives a single address; anything larger gives the pair of corner
  // addresses.
  if (t.FirstSheet == t.LastSheet && t.Row1 == t.Row2 && t.Col1 == t.Col2) return TFormulaValue::FromAddress(a);
  return TFormulaValue::FromAddressPair(a, TAddress{book, t.FileName, t.LastSheet, t.Row2 + 1, t.Col2 + 1}, true);
}

TCorners CornersOf(const TRefToken& t) {
  // A single reference is an area whose two corners are the same cell.
  return TCorners{t.Row, t.Col, t.Row, t.Col, t.RowAbsolute, t.ColAbsolute, t.RowAbsolute, t.ColAbsolute};
}

TCorners CornersOf(const TAreaToken& t) {
  return TCorners{t.FirstRow,         t.FirstCol,         t.LastRow,         t.LastCol,
                  t.FirstRowAbsolute, t.FirstColAbsolute, t.LastRowAbsolute, t.LastColAbsolute};
}

int32_t WrapRelative(int32_t value, bool absolute, int32_t mode, bool isRow) {
  return isRow ? WrapRelativeRow(value, absolute, mode) : WrapRelativeCol(value, absolute, mode);
}

// stored + delta for relative parts, wrapped into 0..max of the mode.
int32_t Moved(int32_t stored, bool absolute, int32_t delta, int32_t mode, bool isRow) {
  // Example: a relative stored row 3 moved by 2 becomes WrapRow(5, mode); an absolute part is
  // returned untouched whatever the delta.
  if (absolute) return stored;
  const int64_t v = int64_t(stored) + delta;
  return isRow ? WrapRow(v, mode) : WrapCol(v, mode);
}

void Shift(int32_t& v, bool absolute, int32_t delta, int32_t mode, bool isRow) {
  // Unlike Moved, the sum goes through WrapRelativeRow or WrapRelativeCol, the same wrapping the N
  // constructors use.
  if (!absolute) v = isRow ? WrapRelativeRow(int64_t(v) + delta, false, mode) : WrapRelativeCol(int64_t(v) + delta, false, mode);
}

}  // namespace

// Example: a relative stored row 2, for a formula in row 10 with no context offset, gives
// WrapRow(12) under the current format; an absolute part is its stored value.
int64_t NTokenOffset(int32_t stored, bool absolute, int32_t cellPosition, int32_t contextOffset, bool isRow) {
  if (absolute) return stored;
  const int64_t v = int64_t(stored) + cellPosition + contextOffset;
  return isRow ? WrapRow(v, FormatKindCurrent) : WrapCol(v, FormatKindCurrent);
}

// Areas.

TTokenPtr TAreaToken::CreateCopy() const {
  return MakeToken<TAreaToken>(Id, FirstRow, FirstCol, LastRow, LastCol, FirstRowAbsolute, FirstColAbsolute,
                               LastRowAbsolute, LastColAbsolute);
}

bool TAreaToken::CornersInContext(const TWorkbookInfo& info, int32_t& r1, int32_t& c1, int32_t& r2,
                                  int32_t& c2) const {
  // Returns false for a token already in error or for a corner that IsValidCellRef rejects on the
  // context's sheet; the outputs are written only on success.
  if (IsRefError()) return false;
  const int64_t a = RowInContext(FirstRow, FirstRowAbsolute, info), b = ColInContext(FirstCol, FirstColAbsolute, info);
  const int64_t c = RowInContext(LastRow, LastRowAbsolute, info), d = ColInContext(LastCol, LastColAbsolute, info);
  if (!IsValidCellRef(info, info.SheetIndex, a, b) || !IsValidCellRef(info, info.SheetIndex, c, d)) return false;
  r1 = static_cast<int32_t>(a);
  c1 = static_cast<int32_t>(b);
  r2 = static_cast<int32_t>(c);
  c2 = static_cast<int32_t>(d);
  return true;
}

TFormulaValue TAreaToken::Evaluate(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                   const TBaseAggregate* aggregate) const {
  int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!CornersInContext(info, r1, c1, r2, c2)) return Error(ErrRef);
  // Both sheet arguments are the context's own sheet, and the corners are made 1-based.
  return Or(aggregate).AggRange(info, flags, state, info.SheetIndex, info.SheetIndex, r1 + 1, c1 + 1, r2 + 1, c2 + 1);
}

TFormulaValue TAreaToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags, TCalcState&) const {
  int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!CornersInContext(info, r1, c1, r2, c2)) return Error(ErrRef);
  // Always a pair of addresses, even for one cell, unlike the 3-D tokens.
  return TFormulaValue::FromAddressPair(TAddress::Create(info.Xls(), info.SheetIndex, r1 + 1, c1 + 1),
                                        TAddress::Create(info.Xls(), info.SheetIndex, r2 + 1, c2 + 1), true);
}

bool TAreaToken::SameToken(const TBaseParsedToken* other) const {
  if (!TBaseRefToken::SameToken(other)) return false;
  const auto* o = static_cast<const TAreaToken*>(other);
  // After the base comparison, every corner and every absolute flag must match.
  return o->FirstRow == FirstRow && o->FirstCol == FirstCol && o->LastRow == LastRow && o->LastCol == LastCol &&
         o->FirstRowAbsolute == FirstRowAbsolute && o->FirstColAbsolute == FirstColAbsolute &&
         o->LastRowAbsolute == LastRowAbsolute && o->LastColAbsolute == LastColAbsolute;
}

void TAreaToken::MakeRefError() {
  // The IsRefError guard keeps a second call from moving Id again.
  if (!IsRefError()) Id += 6;
}

// Relative references.

TRefNToken::TRefNToken(int32_t id, int32_t mode, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute)
    : TRelativeForm(id, WrapRelative(row, rowAbsolute, mode, true), WrapRelative(col, colAbsolute, mode, false),
                rowAbsolute, colAbsolute) {}

TTokenPtr TRefNToken::CreateCopy() const {
  // Made with zero corners and then given the stored values directly, so the copy holds them
  // exactly; Clone below passes them through the constructor, which wraps them again.
  auto t = MakeToken<TRefNToken>(Id, FormatKindCurrent, 0, 0, RowAbsolute, ColAbsolute);
  auto* n = static_cast<TRefNToken*>(t.get());
  n->Row = Row;
  n->Col = Col;
  return t;
}

TTokenPtr TRefNToken::Clone() const { return MakeToken<TRefNToken>(Id, FormatKindCurrent, Row, Col, RowAbsolute, ColAbsolute); }

TTokenPtr TRefNToken::CreateOffsetCopy(int32_t rowDelta, int32_t colDelta, int32_t formatKind) const {
  // The result is a plain TRefToken with the delta applied; its Id is Id - 8, or Id itself when
  // the token is already in error.
  return MakeToken<TRefToken>(IsRefError() ? Id : Id - 8, Moved(Row, RowAbsolute, rowDelta, formatKind, true),
                              Moved(Col, ColAbsolute, colDelta, formatKind, false), RowAbsolute, ColAbsolute);
}

void TRefNToken::OffsetInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind) {
  // Only relative parts move, wrapped into the range of formatKind.
  Shift(Row, RowAbsolute, rowDelta, formatKind, true);
  Shift(Col, ColAbsolute, colDelta, formatKind, false);
}

void TRefNToken::MakeRefError() {
  if (!IsRefError()) Id -= 2;
}

// Each relative corner is wrapped into the range of mode on the way in; absolute parts are stored
// as given.
TAreaNToken::TAreaNToken(int32_t id, int32_t mode, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                         int32_t lastCol, bool firstRowAbsolute, bool firstColAbsolute, bool lastRowAbsolute,
                         bool lastColAbsolute)
    : TRelativeForm(id, WrapRelative(firstRow, firstRowAbsolute, mode, true),
                 WrapRelative(firstCol, firstColAbsolute, mode, false), WrapRelative(lastRow, lastRowAbsolute, mode, true),
                 WrapRelative(lastCol, lastColAbsolute, mode, false), firstRowAbsolute, firstColAbsolute,
                 lastRowAbsolute, lastColAbsolute) {}

TTokenPtr TAreaNToken::CreateCopy() const {
  // Clone re-wraps the corners, so the stored values are written back over them afterwards.
  auto t = Clone();
  auto* n = static_cast<TAreaNToken*>(t.get());
  n->FirstRow = FirstRow;
  n->FirstCol = FirstCol;
  n->LastRow = LastRow;
  n->LastCol = LastCol;
  return t;
}

TTokenPtr TAreaNToken::Clone() const {
  return MakeToken<TAreaNToken>(Id, FormatKindCurrent, FirstRow, FirstCol, LastRow, LastCol, FirstRowAbsolute,
                                FirstColAbsolute, LastRowAbsolute, LastColAbsolute);
}

TTokenPtr TAreaNToken::CreateOffsetCopy(int32_t rowDelta, int32_t colDelta, int32_t formatKind) const {
  // As in the single form, the result is a plain TAreaToken with Id - 8 unless the token is
  // already in error, and each corner is moved on its own.
  return MakeToken<TAreaToken>(IsRefError() ? Id : Id - 8, Moved(FirstRow, FirstRowAbsolute, rowDelta, formatKind, true),
                               Moved(FirstCol, FirstColAbsolute, colDelta, formatKind, false),
                               Moved(LastRow, LastRowAbsolute, rowDelta, formatKind, true),
                               Moved(LastCol, LastColAbsolute, colDelta, formatKind, false), FirstRowAbsolute,
                               FirstColAbsolute, LastRowAbsolute, LastColAbsolute);
}

void TAreaNToken::OffsetInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind) {
  Shift(FirstRow, FirstRowAbsolute, rowDelta, formatKind, true);
  Shift(FirstCol, FirstColAbsolute, colDelta, formatKind, false);
  Shift(LastRow, LastRowAbsolute, rowDelta, formatKind, true);
  Shift(LastCol, LastColAbsolute, colDelta, formatKind, false);
}

void TAreaNToken::MakeRefError() {
  if (!IsRefError()) Id -= 2;
}

// 3-D references.

TTokenPtr TRef3dToken::CreateCopy() const {
  return MakeToken<TRef3dToken>(Id, ExternSheet, Row, Col, RowAbsolute, ColAbsolute);
}

TFormulaValue TRef3dToken::Evaluate(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    const TBaseAggregate* aggregate) const {
  // Both 3-D forms share Evaluate3d, the single form with both corners on its one cell.
  return Evaluate3d(*this, CornersOf(*this), info, flags, state, aggregate);
}

TFormulaValue TRef3dToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags, TCalcState&) const {
  return EvaluateRef3d(*this, CornersOf(*this), info);
}

bool TRef3dToken::SameToken(const TBaseParsedToken* other) const {
  // Equal only as plain references over the same ExternSheet.
  return TRefToken::SameToken(other) && static_cast<const TRef3dToken*>(other)->ExternSheet == ExternSheet;
}

void TRef3dToken::MakeRefError() {
  // The error form lies 2 above the Id here, against 6 above for TAreaToken and 2 below for the N
  // forms.
  if (!IsRefError()) Id += 2;
}

TTokenPtr TArea3dToken::CreateCopy() const {
  return MakeToken<TArea3dToken>(Id, ExternSheet, FirstRow, FirstCol, LastRow, LastCol, FirstRowAbsolute,
                                 FirstColAbsolute, LastRowAbsolute, LastColAbsolute);
}

TFormulaValue TArea3dToken::Evaluate(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                     const TBaseAggregate* aggregate) const {
  return Evaluate3d(*this, CornersOf(*this), info, flags, state, aggregate);
}

TFormulaValue TArea3dToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags, TCalcState&) const {
  return EvaluateRef3d(*this, CornersOf(*this), info);
}

bool TArea3dToken::SameToken(const TBaseParsedToken* other) const {
  return TAreaToken::SameToken(other) && static_cast<const TArea3dToken*>(other)->ExternSheet == ExternSheet;
}

void TArea3dToken::MakeRefError() {
  if (!IsRefError()) Id += 2;
}

// The sheet index is kept as given; only the row and column are wrapped.
TRef3dNToken::TRef3dNToken(int32_t id, int32_t mode, int32_t externSheet, int32_t row, int32_t col, bool rowAbsolute,
                           bool colAbsolute)
    : TRelativeForm(id, externSheet, WrapRelative(row, rowAbsolute, mode, true),
                  WrapRelative(col, colAbsolute, mode, false), rowAbsolute, colAbsolute) {}

TTokenPtr TRef3dNToken::CreateCopy() const {
  // As with TRefNToken, the copy is built with zero corners and then given the stored values, so
  // they are not wrapped twice.
  auto t = MakeToken<TRef3dNToken>(Id, FormatKindCurrent, ExternSheet, 0, 0, RowAbsolute, ColAbsolute);
  auto* n = static_cast<TRef3dNToken*>(t.get());
  n->Row = Row;
  n->Col = Col;
  return t;
}

TTokenPtr TRef3dNToken::Clone() const {
  return MakeToken<TRef3dNToken>(Id, FormatKindCurrent, ExternSheet, Row, Col, RowAbsolute, ColAbsolute);
}

// The sheet index stays; only the relative row and column move.
void TRef3dNToken::OffsetInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind) {
  Shift(Row, RowAbsolute, rowDelta, formatKind, true);
  Shift(Col, ColAbsolute, colDelta, formatKind, false);
}

TArea3dNToken::TArea3dNToken(int32_t id, int32_t mode, int32_t externSheet, int32_t firstRow, int32_t firstCol,
                             int32_t lastRow, int32_t lastCol, bool firstRowAbsolute, bool firstColAbsolute,
                             bool lastRowAbsolute, bool lastColAbsolute)
    : TRelativeForm(id, externSheet, WrapRelative(firstRow, firstRowAbsolute, mode, true),
                   WrapRelative(firstCol, firstColAbsolute, mode, false),
                   WrapRelative(lastRow, lastRowAbsolute, mode, true), WrapRelative(lastCol, lastColAbsolute, mode, false),
                   firstRowAbsolute, firstColAbsolute, lastRowAbsolute, lastColAbsolute) {}

TTokenPtr TArea3dNToken::CreateCopy() const {
  // Clone wraps the corners again, so the stored corners are written back after it.
  auto t = Clone();
  auto* n = static_cast<TArea3dNToken*>(t.get());
  n->FirstRow = FirstRow;
  n->FirstCol = FirstCol;
  n->LastRow = LastRow;
  n->LastCol = LastCol;
  return t;
}

TTokenPtr TArea3dNToken::Clone() const {
  return MakeToken<TArea3dNToken>(Id, FormatKindCurrent, ExternSheet, FirstRow, FirstCol, LastRow, LastCol,
                                  FirstRowAbsolute, FirstColAbsolute, LastRowAbsolute, LastColAbsolute);
}

void TArea3dNToken::OffsetInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind) {
  // The four corners shift independently, each relative one through WrapRelativeRow or
  // WrapRelativeCol.
  Shift(FirstRow, FirstRowAbsolute, rowDelta, formatKind, true);
  Shift(FirstCol, FirstColAbsolute, colDelta, formatKind, false);
  Shift(LastRow, LastRowAbsolute, rowDelta, formatKind, true);
  Shift(LastCol, LastColAbsolute, colDelta, formatKind, false);
}

}  // namespace dzv
