#pragma once
// The chart object of a chart read from an .xlsx package: it turns the
// chart part model (chart space, plot area, chart groups, axes, titles,
// labels) into the chart API's options, using the BIFF8 vocabulary the API
// keeps (flag bits, tick and label codes, rotation bytes). It reads the
// model on every call; of the changes it supports the chart style, the two
// plotting switches (in this object only), removing the legend and the
// operations on the shapes drawn on the chart.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/XlsBaseChart.h"
#include "engine/charts/XlsxChartCommon.h"
#include "engine/core/EngineModule.h"
#include "engine/drawing/TxPr.h"

namespace dzv {

class TXlsxChartAxis;
class TXlsxChartChartRecord;
class TXlsxChartDefinition;
class TXlsxChartLayout;
class TXlsxChartPlotArea;
class TXlsxChartSpace;
class TXlsxChartTitle;
class TXlsxChartTx;
struct TXlsxChartDLblShared;

class TXlsxChart final : public TXlsBaseChart {
 public:
  // Background, empty-cell mode and hidden-data switch from the chart
  // space, then the default fonts.
  explicit TXlsxChart(const TChartObjectRequest& request);
  static std::shared_ptr<IExcelChart> Create(const TChartObjectRequest& request);

  bool IsXlsxChart() override { return true; }
  // The stored style when it is 1 to 48 or 101 to 148, otherwise 2.
  int32_t GetChartStyle() override;
  // Written to the chart space: 1 to 48 as given, 101 to 148 as given,
  // anything else as 2 (102 from 100 on).
  void SetChartStyle(int32_t value) override;
  // One per chart group of the plot area, in file order.
  std::vector<TChartOptionsRef> GetChartOptions() override;
  TChartPlotAreaRef GetPlotArea() override;
  // Over every chart group.
  int32_t GetSeriesCount() override;
  TChart3DOptionsRef GetChart3DOptions() override { return nullptr; }
  std::unique_ptr<TChartWallOptions> GetSideWall() override;
  std::unique_ptr<TChartWallOptions> GetBackWall() override;
  std::unique_ptr<TChartWallOptions> GetFloor() override;
  // Over every chart group, counted in file order.
  TChartSeriesRef GetSeries(int32_t seriesIndex, bool getDefinitions, bool getValues, bool getOptions) override;
  // Checks the index and changes nothing.
  void SetSeries(int32_t seriesIndex, const IChartSeries& series) override;
  // "AddSeries not yet implemented for xlsx files."
  int32_t AddSeries(const IChartSeries& series) override;
  // "DeleteSeries not yet implemented for xlsx files."
  void DeleteSeries(int32_t seriesIndex) override;
  // One entry per chart group on axes, both axes looked up by the group's
  // axis ids; core error 181 for ids missing or naming no axis.
  std::vector<TChartAxisRef> GetChartAxis() override;
  TChartLegendRef GetChartLegend() override;
  void DeleteLegend() override;
  // Always a label linked to the chart title; a bare one without a title
  // or when the chart's sheet is gone.
  TDataLabelRef GetTitle() override;
  // "SetTitle not yet implemented for xlsx files."
  void SetTitle(const TDataLabelRef& title) override;
  // For each series whose labels are shown: the label of the whole series,
  // then one per label of a single point.
  std::vector<TDataLabelRef> GetDataLabels() override;
  // Changes nothing.
  void SetDataLabels(std::vector<TDataLabelRef> /*labels*/) override {}

  // The shape goes on the chart's drawing and becomes a user shape of the
  // chart, placed where the drawing put it.
  void AddAutoShape(const TShapeProperties& shape) override;
  // The shapes drawn on the chart (the chart space's user shapes).
  int32_t GetObjectCount() override;
  // The shape of user shape index with the anchor of its relative
  // coordinates in 4000ths of the chart area.
  std::shared_ptr<TShapeProperties> GetObjectProperties(int32_t index, bool geometry) override;
  void SetObjectRichText(int32_t index, const plat::UString& path, const TRichString& text) override;
  // The shape goes from the drawing and from the user shapes.
  void DeleteObject(int32_t index) override;

  // The axis group of a chart group on axisIds: 0 on the first distinct
  // pair of axis ids of the plot area's groups, 1 on the second (and so on);
  // 0 without a plot area or ids. Core error 181 for a group, or ids, with
  // fewer than two ids.
  int32_t GetAxisGroup(const std::vector<int64_t>* axisIds);

  // The text routines (the rotation as the BIFF8 rotation byte).
  TDzvChartFont ReadFont(const TTxPr& textProperties, const TDzvChartFont& defaultFont);
  std::unique_ptr<TChartTextOptions> ReadTextOptions(const TTxPr& textProperties, const TDzvChartFont& defaultFont);
  static int32_t ReadRotation(const TTxPr& textProperties);
  static int32_t ReadRotation(const TBodyPr& body);
  static TBackgroundMode ReadBackgroundMode(const TChartSpPr& shapeProperties);
  TDrawingColor ReadLabelColor(const TTxPr& textProperties);
  // Position mode 10 and the layout's rectangle with a manual layout that
  // has x and y; mode 0 otherwise.
  static void ReadLayout(const TXlsxChartLayout* layout, IDataLabel& label);
  std::vector<TCellValue> ReadLabelValues(const TXlsxChartTx* tx, int32_t sheet, const TDzvChartFont& font);
  plat::UString ReadLabelFormula(const TXlsxChartTx* tx);

 private:
  // The chart space, its chart and its plot area; null when missing (or the
  // chart section is gone).
  TXlsxChartSpace* Space() const;
  TXlsxChartChartRecord* ChartRecord() const;
  TXlsxChartPlotArea* PlotAreaRecord() const;
  // The axis of id in the plot area; core error 181 without one.
  static TXlsxChartAxis& AxisOf(const TXlsxChartPlotArea& plotArea, int64_t id);
  TChartAxisRef ReadAxisPair(const TXlsxChartAxis& x, const TXlsxChartAxis& y, int32_t axisGroup, int32_t sheet);
  std::unique_ptr<TBaseAxis> ReadAxis(const TXlsxChartAxis& axis, const TXlsxChartAxis& other, bool valuePosition,
                                      int32_t sheet);
  TDataLabelRef ReadAxisTitle(const TXlsxChartAxis& axis, TLinkOption linkKind, int32_t sheet);
  // The text options of a title: font, fill, background, alignment and
  // rotation.
  std::unique_ptr<TChartTextOptions> ReadTitleTextOptions(const TXlsxChartTitle& title,
                                                          const TDzvChartFont& defaultFont);
  // The labels of every series; sheet 0 or less: as they are while the
  // chart's sheet is gone.
  std::vector<TDataLabelRef> ReadDataLabels(int32_t sheet);
  void ApplySharedLabelProperties(const TXlsxChartDLblShared& shared, bool pieGroup, IDataLabel& label);

  // What the data labels are while the sheet is gone, kept from the last
  // reading with the chart there.
  std::vector<TDataLabelRef> labelsWithoutSheet_;
};

// Installs TXlsxChart as the workbook's maker of chart objects for charts
// read from an .xlsx package.
void InstallXlsxChartObjects();
void UninstallXlsxChartObjects();
extern TEngineModule XlsxChartObjectsModule;

}  // namespace dzv
