#pragma once
// A clustered column chart built with the chart model (two series, a
// category and a value axis) and added to a sheet as an embedded chart, as
// the drawing frame tests and the drawing workbook save bench make it.

#include <memory>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartSeries.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/core/ClientAnchor.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/formulas/TextToTokens.h"

namespace dzv::bar_chart_model {

// A chart formula (a reference without "=") read for the first sheet.
inline std::unique_ptr<TXlsxChartFormulaRecord> Formula(TDzvSpreadsheet& book, const plat::UString& text) {
  TFormulaConvertTextToInternal parser(&book, u"=" + text, 0, 1, false);
  parser.Parse();
  return std::make_unique<TXlsxChartFormulaRecord>(parser.TakeParsedTokens());
}

// Two series over the values first and second, on the category axis 500
// and the value axis 501.
inline std::shared_ptr<TXlsxChartSpace> BarChart(TDzvSpreadsheet& book, const plat::UString& first,
                                                 const plat::UString& second) {
  auto space = std::make_shared<TXlsxChartSpace>();
  space->Style = 2;
  space->Chart = std::make_unique<TXlsxChartChartRecord>();
  space->Chart->PlotVisOnly = true;
  auto plot = std::make_unique<TXlsxChartPlotArea>();
  auto bar = std::make_unique<TXlsxBarChart>();
  bar->Ser = std::make_unique<TXlsxChartSerList<TXlsxChartBarSer>>();
  const plat::UString* const values[] = {&first, &second};
  for (int32_t i = 0; i < 2; ++i) {
    auto series = std::make_unique<TXlsxChartBarSer>();
    series->Idx = i;
    series->Order = i;
    series->Val = std::make_unique<TXlsxChartNumDataSource>();
    series->Val->IsRef = true;
    series->Val->Ref = std::make_unique<TXlsxChartNumRef>();
    series->Val->Ref->Formula = Formula(book, *values[i]);
    bar->Ser->Items.Add(std::move(series));
  }
  bar->AxIds = {500, 501};
  plot->ChartGroups.Add(std::move(bar));
  auto categories = std::make_unique<TXlsxChartCategoryAxis>();
  categories->AxId = 500;
  categories->CrossAx = 501;
  categories->AxPos = TXlsxChartAxisPos::B;
  categories->Scaling = std::make_unique<TXlsxChartScaling>();
  auto amounts = std::make_unique<TXlsxChartValueAxis>();
  amounts->AxId = 501;
  amounts->CrossAx = 500;
  amounts->AxPos = TXlsxChartAxisPos::L;
  amounts->Scaling = std::make_unique<TXlsxChartScaling>();
  plot->Axes.Add(std::move(categories));
  plot->Axes.Add(std::move(amounts));
  space->Chart->PlotArea = std::move(plot);
  return space;
}

// The chart as an embedded chart named name on the sheet (0-based), at the
// 0-based anchor, moving with its cells.
inline void AddChart(TDzvSpreadsheet& book, int32_t sheetIndex, TClientAnchor anchor, const plat::UString& name,
                     std::shared_ptr<TXlsxChartSpace> space) {
  TSheet& sheet = book.Model().Sheet(sheetIndex);
  anchor.ExtraValue = 2;
  const TObjectPropertiesRef chart = TObjectProperties::CreateIntf(anchor, name);
  chart->ShapeProperties = TShapeProperties::CreateIntf();
  chart->Extension = std::move(space);
  const TSheetAnchorSizes sizes(sheet);
  TEscherDrawing::Of(sheet.Drawing.get()).AddObject(&book, &sizes, nullptr, true, nullptr, chart.get(), sheetIndex);
}

}  // namespace dzv::bar_chart_model
