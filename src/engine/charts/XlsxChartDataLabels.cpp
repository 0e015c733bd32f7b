// Chart data labels.

#include "engine/charts/XlsxChartDataLabels.h"

namespace dzv {

// Copying *this takes the plain fields; SpPr and TxPr are then replaced with deep copies, so the
// copy shares no shape properties with the source.
TXlsxChartDLblShared TXlsxChartDLblShared::Clone() const {
  TXlsxChartDLblShared copy = *this;
  copy.SpPr = CloneSpPr(SpPr);
  copy.TxPr = TxPr.Clone();
  return copy;
}

// Built field by field: the layout only when present, and the text through CloneOrNull with the
// formula arguments.
TXlsxChartDLblGroup TXlsxChartDLblGroup::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  TXlsxChartDLblGroup copy;
  copy.Shared = Shared.Clone();
  if (Layout) copy.Layout = Layout->Clone();
  copy.Tx = CloneOrNull(Tx, cloneFormulas, functionCache);
  return copy;
}

TXlsxChartDLblsGroup TXlsxChartDLblsGroup::Clone() const {
  TXlsxChartDLblsGroup copy;
  copy.Shared = Shared.Clone();
  copy.ShowLeaderLines = ShowLeaderLines;
  copy.LeaderLines = CloneSpPr(LeaderLines);
  return copy;
}

TXlsxChartDLbl::TXlsxChartDLbl() = default;
TXlsxChartDLbl::~TXlsxChartDLbl() = default;

// Idx and Delete are copied as values, while the group and the extension list get their own
// copies.
std::unique_ptr<TXlsxChartDLbl> TXlsxChartDLbl::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartDLbl>();
  copy->Idx = Idx;
  copy->Delete = Delete;
  copy->Group = Group.Clone(cloneFormulas, functionCache);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// Only the label's own text carries formulas, so a label without Tx leaves op unchanged.
void TXlsxChartDLbl::RunFormulaOperation(TChartFormulaOperation& op) {
  if (Group.Tx) Group.Tx->RunFormulaOperation(op);
}

TXlsxChartDLbls::TXlsxChartDLbls() = default;
TXlsxChartDLbls::~TXlsxChartDLbls() = default;

std::unique_ptr<TXlsxChartDLbls> TXlsxChartDLbls::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  // The label list is cloned with the formula arguments, and the group through its own Clone,
  // which deep-copies the leader lines.
  auto copy = std::make_unique<TXlsxChartDLbls>();
  CloneOwnedList(Labels, copy->Labels, cloneFormulas, functionCache);
  copy->Delete = Delete;
  copy->Group = Group.Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

void TXlsxChartDLbls::RunFormulaOperation(TChartFormulaOperation& op) {
  // Labels are visited in list order, and null entries are skipped.
  for (int32_t i = 0; i < Labels.Count(); ++i) {
    TXlsxChartDLbl* label = Labels.GetItem(i);
    if (label == nullptr) continue;
    label->RunFormulaOperation(op);
    // The answer is known at the first label that holds such a reference.
    if (op.Kind == TChartFormulaOperation::TKind::HasExternRefs && op.Result) return;
  }
}

}  // namespace dzv
