// Chart formulas, their references and the data sources over them.

#include "engine/charts/XlsxChartFormula.h"

#include "engine/charts/XlsxChartData.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/core/CellRange.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/FormulaBounds.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokenException.h"
#include "engine/formulas/TokenManipulator.h"

namespace dzv {

namespace {

// Passed to DzvRaiseXlsError whenever the token manipulator throws an ETokenException during an
// adjustment or query in this file.
constexpr int32_t kChartFormulaTokenMessage = 28;

// Runs an adjustment; a token the adjuster refuses is message 28 with its id.
template <typename F>
void AdjustChartFormula(F&& adjust) {
  // Every formula operation below runs through this wrapper, so callers see one XLS error carrying
  // the refused token instead of the manipulator's own exception; exceptions that are not
  // ETokenException pass through.
  try {
    adjust();
  } catch (const ETokenException& e) {
    DzvRaiseXlsError(kChartFormulaTokenMessage, {TVarRec(e.Token)});
  }
}

// Fresh bounds, made when missing.
TFormulaBounds& ResetBounds(std::unique_ptr<TFormulaBounds>& bounds) {
  // The bounds object is created on demand and then overwritten with a default one, so stale
  // bounds from an earlier adjustment never carry into the next; the unique_ptr keeps owning the
  // returned object.
  if (!bounds) bounds = std::make_unique<TFormulaBounds>();
  *bounds = TFormulaBounds();
  return *bounds;
}

}  // namespace

// Dispatches on Kind to the matching record method and dereferences only the pointer arguments
// that kind uses; for example, InsertRange reads CellRange and SheetInfo, while
// ClearBoundsToExternalSheets reads none.
void TChartFormulaOperation::Apply(TXlsxChartFormulaRecord& formula) {
  switch (Kind) {
    case TKind::InsertRange:
      formula.ArrangeInsertRange(*CellRange, RowCount, ColCount, *SheetInfo);
      break;
    case TKind::MoveRange:
      formula.ArrangeMoveRange(*CellRange, NewRow, NewCol, *SheetInfo);
      break;
    case TKind::CopyRange:
      formula.ArrangeCopyRange(RowOffset, ColOffset, *SheetInfo);
      break;
    case TKind::CopySheet:
      formula.ArrangeCopySheet(*SheetInfo);
      break;
    case TKind::RenameTable:
      formula.ArrangeRenameTable(*OldName, *NewName);
      break;
    case TKind::ClearBoundsToExternalSheets:
      formula.ClearBoundsToExternalSheets();
      break;
    case TKind::HasExternRefs:
      // Result is only ever set and never cleared, so when one operation runs over many formulas,
      // it ends true if any single formula has external references.
      if (formula.HasExternRefs()) Result = true;
      break;
  }
}

// Both constructors leave Tokens non-null, because a null argument is replaced by an empty list;
// HasTokens still checks for null since Tokens is a public field.
TXlsxChartFormulaRecord::TXlsxChartFormulaRecord() : Tokens(std::make_unique<TParsedTokenList>()) {}
TXlsxChartFormulaRecord::TXlsxChartFormulaRecord(std::unique_ptr<TParsedTokenList> tokens)
    : Tokens(tokens ? std::move(tokens) : std::make_unique<TParsedTokenList>()) {}
TXlsxChartFormulaRecord::~TXlsxChartFormulaRecord() = default;

bool TXlsxChartFormulaRecord::HasTokens() const { return Tokens && !Tokens->IsEmpty(); }

std::unique_ptr<TXlsxChartFormulaRecord> TXlsxChartFormulaRecord::Clone(bool cloneFormulas,
                                                                        TFunctionCache* functionCache) const {
  if (!Tokens) return std::make_unique<TXlsxChartFormulaRecord>();
  // Formulas are cloned only when a function cache is also given; with a null functionCache the
  // token list is cloned as if cloneFormulas were false.
  return std::make_unique<TXlsxChartFormulaRecord>(Tokens->Clone(cloneFormulas && functionCache, functionCache));
}

void TXlsxChartFormulaRecord::InsertionStep(const TXlsCellRange& cellRange, int32_t aRowCount, int32_t aColCount,
                                            int32_t copyRowOffset, int32_t copyColOffset,
                                            const TSheetInfo& sheetInfo) {
  // Shortcut for a plain insert: when the cached bounds show that the inserted range cannot reach
  // the formula, nothing is adjusted and the bounds are kept. A call with any nonzero copy offset,
  // or with no bounds, always goes on to adjust.
  if (Bounds && copyRowOffset == 0 && copyColOffset == 0 &&
      Bounds->CannotReachInsert(cellRange, sheetInfo.SourceSheet, sheetInfo.InsSheet, aRowCount != 0))
    return;
  // The bounds are reset before the manipulator receives them, so after the adjustment they
  // describe only the adjusted formula, and the next insert's shortcut tests against them.
  TFormulaBounds& bounds = ResetBounds(Bounds);
  AdjustChartFormula([&] {
    TTokenManipulator::ArrangeInsertRange(*Tokens, cellRange, -1, &bounds, false, sheetInfo, copyColOffset,
                                          copyRowOffset, aColCount, aRowCount, -1);
  });
}

void TXlsxChartFormulaRecord::ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t aRowCount, int32_t aColCount,
                                                 const TSheetInfo& sheetInfo) {
  // Real inserts pass zero copy offsets, so the bounds shortcut can apply to them.
  if (HasTokens()) InsertionStep(cellRange, aRowCount, aColCount, 0, 0, sheetInfo);
}

void TXlsxChartFormulaRecord::ArrangeMoveRange(const TXlsCellRange& cellRange, int32_t newRow, int32_t newCol,
                                               const TSheetInfo& sheetInfo) {
  if (!HasTokens()) return;
  // A move always rebuilds the bounds and adjusts; unlike an insert, it has no shortcut test.
  TFormulaBounds& bounds = ResetBounds(Bounds);
  AdjustChartFormula(
      [&] { TTokenManipulator::ArrangeMoveRange(*Tokens, cellRange, -1, &bounds, sheetInfo, newCol, newRow, -1); });
}

void TXlsxChartFormulaRecord::ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo) {
  // Reuses the insertion step with zero row and column counts and the copy offsets; the shortcut
  // is skipped whenever either offset is nonzero.
  if (HasTokens()) InsertionStep(TXlsCellRange::Create(0, 0, -1, -1), 0, 0, rowOffset, colOffset, sheetInfo);
}

void TXlsxChartFormulaRecord::ArrangeCopySheet(const TSheetInfo& sheetInfo) {
  if (HasTokens()) AdjustChartFormula([&] { TTokenManipulator::ArrangeSheetReferences(*Tokens, sheetInfo); });
}

void TXlsxChartFormulaRecord::ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
  if (HasTokens()) AdjustChartFormula([&] { Tokens->RenameTable(oldName, newName); });
}

void TXlsxChartFormulaRecord::ClearBoundsToExternalSheets() {
  // Bounds that name no sheet (no sheet list and FirstSheet still kNone) are kept; any other
  // bounds are dropped, so the next insert cannot take the shortcut with them.
  if (Bounds && (Bounds->HasSheets() || Bounds->FirstSheet != TFormulaBounds::kNone)) Bounds.reset();
}

bool TXlsxChartFormulaRecord::HasExternRefs() const {
  if (!HasTokens()) return false;
  bool result = false;
  // A refused token raises the XLS error here too, so this query can throw rather than return
  // false.
  AdjustChartFormula([&] { result = TTokenManipulator::Has3dReferences(*Tokens, false); });
  return result;
}

// References.

TXlsxChartRef::TXlsxChartRef() = default;
TXlsxChartRef::~TXlsxChartRef() = default;

void TXlsxChartRef::CopyTo(TXlsxChartRef& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  // The formula is cloned or left null and the kept extension list is copied; derived classes add
  // their caches after this call.
  dest.Formula = CloneOrNull(Formula, cloneFormulas, functionCache);
  dest.ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
}

void TXlsxChartRef::RunFormulaOperation(TChartFormulaOperation& op) {
  // Only the formula is adjusted; no operation touches the cached values held by derived classes.
  if (Formula) op.Apply(*Formula);
}

TXlsxChartStrRef::TXlsxChartStrRef() = default;
TXlsxChartStrRef::~TXlsxChartStrRef() = default;

std::unique_ptr<TXlsxChartStrRef> TXlsxChartStrRef::CloneStrRef(bool cloneFormulas,
                                                                TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartStrRef>();
  CopyTo(*copy, cloneFormulas, functionCache);
  // The cache is copied only when present, so a reference read without cached values stays without
  // one.
  if (StrCache) copy->StrCache = StrCache->Clone();
  return copy;
}

std::unique_ptr<TXlsxChartRef> TXlsxChartStrRef::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  // The virtual Clone forwards to CloneStrRef, so callers holding the concrete type can get a
  // typed copy without a cast.
  return CloneStrRef(cloneFormulas, functionCache);
}

TXlsxChartNumRef::TXlsxChartNumRef() = default;
TXlsxChartNumRef::~TXlsxChartNumRef() = default;

std::unique_ptr<TXlsxChartNumRef> TXlsxChartNumRef::CloneNumRef(bool cloneFormulas,
                                                                TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartNumRef>();
  CopyTo(*copy, cloneFormulas, functionCache);
  if (NumCache) copy->NumCache = NumCache->Clone();
  return copy;
}

std::unique_ptr<TXlsxChartRef> TXlsxChartNumRef::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  return CloneNumRef(cloneFormulas, functionCache);
}

TXlsxChartMultiLvlStrRef::TXlsxChartMultiLvlStrRef() = default;
TXlsxChartMultiLvlStrRef::~TXlsxChartMultiLvlStrRef() = default;

std::unique_ptr<TXlsxChartRef> TXlsxChartMultiLvlStrRef::Clone(bool cloneFormulas,
                                                               TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartMultiLvlStrRef>();
  CopyTo(*copy, cloneFormulas, functionCache);
  if (MultiLvlStrCache) copy->MultiLvlStrCache = MultiLvlStrCache->Clone();
  return copy;
}

// Data sources.

TXlsxChartAxDataSource::~TXlsxChartAxDataSource() = default;

std::unique_ptr<TXlsxChartAxDataSource> TXlsxChartAxDataSource::Clone(bool cloneFormulas,
                                                                      TFunctionCache* functionCache) const {
  // The kind goes to the constructor because the field is const and cannot be set afterwards.
  auto copy = std::make_unique<TXlsxChartAxDataSource>(Kind);
  // Ref is cloned through the virtual Clone, so the copy keeps the concrete reference class of the
  // source.
  copy->Ref = CloneOrNull(Ref, cloneFormulas, functionCache);
  return copy;
}

TXlsxChartNumDataSource::TXlsxChartNumDataSource() = default;
TXlsxChartNumDataSource::~TXlsxChartNumDataSource() = default;

std::unique_ptr<TXlsxChartNumDataSource> TXlsxChartNumDataSource::Clone(bool cloneFormulas,
                                                                        TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartNumDataSource>();
  copy->IsRef = IsRef;
  // CloneNumRef rather than Clone keeps the copy typed as a number reference, which the Ref field
  // requires.
  if (Ref) copy->Ref = Ref->CloneNumRef(cloneFormulas, functionCache);
  return copy;
}

void TXlsxChartNumDataSource::RunFormulaOperation(TChartFormulaOperation& op) {
  // IsRef does not gate the operation; a reference without a formula is passed over inside the
  // reference itself.
  if (Ref) Ref->RunFormulaOperation(op);
}

}  // namespace dzv
