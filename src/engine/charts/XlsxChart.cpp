/*
 * Reads a chart stored as a DrawingML chart space into the chart API's options: background, chart
 * style, chart groups, plot area, walls, legend, series, and the shapes drawn on the chart. Every
 * getter reaches the records through Space(), which looks the chart up again on each call, so a
 * chart that cannot be found gives null or empty results instead of stale ones. The constructor
 * caches the background, blank-cell and hidden-data modes, and the series count. Writes cover the
 * style, the legend's removal, and user shapes, whose anchor list is kept in step with the chart
 * drawing's shapes.
 */
#include "engine/charts/XlsxChart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/api/ChartObjects.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sheet.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartLegend.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/charts/XlsxChartReading.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherRecord.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace xlsx_chart {

// Gives null when the shape properties or their line are absent, so a missing format passes
// straight through to the option it feeds.
std::unique_ptr<TChartLineOptions> LineOf(const TChartSpPr& shapeProperties) {
  return shapeProperties && shapeProperties->Line ? TChartLineOptions::Create(shapeProperties->Line) : nullptr;
}

std::unique_ptr<TChartFillOptions> FillOf(const TChartSpPr& shapeProperties) {
  return shapeProperties && shapeProperties->Fill ? TChartFillOptions::Create(shapeProperties->Fill) : nullptr;
}

// A frame is always made, even when both line and fill are null, and it never has rounded corners.
TChartFrameOptionsRef FrameOf(const TChartSpPr& shapeProperties) {
  return TChartFrameOptions::CreateIntf(LineOf(shapeProperties), FillOf(shapeProperties), false);
}

// Truncates toward zero and clamps to the int32 range: NaN gives 0, -3.7 gives -3, and 1e10 gives
// 2147483647.
int32_t TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  const double truncated = std::trunc(value);
  if (truncated <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (truncated >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(truncated);
}

// A stored fraction as a whole percentage, halves to the even neighbour.
int32_t RoundPercent(double fraction) {
  const double percent = fraction * 100;
  // NaN and percentages of 2^31-1 or more in magnitude fail this test and give 0 instead of
  // overflowing the cast; 0.5 gives 50.
  if (!(std::fabs(percent) < 2147483647.0)) return 0;
  return static_cast<int32_t>(plat::Round(percent));
}

// An absent mode takes the caller's default, Edge stays Edge, and every other stored mode becomes
// Factor.
TChartLayoutMode ModeOf(const Nullable<TXlsxChartLayoutMode>& mode, TChartLayoutMode absent) {
  if (mode.IsNull()) return absent;
  return mode.GetValue() == TXlsxChartLayoutMode::Edge ? TChartLayoutMode::Edge : TChartLayoutMode::Factor;
}

// X and Y modes default to Factor and W and H modes to sizeModes; every caller in this file passes
// Factor for both.
TChartRelativeRectangle RectangleOf(const TXlsxChartManualLayout& layout, TChartLayoutMode sizeModes) {
  return TChartRelativeRectangle::Create(
      layout.X.GetValueOrDefault(), layout.Y.GetValueOrDefault(), layout.W.GetValueOrDefault(),
      layout.H.GetValueOrDefault(), ModeOf(layout.XMode, TChartLayoutMode::Factor),
      ModeOf(layout.YMode, TChartLayoutMode::Factor), ModeOf(layout.WMode, sizeModes), ModeOf(layout.HMode, sizeModes));
}

const TXlsxChartManualLayout* ManualLayoutOf(const TXlsxChartLayout* layout) {
  return layout != nullptr ? layout->ManualLayout.get() : nullptr;
}

// Only a layout with all four of X, Y, W and H counts as manual; a partial one is treated as
// automatic by the callers.
bool IsComplete(const TXlsxChartManualLayout* layout) {
  return layout != nullptr && !layout->X.IsNull() && !layout->Y.IsNull() && !layout->W.IsNull() &&
         !layout->H.IsNull();
}

// Up and down bars share one gap width, the stored value scaled by 100 and truncated, so a
// GapWidth of 1.5 gives 150.
std::unique_ptr<TChartDropBars> ReadDropBars(const TXlsxChartUpDownBars* upDownBars, const TChartSpPr& hiLowLines,
                                             const TChartSpPr& dropLines) {
  // Null only when bars, high-low lines and drop lines are all absent.
  if (upDownBars == nullptr && !hiLowLines && !dropLines) return nullptr;
  std::unique_ptr<TChartOneDropBar> up, down;
  if (upDownBars != nullptr) {
    const int32_t gap = TruncToInt(upDownBars->GapWidth * 100);
    if (upDownBars->UpBars) up = TChartOneDropBar::Create(FrameOf(upDownBars->UpBars), gap);
    if (upDownBars->DownBars) down = TChartOneDropBar::Create(FrameOf(upDownBars->DownBars), gap);
  }
  // Drop lines are passed before high-low lines, the reverse of this function's parameter order.
  return TChartDropBars::Create(std::move(up), std::move(down), LineOf(dropLines), LineOf(hiLowLines));
}

// Has the signature SetChartObjectFactory expects, so it can be registered below.
std::shared_ptr<IExcelChart> MakeXlsxChart(const TChartObjectRequest& request) { return TXlsxChart::Create(request); }

}  // namespace xlsx_chart

using namespace xlsx_chart;

// The background, empty-cell mode and hidden-data flag are read here, once, while the chart space
// can still be found.
TXlsxChart::TXlsxChart(const TChartObjectRequest& request) : TXlsBaseChart(request) {
  if (TXlsxChartSpace* space = Space()) {
    // The frame's third value carries the chart area's rounded corners.
    Background = TChartFrameOptions::CreateIntf(LineOf(space->SpPr), FillOf(space->SpPr), space->RoundedCorners);
    if (space->Chart) {
      // The stored blanks mode is cast unchanged to the API's empty-cell number.
      PlotEmptyCells = static_cast<int32_t>(space->Chart->DispBlanksAs);
      // The stored flag means only visible cells are plotted, so the API flag is its inverse.
      PlotHiddenData = !space->Chart->PlotVisOnly;
    }
  }
  CompleteDefaultFonts(true);
  // Fills KnownSeriesCount now, so the count survives once the chart can no longer be found.
  GetSeriesCount();
  // What the labels are once the sheet is gone (and the model with it).
  if (SheetIndex() > 0) labelsWithoutSheet_ = ReadDataLabels(0);
}

std::shared_ptr<IExcelChart> TXlsxChart::Create(const TChartObjectRequest& request) {
  return std::make_shared<TXlsxChart>(request);
}

// Null when the chart is not found, its definition is not a TChartDef, or that definition holds no
// chart space.
TXlsxChartSpace* TXlsxChart::Space() const {
  TDzvChart* chart = FindChart();
  auto* definition = chart != nullptr ? dynamic_cast<TChartDef*>(chart->ChartDef.get()) : nullptr;
  return definition != nullptr ? definition->GetXlsxChartSpace() : nullptr;
}

TXlsxChartChartRecord* TXlsxChart::ChartRecord() const {
  TXlsxChartSpace* space = Space();
  return space != nullptr ? space->Chart.get() : nullptr;
}

TXlsxChartPlotArea* TXlsxChart::PlotAreaRecord() const {
  TXlsxChartChartRecord* chart = ChartRecord();
  return chart != nullptr ? chart->PlotArea.get() : nullptr;
}

// ---- style ----

int32_t TXlsxChart::GetChartStyle() {
  // A chart space that cannot be found reads as the stored style 2.
  TXlsxChartSpace* space = Space();
  return ChartStyle::Create(space != nullptr ? space->Style : 2).Number;
}

// Numbers 1 to 48 are kept and 101 to 148 are reduced to 1 to 48; every other value becomes 2.
// Then any value of 100 or more gets 100 added back: 30 stays 30, 105 stays 105, 200 becomes 102,
// and 0 becomes 2.
void TXlsxChart::SetChartStyle(int32_t value) {
  int32_t number = 2;
  if (value >= 1 && value <= 48)
    number = value;
  else if (value >= 101 && value <= 148)
    number = value - 100;
  if (value >= 100) number += 100;
  TXlsxChartSpace* space = Space();
  // With no chart space, CheckChart is called and nothing is stored.
  if (space == nullptr) CheckChart();
  if (space != nullptr) space->Style = number;
}

// ---- chart groups ----

int32_t TXlsxChart::GetAxisGroup(const std::vector<int64_t>* axisIds) {
  // Returns the position of the given pair of axis ids among the distinct pairs, in group order.
  // Groups using (10,20), (10,20) and (30,40) give the pairs [(10,20),(30,40)], so (30,40) answers
  // 1. A missing plot area, empty ids or an unmatched pair answer 0.
  TXlsxChartPlotArea* plotArea = PlotAreaRecord();
  if (plotArea == nullptr || axisIds == nullptr || axisIds->empty()) return 0;
  // A single id cannot form a pair, so it raises core error 181, as a group with one id does
  // below.
  if (axisIds->size() < 2) DzvRaiseCoreError(181);
  // The distinct pairs of axis ids in the order the groups use them: the
  // first pair is the primary axis group, the second the secondary.
  std::vector<std::pair<int64_t, int64_t>> pairs;
  for (int32_t i = 0; i < plotArea->ChartGroups.Count(); ++i) {
    auto* group = dynamic_cast<TXlsxChartDefinitionWithAxis*>(plotArea->ChartGroups.GetItem(i));
    if (group == nullptr || group->AxIds.empty()) continue;
    if (group->AxIds.size() < 2) DzvRaiseCoreError(181);
    const std::pair<int64_t, int64_t> pair{group->AxIds[0], group->AxIds[1]};
    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
  }
  // Only the first two ids are compared; any further ids are ignored.
  const std::pair<int64_t, int64_t> given{(*axisIds)[0], (*axisIds)[1]};
  const auto found = std::find(pairs.begin(), pairs.end(), given);
  return found == pairs.end() ? 0 : static_cast<int32_t>(found - pairs.begin());
}

// Yields one option for each non-null group, in stored order. Kinds not matched below become
// unknown options, so indexes still match the stored groups.
std::vector<TChartOptionsRef> TXlsxChart::GetChartOptions() {
  std::vector<TChartOptionsRef> groups;
  TXlsxChartPlotArea* plotArea = PlotAreaRecord();
  if (plotArea == nullptr) return groups;
  for (int32_t i = 0; i < plotArea->ChartGroups.Count(); ++i) {
    TXlsxChartDefinition* definition = plotArea->ChartGroups.GetItem(i);
    if (definition == nullptr) continue;
    auto* withAxis = dynamic_cast<TXlsxChartDefinitionWithAxis*>(definition);
    const int32_t axisGroup = withAxis != nullptr ? GetAxisGroup(&withAxis->AxIds) : 0;
    if (auto* area = dynamic_cast<TXlsxAreaChart*>(definition)) {
      groups.push_back(TAreaChartOptions::CreateIntf(area->VaryColors, 1, axisGroup, nullptr, nullptr,
                                                     static_cast<TStackedMode>(area->Grouping), false,
                                                     ReadDropBars(nullptr, nullptr, area->DropLines)));
    } else if (auto* bar = dynamic_cast<TXlsxBarChart*>(definition)) {
      // The stored overlap is negated for the API: an overlap of 25 is passed as -25.
      groups.push_back(TBarChartOptions::CreateIntf(bar->VaryColors, 1, axisGroup, nullptr, nullptr, -bar->Overlap,
                                                    bar->GapWidth, bar->BarDir == TXlsxChartBarDir::Bar,
                                                    static_cast<TStackedMode>(bar->Grouping), nullptr, false));
    } else if (auto* line = dynamic_cast<TXlsxLineChart*>(definition)) {
      groups.push_back(TLineChartOptions::CreateIntf(
          line->VaryColors, 1, axisGroup, nullptr, nullptr, static_cast<TStackedMode>(line->Grouping), false,
          ReadDropBars(line->UpDownBars.get(), line->HiLowLines, line->DropLines)));
    } else if (auto* pie = dynamic_cast<TXlsxPieChart*>(definition)) {
      // Pie and doughnut groups always use axis group 0. A pie has hole size 0, while a doughnut's
      // HoleSize is read as a fraction, so 0.5 gives 50.
      groups.push_back(
          TPieChartOptions::CreateIntf(pie->VaryColors, 1, 0, nullptr, nullptr, pie->FirstSliceAng, 0, false, false));
    } else if (auto* doughnut = dynamic_cast<TXlsxDoughnutChart*>(definition)) {
      groups.push_back(TPieChartOptions::CreateIntf(doughnut->VaryColors, 1, 0, nullptr, nullptr,
                                                    doughnut->FirstSliceAng, RoundPercent(doughnut->HoleSize), true,
                                                    false));
    } else if (auto* scatter = dynamic_cast<TXlsxScatterChart*>(definition)) {
      groups.push_back(TScatterChartOptions::CreateIntf(scatter->VaryColors, 1, axisGroup, nullptr, nullptr, 0,
                                                        static_cast<TBubbleSizeType>(0), false, false, false));
    } else if (auto* bubble = dynamic_cast<TXlsxBubbleChart*>(definition)) {
      // Only the W value means width; any other stored value means area. BubbleScale is also read
      // as a fraction, so 1.0 gives 100.
      const TBubbleSizeType sizeType =
          bubble->SizeRepresents == TXlsxChartSizeRepresents::W ? TBubbleSizeType::Width : TBubbleSizeType::Area;
      groups.push_back(TScatterChartOptions::CreateIntf(bubble->VaryColors, 1, axisGroup, nullptr, nullptr,
                                                        RoundPercent(bubble->BubbleScale), sizeType, true,
                                                        bubble->ShowNegBubbles, false));
    } else {
      groups.push_back(TUnknownChartOptions::CreateIntf());
    }
  }
  return groups;
}

// ---- plot area, walls, legend ----

TChartPlotAreaRef TXlsxChart::GetPlotArea() {
  // Nothing is cached: each call builds the plot area again from the current records.
  TXlsxChartPlotArea* plotArea = PlotAreaRecord();
  if (plotArea == nullptr) return nullptr;
  TChartFrameOptionsRef frame = FrameOf(plotArea->SpPr);
  frame->SetUsesShapeProperties(true);
  const TXlsxChartManualLayout* manual = ManualLayoutOf(plotArea->Layout.get());
  TChartPlotAreaPosition position;
  // A complete manual layout gives a fixed rectangle. Its target is Inner only when stored as
  // Inner, and Outer when absent. Otherwise the rectangle is automatic, and the automatic flag is
  // set only when there is no manual layout at all: a partial one gives false.
  if (IsComplete(manual)) {
    const TChartLayoutTarget target =
        !manual->LayoutTarget.IsNull() && manual->LayoutTarget.GetValue() == TXlsxChartLayoutTarget::Inner
            ? TChartLayoutTarget::Inner
            : TChartLayoutTarget::Outer;
    position = TChartPlotAreaPosition::Create(false, RectangleOf(*manual, TChartLayoutMode::Factor), target, 1);
  } else {
    position = TChartPlotAreaPosition::Create(manual == nullptr, TChartRelativeRectangle::Automatic(),
                                              TChartLayoutTarget::Inner, 1);
  }
  return TChartPlotArea::CreateIntf(std::move(frame), position, false);
}

namespace xlsx_chart {

// Null when the surface or its shape properties are missing; a surface with properties but no fill
// or line still gives a wall.
std::unique_ptr<TChartWallOptions> WallOf(const TXlsxChartSurface* surface) {
  if (surface == nullptr || !surface->SpPr) return nullptr;
  return TChartWallOptions::Create(FillOf(surface->SpPr), LineOf(surface->SpPr));
}

}  // namespace xlsx_chart

// Side wall, back wall and floor each read their own surface of the chart record.
std::unique_ptr<TChartWallOptions> TXlsxChart::GetSideWall() {
  TXlsxChartChartRecord* chart = ChartRecord();
  return chart != nullptr ? WallOf(chart->SideWall.get()) : nullptr;
}

std::unique_ptr<TChartWallOptions> TXlsxChart::GetBackWall() {
  TXlsxChartChartRecord* chart = ChartRecord();
  return chart != nullptr ? WallOf(chart->BackWall.get()) : nullptr;
}

std::unique_ptr<TChartWallOptions> TXlsxChart::GetFloor() {
  TXlsxChartChartRecord* chart = ChartRecord();
  return chart != nullptr ? WallOf(chart->Floor.get()) : nullptr;
}

// The rectangle stays Zero and the layout null unless the legend's manual layout is complete; then
// both hold the same rectangle. A missing overlay reads as its default, and text options fall back
// to DefaultLabelFont.
TChartLegendRef TXlsxChart::GetChartLegend() {
  TXlsxChartChartRecord* chart = ChartRecord();
  if (chart == nullptr || !chart->Legend) return nullptr;
  const TXlsxChartLegend& legend = *chart->Legend;
  const TXlsxChartManualLayout* manual = ManualLayoutOf(legend.Layout.get());
  TChartRelativeRectangle rectangle = TChartRelativeRectangle::Zero();
  TNullableChartRelativeRectangle layout;
  if (IsComplete(manual)) {
    rectangle = RectangleOf(*manual, TChartLayoutMode::Factor);
    layout = rectangle;
  }
  return TChartLegend::CreateIntf(static_cast<TChartLegendPlacement>(legend.LegendPos),
                                  legend.Overlay.GetValueOrDefault(), FrameOf(legend.SpPr), layout, rectangle,
                                  ReadTextOptions(legend.TxPr, DefaultLabelFont));
}

// With no chart record, CheckChart is called and nothing is removed.
void TXlsxChart::DeleteLegend() {
  TXlsxChartChartRecord* chart = ChartRecord();
  if (chart == nullptr) CheckChart();
  if (chart != nullptr) chart->Legend.reset();
}

// ---- series ----

int32_t TXlsxChart::GetSeriesCount() {
  // Sums the series of every non-null group; the result is also kept in KnownSeriesCount.
  if (TXlsxChartPlotArea* plotArea = PlotAreaRecord()) {
    int32_t count = 0;
    for (int32_t i = 0; i < plotArea->ChartGroups.Count(); ++i)
      if (const TXlsxChartDefinition* group = plotArea->ChartGroups.GetItem(i)) count += group->SeriesCount();
    KnownSeriesCount = count;
  } else if (FindChart() != nullptr) {
    KnownSeriesCount = 0;
  }
  return KnownSeriesCount;
}

// Series indexes are 1-based across all groups; the plot area turns index-1 into a series and the
// index of its group.
TChartSeriesRef TXlsxChart::GetSeries(int32_t seriesIndex, bool getDefinitions, bool getValues, bool getOptions) {
  CheckedSeriesCount(seriesIndex);
  const int32_t sheet = SheetIndex();
  // A sheet index of 0 or less answers a series of #REF! errors instead of reading the records.
  if (sheet <= 0) return RefErrorSeries();
  TXlsxChartPlotArea* plotArea = PlotAreaRecord();
  int32_t groupIndex = 0;
  TXlsxChartSerBase* series = plotArea->GetSeries(seriesIndex - 1, groupIndex);
  // The holder keeps alive whatever cell list Cells puts in it until FillChartSeries has returned.
  std::unique_ptr<TCellList> holder;
  IFormulaCellList* cells = Cells(holder);
  TChartSeriesRef result;
  series->FillChartSeries(&Book(), cells, result, groupIndex, PlotHiddenData, 0, getOptions, getValues,
                          getDefinitions, sheet);
  return result;
}

void TXlsxChart::SetSeries(int32_t seriesIndex, const IChartSeries& /*series*/) {
  CheckChart();
  CheckedSeriesCount(seriesIndex);
}

int32_t TXlsxChart::AddSeries(const IChartSeries& /*series*/) {
  throw plat::Exception(u"AddSeries not yet implemented for xlsx files.");
}

void TXlsxChart::DeleteSeries(int32_t /*seriesIndex*/) {
  throw plat::Exception(u"DeleteSeries not yet implemented for xlsx files.");
}

void TXlsxChart::SetTitle(const TDataLabelRef& /*title*/) {
  throw plat::Exception(u"SetTitle not yet implemented for xlsx files.");
}

// ---- shapes drawn on the chart ----

namespace xlsx_chart {

// 0 when there is no chart space or it has no user-shape list.
int32_t UserShapeCount(const TXlsxChartSpace* space) {
  return space != nullptr && space->UserShapes ? space->UserShapes->Count() : 0;
}

// Scales a stored fraction of the chart area to 4000ths, truncated, so 0.25 gives 1000.
// Out-of-range values throw, and so does NaN, because its comparison fails.
int32_t ChartUnits(double fraction) {
  const double scaled = std::trunc(fraction * 4000.0);
  if (!(std::fabs(scaled) <= static_cast<double>(std::numeric_limits<int32_t>::max())))
    throw plat::ERangeError(u"A chart shape's position is out of range");
  return static_cast<int32_t>(scaled);
}

}  // namespace xlsx_chart

int32_t TXlsxChart::GetObjectCount() {
  CheckChart();
  return UserShapeCount(Space());
}

// The index is checked twice: once against the anchor list, once against the group's children
// minus the group's own shape, so both lists must hold the shape.
std::shared_ptr<TShapeProperties> TXlsxChart::GetObjectProperties(int32_t index, bool geometry) {
  TDzvChart& chart = CheckChart();
  TXlsxChartSpace* space = Space();
  CheckParameterRange(index, 1, UserShapeCount(space), DzvParam::ObjectIndex);
  const TChartShapeProps* shape = space->UserShapes->GetItem(index - 1);
  TEscherSpgrContainerRecord* group = shape != nullptr ? shape->ShapeGroup : nullptr;
  // The user shapes share the chart drawing's group: its child 0 is the
  // group's own shape, child n the shape of user shape n.
  CheckParameterRange(index, 1, group != nullptr ? group->ContainedRecords.Count() - 1 : 0, DzvParam::ObjectIndex);
  // The child is taken at index rather than index-1, because child 0 is the group's own shape.
  auto* container = dynamic_cast<TEscherContainerRecord*>(group->ContainedRecords.GetItem(index));
  // A child that is not a container gives null rather than an error.
  if (container == nullptr) return nullptr;
  std::shared_ptr<TShapeProperties> properties =
      ObjectsOf(chart).GetShapeProperties(&Book(), container, geometry, plat::UString());
  // The drawing's anchor is replaced by one built from the stored fractions, the inverse of the
  // conversion in AddAutoShape.
  if (properties)
    properties->ClientAnchor =
        TClientAnchor::Create(true, 0, ChartUnits(shape->FromY), 0, ChartUnits(shape->FromX), 0,
                              ChartUnits(shape->ToY), 0, ChartUnits(shape->ToX), 0);
  return properties;
}

void TXlsxChart::SetObjectRichText(int32_t index, const plat::UString& path, const TRichString& text) {
  SetObjectTextAs(index, path, 1,
                  TDrawingRichString::FromRichString(text, Book().GetDrawingWorkbook(), TDrawingAlignment::Left),
                  text);
}

// The base class removes the drawing's shape first; the anchor list is 0-based, hence index-1.
void TXlsxChart::DeleteObject(int32_t index) {
  TXlsBaseChart::DeleteObject(index);
  // The anchor goes with its shape, so that the anchors and the shapes of
  // the chart drawing stay in step.
  if (TXlsxChartSpace* space = Space(); space != nullptr && space->UserShapes) space->UserShapes->Delete(index - 1);
}

// The base class adds the drawing's shape first, so the newest drawing object, at ObjectCount()-1,
// is the one whose anchor is read back.
void TXlsxChart::AddAutoShape(const TShapeProperties& shape) {
  TXlsBaseChart::AddAutoShape(shape);
  TDzvChart& chart = CheckChart();
  TXlsxChartSpace* space = Space();
  if (space == nullptr) return;
  TEscherDrawing& drawing = TEscherDrawing::Of(chart.Drawing.get());
  const TClientAnchor anchor = ObjectsOf(chart).GetObjectAnchor(drawing.ObjectCount() - 1, plat::UString());
  auto added = std::make_unique<TChartShapeProps>();
  if (anchor.IsNotNull()) {
    // The drawing keeps a chart's anchors in 4000ths of the chart area.
    added->FromX = anchor.Col1 / 4000.0;
    added->FromY = anchor.Row1 / 4000.0;
    added->ToX = anchor.Col2 / 4000.0;
    added->ToY = anchor.Row2 / 4000.0;
  }
  // Every user shape points at the drawing's top group, its patriarch, which is where
  // GetObjectProperties looks for it.
  added->ShapeGroup = AsEscherGroupContainer(drawing.Stream().DwgCache().Patriarch);
  // The user-shape list is created on the first added shape.
  if (!space->UserShapes) space->UserShapes = std::make_unique<TChartShapePropsList>();
  space->UserShapes->Add(std::move(added));
}

// Makes MakeXlsxChart the maker of chart objects for xlsx charts; the uninstaller clears the slot
// again.
void InstallXlsxChartObjects() { SetChartObjectFactory(TChartObjectKind::Xlsx, &MakeXlsxChart); }

void UninstallXlsxChartObjects() { SetChartObjectFactory(TChartObjectKind::Xlsx, nullptr); }

// Ties the install and uninstall functions to the engine module under this name.
TEngineModule XlsxChartObjectsModule{"xlsx chart objects", &InstallXlsxChartObjects, &UninstallXlsxChartObjects};

}  // namespace dzv
