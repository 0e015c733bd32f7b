// Chart texts, layouts and titles.

#include "engine/charts/XlsxChartText.h"

#include "engine/charts/XlsxChartData.h"

namespace dzv {

TXlsxChartTx::TXlsxChartTx() = default;
TXlsxChartTx::~TXlsxChartTx() = default;

// Makes an independent copy: the rich text is cloned, and the cell reference is cloned only when
// one exists, so a rich-text title keeps a null StrRef in the copy. The cloneFormulas flag and the
// cache are handed unchanged to CloneStrRef.
std::unique_ptr<TXlsxChartTx> TXlsxChartTx::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartTx>();
  copy->Rich = Rich.Clone();
  if (StrRef) copy->StrRef = StrRef->CloneStrRef(cloneFormulas, functionCache);
  return copy;
}

// Only the cell reference carries a formula, so a text with no StrRef ignores the operation.
void TXlsxChartTx::RunFormulaOperation(TChartFormulaOperation& op) {
  if (StrRef) StrRef->RunFormulaOperation(op);
}

TXlsxChartSerTx::TXlsxChartSerTx() = default;
TXlsxChartSerTx::~TXlsxChartSerTx() = default;

std::unique_ptr<TXlsxChartSerTx> TXlsxChartSerTx::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartSerTx>();
  if (StrRef) copy->StrRef = StrRef->CloneStrRef(cloneFormulas, functionCache);
  copy->V = V;
  return copy;
}

// Each Nullable is copied as it stands, so a value never read stays absent in the copy instead of
// turning into a default.
std::unique_ptr<TXlsxChartManualLayout> TXlsxChartManualLayout::Clone() const {
  auto copy = std::make_unique<TXlsxChartManualLayout>();
  copy->LayoutTarget = LayoutTarget;
  copy->XMode = XMode;
  copy->YMode = YMode;
  copy->WMode = WMode;
  copy->HMode = HMode;
  copy->X = X;
  copy->Y = Y;
  copy->W = W;
  copy->H = H;
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// An absent manual layout stays null in the copy, and so does an absent extension list.
std::unique_ptr<TXlsxChartLayout> TXlsxChartLayout::Clone() const {
  auto copy = std::make_unique<TXlsxChartLayout>();
  if (ManualLayout) copy->ManualLayout = ManualLayout->Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartTitle::TXlsxChartTitle() = default;
TXlsxChartTitle::~TXlsxChartTitle() = default;

// Tx gets the same cloneFormulas flag and function cache as TXlsxChartTx::Clone, so a title taken
// from cells copies its reference the same way. The shape, text properties and extension list are
// copied with their own helpers.
std::unique_ptr<TXlsxChartTitle> TXlsxChartTitle::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartTitle>();
  copy->Tx = CloneOrNull(Tx, cloneFormulas, functionCache);
  if (Layout) copy->Layout = Layout->Clone();
  copy->Overlay = Overlay;
  copy->SpPr = CloneSpPr(SpPr);
  copy->TxPr = TxPr.Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

}  // namespace dzv
