#pragma once
// A chart as the workbook object hands it out: its fonts, style, chart
// groups, plot area, walls, series, axes, legend, title and data labels, and
// the drawing objects placed on it. Charts kept as BIFF8 records and charts
// read from an .xlsx package answer it alike; an operation a form does not
// support raises a plain exception naming the operation and the file kind.
// Series and object indexes count from 1.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/Chart3DOptions.h"
#include "engine/charts/ChartAxis.h"
#include "engine/charts/ChartFrameOptions.h"
#include "engine/charts/ChartLegend.h"
#include "engine/charts/ChartOptions.h"
#include "engine/charts/ChartPlotArea.h"
#include "engine/charts/ChartSeries.h"
#include "engine/charts/DataLabel.h"
#include "engine/drawing/EmbeddedObjects.h"
#include "engine/drawing/ThemeFont.h"

namespace dzv {

class TShapeProperties;

// How empty cells are plotted.
enum class TPlotEmptyCells : int32_t { Gap = 0, Zero = 1, Span = 2 };

class IExcelChart : public IEmbeddedObjects {
 public:
  virtual bool IsXlsxChart() = 0;
  // The frame of the chart area; may be none.
  virtual TChartFrameOptionsRef GetBackground() = 0;
  virtual TDzvChartFont GetDefaultFont() = 0;
  // Data labels and the legend.
  virtual TDzvChartFont GetDefaultLabelFont() = 0;
  // Axis labels.
  virtual TDzvChartFont GetDefaultAxisFont() = 0;
  virtual TDzvChartFont GetDefaultAxisTitleFont() = 0;
  virtual TDzvChartFont GetDefaultTitleFont() = 0;
  virtual int32_t GetChartStyle() = 0;
  // Changes this object only.
  virtual void SetChartStyle(int32_t value) = 0;
  // One per chart group, in drawing order.
  virtual std::vector<TChartOptionsRef> GetChartOptions() = 0;
  virtual TChartPlotAreaRef GetPlotArea() = 0;
  virtual TPlotEmptyCells GetPlotEmptyCells() = 0;
  // Changes this object only.
  virtual void SetPlotEmptyCells(TPlotEmptyCells value) = 0;
  // Data in hidden rows and columns is plotted.
  virtual bool GetPlotHiddenData() = 0;
  // Changes this object only.
  virtual void SetPlotHiddenData(bool value) = 0;
  virtual int32_t GetSeriesCount() = 0;
  // None when the chart is not a 3-D chart.
  virtual TChart3DOptionsRef GetChart3DOptions() = 0;
  // None when the chart has no format of its own for them.
  virtual std::unique_ptr<TChartWallOptions> GetSideWall() = 0;
  virtual std::unique_ptr<TChartWallOptions> GetBackWall() = 0;
  virtual std::unique_ptr<TChartWallOptions> GetFloor() = 0;
  // Definitions (formulas), values and formats as asked.
  virtual TChartSeriesRef GetSeries(int32_t seriesIndex, bool getDefinitions, bool getValues, bool getOptions) = 0;
  virtual void SetSeries(int32_t seriesIndex, const IChartSeries& series) = 0;
  // The new series' index counted from 0.
  virtual int32_t AddSeries(const IChartSeries& series) = 0;
  virtual void DeleteSeries(int32_t seriesIndex) = 0;
  // One per axis group.
  virtual std::vector<TChartAxisRef> GetChartAxis() = 0;
  // None without a legend.
  virtual TChartLegendRef GetChartLegend() = 0;
  virtual void DeleteLegend() = 0;
  // None without a title.
  virtual TDataLabelRef GetTitle() = 0;
  virtual void SetTitle(const TDataLabelRef& title) = 0;
  virtual std::vector<TDataLabelRef> GetDataLabels() = 0;
  // Changes this object only.
  virtual void SetDataLabels(std::vector<TDataLabelRef> labels) = 0;
  // A drawing object made from shape added on the chart.
  virtual void AddAutoShape(const TShapeProperties& shape) = 0;
};

using TExcelChartRef = std::shared_ptr<IExcelChart>;

}  // namespace dzv
