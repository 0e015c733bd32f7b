// Plot area, chart group and axis bases, legend, 3-D view and surfaces.

#include "engine/charts/XlsxChartPlotArea.h"

#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartText.h"

namespace dzv {

TXlsxChartDefinition::TXlsxChartDefinition() = default;
TXlsxChartDefinition::~TXlsxChartDefinition() = default;

void TXlsxChartDefinition::CopyTo(TXlsxChartDefinition& dest, bool cloneFormulas,
                                  TFunctionCache* functionCache) const {
  dest.DLbls = CloneOrNull(DLbls, cloneFormulas, functionCache);
  dest.ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
}

TXlsxChartAxis::TXlsxChartAxis() = default;
TXlsxChartAxis::~TXlsxChartAxis() = default;

void TXlsxChartAxis::CopyTo(TXlsxChartAxis& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  dest.Title = CloneOrNull(Title, cloneFormulas, functionCache);
  dest.ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
}

TXlsxChartPlotArea::TXlsxChartPlotArea() = default;
TXlsxChartPlotArea::~TXlsxChartPlotArea() = default;

std::unique_ptr<TXlsxChartPlotArea> TXlsxChartPlotArea::Clone(bool cloneFormulas,
                                                              TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartPlotArea>();
  CloneOwnedList(ChartGroups, copy->ChartGroups, cloneFormulas, functionCache);
  CloneOwnedList(Axes, copy->Axes, cloneFormulas, functionCache);
  copy->SpPr = CloneSpPr(SpPr);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

std::unique_ptr<TXlsxChartLegend> TXlsxChartLegend::Clone() const {
  auto copy = std::make_unique<TXlsxChartLegend>();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

std::unique_ptr<TXlsxChartView3D> TXlsxChartView3D::Clone() const {
  auto copy = std::make_unique<TXlsxChartView3D>();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartSurface::TXlsxChartSurface() = default;
TXlsxChartSurface::~TXlsxChartSurface() = default;

std::unique_ptr<TXlsxChartSurface> TXlsxChartSurface::Clone() const {
  auto copy = std::make_unique<TXlsxChartSurface>();
  copy->Thickness = Thickness;
  copy->SpPr = CloneSpPr(SpPr);
  if (PictureOptions) copy->PictureOptions = PictureOptions->Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

}  // namespace dzv
