// Plot area, chart group bases and data table.

#include "engine/charts/XlsxChartPlotArea.h"

#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartSeries.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/core/DzvMessages.h"

namespace dzv {

namespace {
namespace xlsx_chart_plot_area {

// Raised by GetSeries once the index has passed the series of every group.
constexpr int32_t kInvalidIndexError = 188;

}  // namespace xlsx_chart_plot_area
}  // namespace

TXlsxChartDefinition::TXlsxChartDefinition() = default;
TXlsxChartDefinition::~TXlsxChartDefinition() = default;

// Copies only the fields the base owns into an object the derived Clone has already made. The
// labels are cloned with the caller's formula flag and cache. A null label set or a null extension
// list stays null in dest.
void TXlsxChartDefinition::CopyTo(TXlsxChartDefinition& dest, bool cloneFormulas,
                                  TFunctionCache* functionCache) const {
  dest.DLbls = CloneOrNull(DLbls, cloneFormulas, functionCache);
  dest.ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
}

// For a HasExternRefs query, one positive answer settles it. The loop therefore returns as soon as
// a series sets Result, and the group's labels are not visited. Every other kind walks all series,
// passing over null ones, and then the labels.
void TXlsxChartDefinition::RunFormulaOperation(TChartFormulaOperation& op) {
  const bool asks = op.Kind == TChartFormulaOperation::TKind::HasExternRefs;
  const int32_t count = SeriesCount();
  for (int32_t i = 0; i < count; ++i) {
    if (TXlsxChartSerBase* series = GetSeries(i)) series->RunFormulaOperation(op);
    if (asks && op.Result) return;
  }
  if (DLbls) DLbls->RunFormulaOperation(op);
}

void TXlsxChartDefinitionWithAxis::CopyTo(TXlsxChartDefinitionWithAxis& dest, bool cloneFormulas,
                                          TFunctionCache* functionCache) const {
  // Base fields first, then the axis id list is copied by value, so the copy names the same axes
  // of its plot area.
  TXlsxChartDefinition::CopyTo(dest, cloneFormulas, functionCache);
  dest.AxIds = AxIds;
}

std::unique_ptr<TXlsxChartDTable> TXlsxChartDTable::Clone() const {
  auto copy = std::make_unique<TXlsxChartDTable>();
  copy->ShowHorzBorder = ShowHorzBorder;
  copy->ShowVertBorder = ShowVertBorder;
  copy->ShowOutline = ShowOutline;
  copy->ShowKeys = ShowKeys;
  copy->SpPr = CloneSpPr(SpPr);
  copy->TxPr = TxPr.Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartPlotArea::TXlsxChartPlotArea() = default;
TXlsxChartPlotArea::~TXlsxChartPlotArea() = default;

// Layout and data table are cloned only when present. Groups and axes go through CloneOwnedList
// with the same formula flag and cache.
std::unique_ptr<TXlsxChartPlotArea> TXlsxChartPlotArea::Clone(bool cloneFormulas,
                                                              TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartPlotArea>();
  if (Layout) copy->Layout = Layout->Clone();
  CloneOwnedList(ChartGroups, copy->ChartGroups, cloneFormulas, functionCache);
  CloneOwnedList(Axes, copy->Axes, cloneFormulas, functionCache);
  if (DTable) copy->DTable = DTable->Clone();
  copy->SpPr = CloneSpPr(SpPr);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// Walks the groups in list order and subtracts each group's series count from index until the
// index falls inside one group. For example, with counts 3 and 2 and index 4: 4 is not below 3, so
// index becomes 1; 1 is below 2, so chartGroupIndex is 1 and that group's series 1 is returned. A
// null group counts as 0 series and is passed over.
TXlsxChartSerBase* TXlsxChartPlotArea::GetSeries(int32_t index, int32_t& chartGroupIndex) const {
  for (int32_t i = 0; i < ChartGroups.Count(); ++i) {
    const TXlsxChartDefinition* group = ChartGroups.GetItem(i);
    const int32_t count = group ? group->SeriesCount() : 0;
    if (group != nullptr && index < count) {
      chartGroupIndex = i;
      return group->GetSeries(index);
    }
    index -= count;
  }
  // Reached only when index is at or past the total series count; chartGroupIndex is then left
  // unchanged.
  DzvRaiseCoreError(xlsx_chart_plot_area::kInvalidIndexError);
}

}  // namespace dzv
