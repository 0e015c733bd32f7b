// Chart access: the chart of the active chart sheet or of an object of the
// active sheet's drawing, handed out as a chart object that the chart layer
// makes.

#include <array>

#include "engine/api/ChartObjects.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sheet.h"
#include "engine/drawingrecords/DrawingObjects.h"

namespace dzv {

namespace {

std::array<TChartObjectFactory, 2>& ChartObjectFactories() {
  static std::array<TChartObjectFactory, 2> factories{};
  return factories;
}

}  // namespace

void SetChartObjectFactory(TChartObjectKind kind, TChartObjectFactory factory) {
  ChartObjectFactories()[static_cast<size_t>(kind)] = factory;
}

TChartObjectFactory GetChartObjectFactory(TChartObjectKind kind) {
  return ChartObjectFactories()[static_cast<size_t>(kind)];
}

std::weak_ptr<TDzvSpreadsheet> TDzvSpreadsheet::WeakHandle() {
  // The handle frees nothing: it only tells whether this object still lives.
  if (!selfHandle_) selfHandle_ = std::shared_ptr<TDzvSpreadsheet>(this, [](TDzvSpreadsheet*) {});
  return selfHandle_;
}

std::shared_ptr<IExcelChart> TDzvSpreadsheet::GetChart(int32_t index, const plat::UString& path) {
  TSheet& sheet = CheckedSheet();
  if (path.empty() && sheet.IsChartSheet()) {
    if (auto* chart = dynamic_cast<TDzvChart*>(&sheet)) return CreateChartObject(*chart, -1, path);
    return nullptr;
  }
  CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ObjectIndex);
  TDzvChart* chart = SheetObjects(sheet).GetChart(index - 1, path);
  return chart != nullptr ? CreateChartObject(*chart, index - 1, path) : nullptr;
}

std::shared_ptr<IExcelChart> TDzvSpreadsheet::CreateChartObject(TDzvChart& chart, int32_t objectIndex,
                                                                const plat::UString& path) {
  const bool xlsx = chart.ChartDef != nullptr && chart.ChartDef->HasXlsxChartSpace();
  const TChartObjectFactory factory = GetChartObjectFactory(xlsx ? TChartObjectKind::Xlsx : TChartObjectKind::Xls);
  if (factory == nullptr) RaiseNotAvailable(xlsx ? "GetChart of a chart read from an xlsx file" : "GetChart");
  TSheet& active = CheckedSheet();
  TChartObjectRequest request;
  request.Workbook = this;
  request.Chart = &chart;
  request.Cells = dynamic_cast<TWorkSheet*>(&active) != nullptr ? active.Cells.get() : nullptr;
  request.ObjectIndex = objectIndex;
  request.ObjectPath = path;
  return factory(request);
}

}  // namespace dzv
