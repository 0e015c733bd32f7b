#pragma once
// The chart object of a chart kept as BIFF8 chart records: a chart sheet or
// the chart of an embedded chart object. It reads the record tree of the
// chart definition into the chart API's options (fonts, background, title,
// data labels, chart groups, plot area, axes, walls, 3-D view, legend,
// series) and writes series and the legend's removal back into the records.
// Title and data labels are read once, when the object is made; the plot
// area on first use.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/XlsBaseChart.h"
#include "engine/core/EngineModule.h"

namespace dzv {

class TChartBaseRecord;
class TChartChartRecord;
class TChartDef;

class TXlsChart final : public TXlsBaseChart {
 public:
  // Reads the chart, then completes the default fonts.
  explicit TXlsChart(const TChartObjectRequest& request);
  static std::shared_ptr<IExcelChart> Create(const TChartObjectRequest& request);

  bool IsXlsxChart() override { return false; }
  int32_t GetChartStyle() override { return ChartStyle; }
  void SetChartStyle(int32_t value) override { ChartStyle = value; }
  // Sorted by drawing order; one unknown group without any.
  std::vector<TChartOptionsRef> GetChartOptions() override;
  TChartPlotAreaRef GetPlotArea() override;
  int32_t GetSeriesCount() override;
  TChart3DOptionsRef GetChart3DOptions() override;
  // The walls come from the category axis (or the series axis), the floor
  // from the value axis: their AXISLINEFORMAT id 3 lines and area formats.
  std::unique_ptr<TChartWallOptions> GetSideWall() override { return GetWall(1); }
  std::unique_ptr<TChartWallOptions> GetBackWall() override { return GetWall(2); }
  std::unique_ptr<TChartWallOptions> GetFloor() override { return GetWall(0); }
  // A chart whose sheet is gone answers #REF! for the series' title, values
  // and categories.
  TChartSeriesRef GetSeries(int32_t seriesIndex, bool getDefinitions, bool getValues, bool getOptions) override;
  void SetSeries(int32_t seriesIndex, const IChartSeries& series) override;
  int32_t AddSeries(const IChartSeries& series) override;
  void DeleteSeries(int32_t seriesIndex) override;
  std::vector<TChartAxisRef> GetChartAxis() override;
  TChartLegendRef GetChartLegend() override;
  // Each legend goes with its subtree and the ENDBLOCK records right after
  // it that close the blocks its subtree opened.
  void DeleteLegend() override;
  TDataLabelRef GetTitle() override { return Title; }
  // "SetTitle not yet implemented for xls files."
  void SetTitle(const TDataLabelRef& title) override;
  std::vector<TDataLabelRef> GetDataLabels() override { return DataLabels; }
  void SetDataLabels(std::vector<TDataLabelRef> labels) override { DataLabels = std::move(labels); }

  // The objects of the chart section's drawing.
  int32_t GetObjectCount() override;
  std::shared_ptr<TShapeProperties> GetObjectProperties(int32_t index, bool geometry) override;

 private:
  // The chart definition and its CHART record, null when either is missing
  // (or the section is gone).
  TChartDef* Definition() const;
  TChartChartRecord* ChartRecord() const;
  void ReadChart();
  // 0 floor, 1 side wall, 2 back wall.
  std::unique_ptr<TChartWallOptions> GetWall(int32_t kind);
  // A CHARTFORMAT of an axis parent as its chart group; null when it has
  // no chart-type record.
  TChartOptionsRef ReadChartGroup(const TChartBaseRecord& axisParent, const TChartBaseRecord& chartFormat);
  TChartPlotAreaPosition PlotAreaPosition(const TChartBaseRecord& chart, int32_t axisParentIndex) const;
  bool AutomaticLayout() const { return HasPlotLayout ? PlotLayoutAuto : PlotAreaNotAlwaysAuto; }

  std::vector<TDataLabelRef> DataLabels;
  TDataLabelRef Title;
  int32_t ChartStyle = 0;
  bool PlotAreaNotAlwaysAuto = false;
  bool PlotLayoutAuto = false;
  bool HasPlotLayout = false;
  bool PlotAreaComputed = false;
  TChartPlotAreaRef PlotArea;
};

// Installs TXlsChart as the workbook's maker of chart objects for charts
// kept as BIFF8 records.
void InstallXlsChartObjects();
void UninstallXlsChartObjects();
extern TEngineModule XlsChartObjectsModule;

}  // namespace dzv
