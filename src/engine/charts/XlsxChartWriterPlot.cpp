// The chart part writer's plot area: chart groups with their shared
// elements, series of every kind with data points, markers, trendlines and
// error bars, data labels, and the axes with their scaling and display
// units.

#include <algorithm>
#include <cmath>

#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartSeries.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/charts/XlsxChartWriter.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/ObjectProperties.h"

namespace dzv {

namespace xlsx_chart_writer_plot {

// The c15 namespace is declared on the ext element that carries the leader lines of non-pie data
// labels in WriteDLbls.
constexpr char16_t kC15Namespace[] = u"http://schemas.microsoft.com/office/drawing/2012/chart";
// This string is written as it stands as the uri attribute of the series ext that holds
// c14:invertSolidFillFmt.
constexpr char16_t kInvertedFillUri[] = u"{6F2FDCE9-48DA-4B69-8628-5D25D57E5C99}";
// This string is written as it stands as the uri attribute of the dLbls ext that holds
// c15:showLeaderLines and c15:leaderLines.
constexpr char16_t kLeaderLinesUri[] = u"{CE6537A1-D6FC-4f65-9D91-7224C49458BB}";

// The text of a stored number in a table; past the table, fallback.
template <size_t N>
const char16_t* TextOf(int32_t value, const char16_t* const (&table)[N], const char16_t* fallback) {
  // Negative values, values at or past N and null slots all give the fallback; the dLblPos table
  // keeps a null at index 0 for this. Example: TextOf(7, kShapes, u"box") has N = 6, so it returns
  // "box".
  return value >= 0 && static_cast<size_t>(value) < N && table[value] != nullptr ? table[value] : fallback;
}

// grouping of the area, line and bar families.
const char16_t* GroupingText(int32_t value, int32_t family) {
  // family 0 area and line, 1 barChart, 2 bar3DChart.
  switch (value) {
    // A stored 0 reads differently by family: barChart writes clustered, while area, line and
    // bar3DChart write standard. A stored 1 is standard for area and line and clustered for both
    // bar families.
    case 0: return family == 1 ? u"clustered" : u"standard";
    case 1: return family == 0 ? u"standard" : u"clustered";
    case 2: return u"stacked";
    case 3: return u"percentStacked";
    // Unknown stored values give the plain grouping of the family: standard for area and line,
    // clustered for barChart and bar3DChart.
    default: return family == 0 ? u"standard" : u"clustered";
  }
}

// The enum is read by its number; any value outside the six entries is written as box.
const char16_t* ShapeText(TXlsxChartShape shape) {
  static constexpr const char16_t* kShapes[] = {u"box",      u"cone",    u"coneToMax",
                                                u"cylinder", u"pyramid", u"pyramidToMax"};
  return TextOf(static_cast<int32_t>(shape), kShapes, u"box");
}

}  // namespace xlsx_chart_writer_plot

using namespace xlsx_chart_writer_plot;

// ---------------------------------------------------------------------------
// The AsXxx helpers

TXlsxAreaChart* AsAreaChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxAreaChart*>(group); }
// Each helper is a dynamic_cast, so it yields null both for a null group and for a group of
// another class. WriteChartGroup relies on this to tell the plain variant from the 3-D one.
TXlsxArea3DChart* AsArea3DChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxArea3DChart*>(group); }
TXlsxBarChart* AsBarChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxBarChart*>(group); }
TXlsxBar3DChart* AsBar3DChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxBar3DChart*>(group); }
TXlsxLineChart* AsLineChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxLineChart*>(group); }
TXlsxLine3DChart* AsLine3DChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxLine3DChart*>(group); }
TXlsxPieChart* AsPieChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxPieChart*>(group); }
TXlsxPie3DChart* AsPie3DChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxPie3DChart*>(group); }
TXlsxDoughnutChart* AsDoughnutChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxDoughnutChart*>(group); }
TXlsxOfPieChart* AsOfPieChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxOfPieChart*>(group); }
TXlsxSurfaceChart* AsSurfaceChart(TXlsxChartDefinition* group) { return dynamic_cast<TXlsxSurfaceChart*>(group); }
TXlsxSurface3DChart* AsSurface3DChart(TXlsxChartDefinition* group) {
  return dynamic_cast<TXlsxSurface3DChart*>(group);
}

// ---------------------------------------------------------------------------
// Plot area and chart groups

void TXlsxChartWriter::WritePlotArea(const TXlsxChartPlotArea* plotArea) {
  // A null plot area writes nothing, not even an empty plotArea element.
  if (plotArea == nullptr) return;
  w_.WriteStartElement(u"plotArea");
  // The children follow the schema order: layout, chart groups, axes, data table, spPr, extLst.
  // Reordering these calls would break that order.
  WriteLayout(plotArea->Layout.get(), true);
  for (int32_t i = 0; i < plotArea->ChartGroups.Count(); ++i)
    if (const TXlsxChartDefinition* group = plotArea->ChartGroups.GetItem(i)) WriteChartGroup(*group);
  for (int32_t i = 0; i < plotArea->Axes.Count(); ++i)
    if (const TXlsxChartAxis* axis = plotArea->Axes.GetItem(i)) WriteAxis(*axis);
  WriteDTable(plotArea->DTable.get());
  WriteShapeProperties(plotArea->SpPr);
  WriteExtLst(plotArea->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteLines(plat::UStringView name, const TChartSpPr& lines, plat::UStringView prefix) {
  // An empty TChartSpPr writes nothing. One that is present writes the element even when
  // WriteShapeProperties adds no child.
  if (!lines) return;
  // With no prefix the element takes the writer's current prefix. Otherwise it is written under
  // the given prefix, as c15:leaderLines in WriteDLbls.
  if (prefix.empty())
    w_.WriteStartElement2(name, false);
  else
    w_.WriteStartElementNS(name, prefix, false);
  WriteShapeProperties(lines);
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteUpDownBars(const TXlsxChartUpDownBars* bars) {
  if (bars == nullptr) return;
  w_.WriteStartElement(u"upDownBars");
  // The order is gapWidth, upBars, downBars, extLst. gapWidth is always passed on as the stored
  // fraction.
  WritePercentVal(u"gapWidth", bars->GapWidth);
  WriteLines(u"upBars", bars->UpBars);
  WriteLines(u"downBars", bars->DownBars);
  WriteExtLst(bars->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteChartGroup(const TXlsxChartDefinition& group) {
  // The AsXxx helpers take non-const pointers. Their results are only held in const pointers here,
  // so nothing is changed through them.
  auto* g = const_cast<TXlsxChartDefinition*>(&group);
  // These lambdas hold the schema pieces shared by most kinds: the series, the group dLbls, the
  // axId list and the closing extLst. The end lambda also closes the group element that the case
  // opened.
  const auto series = [&] {
    for (int32_t i = 0; i < group.SeriesCount(); ++i)
      if (const TXlsxChartSerBase* s = group.GetSeries(i)) WriteSeries(*s);
  };
  const auto axisIds = [&] {
    // Only groups derived from TXlsxChartDefinitionWithAxis carry axis ids. For any other group
    // nothing is written.
    if (const auto* withAxis = dynamic_cast<const TXlsxChartDefinitionWithAxis*>(&group))
      for (int64_t id : withAxis->AxIds) WriteInt64Val(u"axId", id);
  };
  // With pieForm both flags are true, so showLeaderLines is written plainly. With false,
  // WriteDLbls writes no leader lines at all.
  const auto labels = [&](bool pieForm) { WriteDLbls(group.DLbls.get(), pieForm, pieForm); };
  const auto end = [&] {
    WriteExtLst(group.ExtLst.get());
    w_.WriteEndElement();
  };
  // Kind selects the family. Within the area, bar, line, pie and surface families the dynamic
  // class then picks the element; if no class matches, the case returns before any element is
  // opened. An unknown Kind writes nothing.
  switch (group.Kind) {
    case 1: {
      // A plain area chart is tried first. Failing that, the 3-D pointer also serves as the shared
      // base, and a non-null area3D selects area3DChart and gapDepth.
      const TXlsxAreaChartShared* area = AsAreaChart(g);
      const TXlsxArea3DChart* area3D = area ? nullptr : AsArea3DChart(g);
      if (area3D) area = area3D;
      if (area == nullptr) return;
      w_.WriteStartElement(area3D ? u"area3DChart" : u"areaChart");
      // Family 0 is used for both area elements.
      WriteTextVal(u"grouping", GroupingText(area->Grouping, 0));
      WriteBoolVal(u"varyColors", area->VaryColors);
      series();
      labels(false);
      WriteLines(u"dropLines", area->DropLines);
      // gapDepth exists only on area3DChart and follows dropLines.
      if (area3D) WriteGapDepth(area3D->GapDepth);
      axisIds();
      return end();
    }
    case 2: {
      const TXlsxBarChart* bar = AsBarChart(g);
      const TXlsxBar3DChart* bar3D = bar ? nullptr : AsBar3DChart(g);
      // The static_cast gives both branches of the conditional one type. When neither cast
      // matches, shared is null and nothing is written.
      const TXlsxBarChartShared* shared = bar ? static_cast<const TXlsxBarChartShared*>(bar) : bar3D;
      if (shared == nullptr) return;
      w_.WriteStartElement(bar ? u"barChart" : u"bar3DChart");
      // Any direction other than Bar is written as col.
      WriteTextVal(u"barDir", shared->BarDir == TXlsxChartBarDir::Bar ? u"bar" : u"col");
      // Family 1 for barChart and 2 for bar3DChart, so a stored 0 becomes clustered or standard
      // respectively.
      WriteTextVal(u"grouping", GroupingText(shared->Grouping, bar ? 1 : 2));
      WriteBoolVal(u"varyColors", shared->VaryColors);
      series();
      labels(false);
      if (bar) {
        WritePercentVal(u"gapWidth", bar->GapWidth);
        // gapWidth is always written, but overlap only when it is nonzero.
        if (bar->Overlap != 0) WritePercentVal(u"overlap", bar->Overlap);
        // One serLines element is written per stored entry; empty entries are dropped inside
        // WriteLines.
        for (const TChartSpPr& lines : bar->SerLines) WriteLines(u"serLines", lines);
      } else {
        WritePercentVal(u"gapWidth", bar3D->GapWidth);
        WriteGapDepth(bar3D->GapDepth);
        // shape is always written for bar3DChart, with box for unknown values.
        WriteTextVal(u"shape", ShapeText(bar3D->Shape));
      }
      axisIds();
      return end();
    }
    case 3: {
      const TXlsxLineChart* line = AsLineChart(g);
      const TXlsxLine3DChart* line3D = line ? nullptr : AsLine3DChart(g);
      // This is the same plain-then-3-D selection as for bars; a null shared base writes nothing.
      const TXlsxLineChartShared* shared = line ? static_cast<const TXlsxLineChartShared*>(line) : line3D;
      if (shared == nullptr) return;
      w_.WriteStartElement(line ? u"lineChart" : u"line3DChart");
      WriteTextVal(u"grouping", GroupingText(shared->Grouping, 0));
      WriteBoolVal(u"varyColors", shared->VaryColors);
      series();
      labels(false);
      WriteLines(u"dropLines", shared->DropLines);
      if (line) {
        WriteLines(u"hiLowLines", line->HiLowLines);
        WriteUpDownBars(line->UpDownBars.get());
        // marker is written only when true; false is left out rather than written as false.
        if (line->Marker) WriteBoolVal(u"marker", true);
        WriteBoolVal(u"smooth", line->Smooth);
      } else {
        // line3DChart has gapDepth where lineChart has hiLowLines, upDownBars, marker and smooth.
        WriteGapDepth(line3D->GapDepth);
      }
      axisIds();
      return end();
    }
    case 4: {
      const TXlsxPieChart* pie = AsPieChart(g);
      // All four classes are probed. The element name is chosen in the order pie, pie3D, doughnut,
      // and ofPie otherwise. varyColors comes from the separate TXlsxPieChartShared cast.
      const TXlsxPie3DChart* pie3D = AsPie3DChart(g);
      const TXlsxDoughnutChart* doughnut = AsDoughnutChart(g);
      const TXlsxOfPieChart* ofPie = AsOfPieChart(g);
      const TXlsxPieChartShared* shared = dynamic_cast<const TXlsxPieChartShared*>(&group);
      // The function returns without writing when the group lacks the shared base or is none of
      // the four pie classes.
      if (shared == nullptr || (!pie && !pie3D && !doughnut && !ofPie)) return;
      w_.WriteStartElement(pie ? u"pieChart" : pie3D ? u"pie3DChart" : doughnut ? u"doughnutChart" : u"ofPieChart");
      // ofPieType comes first. Any value other than Bar is written as pie.
      if (ofPie) WriteTextVal(u"ofPieType", ofPie->OfPieType == TXlsxChartOfPieType::Bar ? u"bar" : u"pie");
      WriteBoolVal(u"varyColors", shared->VaryColors);
      series();
      // The pie family writes no axId elements.
      labels(true);
      // The arguments are max then min, so the angle is bounded to 0 through 360.
      if (pie) WriteIntValClamped(u"firstSliceAng", pie->FirstSliceAng, 360, 0);
      if (doughnut) {
        WriteIntValClamped(u"firstSliceAng", doughnut->FirstSliceAng, 360, 0);
        WritePercentVal(u"holeSize", doughnut->HoleSize);
      }
      if (ofPie) {
        WritePercentVal(u"gapWidth", ofPie->GapWidth);
        // SplitType indexes kSplits: 0 auto, 1 cust, 2 percent, 3 pos, 4 val. Value 0 is left out
        // entirely.
        const int32_t split = static_cast<int32_t>(ofPie->SplitType);
        if (split != 0) {
          static constexpr const char16_t* kSplits[] = {u"auto", u"cust", u"percent", u"pos", u"val"};
          WriteTextVal(u"splitType", TextOf(split, kSplits, u"auto"));
        }
        // custSplit is written only for split 1 with at least one point. splitPos is written only
        // for percent, pos and val. Example: split 3 writes splitType pos and then splitPos; split
        // 1 with an empty list writes only splitType cust.
        if (split == 1 && !ofPie->CustSplit.empty()) {
          w_.WriteStartElement(u"custSplit");
          for (int64_t point : ofPie->CustSplit) WriteInt64Val(u"secondPiePt", point);
          w_.WriteEndElement();
        } else if (split >= 2 && split <= 4) {
          WriteDoubleVal(u"splitPos", ofPie->SplitPos);
        }
        // secondPieSize and then serLines close an ofPieChart.
        WritePercentVal(u"secondPieSize", ofPie->SecondPieSize);
        for (const TChartSpPr& lines : ofPie->SerLines) WriteLines(u"serLines", lines);
      }
      return end();
    }
    case 5: {
      // Radar, scatter, stock and bubble each have a single class. The group is therefore cast
      // directly rather than probed with an AsXxx helper.
      const auto& radar = VerifiedCast<const TXlsxRadarChart>(group);
      w_.WriteStartElement(u"radarChart");
      static constexpr const char16_t* kStyles[] = {u"standard", u"marker", u"filled"};
      // Any RadarStyle outside 0 to 2 is written as standard.
      WriteTextVal(u"radarStyle", TextOf(static_cast<int32_t>(radar.RadarStyle), kStyles, u"standard"));
      WriteBoolVal(u"varyColors", radar.VaryColors);
      series();
      labels(false);
      axisIds();
      return end();
    }
    case 6: {
      const auto& scatter = VerifiedCast<const TXlsxScatterChart>(group);
      w_.WriteStartElement(u"scatterChart");
      static constexpr const char16_t* kStyles[] = {u"none",   u"line",         u"lineMarker",
                                                    u"marker", u"smooth", u"smoothMarker"};
      // The fallback here is marker, not the table's first entry none.
      WriteTextVal(u"scatterStyle", TextOf(static_cast<int32_t>(scatter.ScatterStyle), kStyles, u"marker"));
      WriteBoolVal(u"varyColors", scatter.VaryColors);
      series();
      labels(false);
      axisIds();
      return end();
    }
    case 7: {
      const TXlsxSurfaceChart* surface = AsSurfaceChart(g);
      const TXlsxSurface3DChart* surface3D = surface ? nullptr : AsSurface3DChart(g);
      const TXlsxSurfaceChartShared* shared =
          surface ? static_cast<const TXlsxSurfaceChartShared*>(surface) : surface3D;
      if (shared == nullptr) return;
      w_.WriteStartElement(surface ? u"surfaceChart" : u"surface3DChart");
      // Surface groups write wireframe first and have no varyColors or dLbls.
      WriteBoolVal(u"wireframe", shared->Wireframe);
      series();
      // bandFmts is opened only for a non-empty list. Null entries are skipped, and each bandFmt
      // writes idx and then spPr.
      if (!shared->BandFmts.empty()) {
        w_.WriteStartElement(u"bandFmts");
        for (const auto& format : shared->BandFmts) {
          if (!format) continue;
          w_.WriteStartElement(u"bandFmt");
          WriteInt64Val(u"idx", format->Idx);
          WriteShapeProperties(format->SpPr);
          w_.WriteEndElement();
        }
        w_.WriteEndElement();
      }
      axisIds();
      return end();
    }
    case 8: {
      const auto& stock = VerifiedCast<const TXlsxStockChart>(group);
      w_.WriteStartElement(u"stockChart");
      series();
      labels(false);
      // The schema order here is dropLines, hiLowLines, upDownBars.
      WriteLines(u"dropLines", stock.DropLines);
      WriteLines(u"hiLowLines", stock.HiLowLines);
      WriteUpDownBars(stock.UpDownBars.get());
      axisIds();
      return end();
    }
    case 9: {
      const auto& bubble = VerifiedCast<const TXlsxBubbleChart>(group);
      w_.WriteStartElement(u"bubbleChart");
      WriteBoolVal(u"varyColors", bubble.VaryColors);
      series();
      labels(false);
      // Read from the file, so written back.
      WriteBoolVal(u"bubble3D", bubble.Bubble3D);
      // bubbleScale is written as a whole percent of the stored fraction.
      WritePercentVal(u"bubbleScale", bubble.BubbleScale);
      WriteBoolVal(u"showNegBubbles", bubble.ShowNegBubbles);
      // Only Area is left out; every other value is written as w.
      if (bubble.SizeRepresents != TXlsxChartSizeRepresents::Area) WriteTextVal(u"sizeRepresents", u"w");
      axisIds();
      return end();
    }
    default: return;
  }
}

// ---------------------------------------------------------------------------
// Series

void TXlsxChartWriter::WriteSeries(const TXlsxChartSerBase& series) {
  // withAxis supplies the category and value sources. withBars adds the trendlines and error bars.
  const auto* withAxis = dynamic_cast<const TXlsxChartSerBaseWithAxis*>(&series);
  const auto* withBars = dynamic_cast<const TXlsxChartSerBaseWithAxisAndErrBars*>(&series);
  w_.WriteStartElement(u"ser");
  // idx, order, tx and spPr open every ser. The class-specific tail follows, in the schema order
  // of each series type.
  WriteInt64Val(u"idx", series.Idx);
  WriteInt64Val(u"order", series.Order);
  WriteSerTx(series.Tx.get());
  WriteShapeProperties(series.SpPr);
  // Scatter and bubble series are the xy kinds. The flag switches the source names to xVal and
  // yVal, and it lets WriteErrBars write any errDir.
  const bool xyChart = dynamic_cast<const TXlsxChartScatterSer*>(&series) != nullptr ||
                       dynamic_cast<const TXlsxChartBubbleSer*>(&series) != nullptr;
  const auto trendlinesAndBars = [&] {
    if (withBars == nullptr) return;
    // Every trendline and error-bar set the series holds.
    for (const auto& trendline : withBars->Trendlines)
      if (trendline) WriteTrendline(*trendline);
    for (const auto& bars : withBars->ErrBars)
      if (bars) WriteErrBars(*bars, xyChart);
  };
  const auto catAndVal = [&](bool xy) {
    WriteAxDataSource(xy ? u"xVal" : u"cat", withAxis->Cat.get());
    WriteNumDataSource(xy ? u"yVal" : u"val", withAxis->Val.get());
  };
  // The first matching class wins. A series of none of these classes gets only the common head and
  // the extLst.
  if (const auto* area = dynamic_cast<const TXlsxChartAreaSer*>(&series)) {
    WritePictureOptions(area->PictureOptions.get());
    WriteDPts(area->DPts.get(), false);
    // With (true, false), leader lines that are turned on go to the c15 extension. Pie series pass
    // (true, true) instead.
    WriteDLbls(area->DLbls.get(), true, false);
    trendlinesAndBars();
    catAndVal(false);
  } else if (const auto* bar = dynamic_cast<const TXlsxChartBarSer*>(&series)) {
    // For bar series invertIfNegative is always written with its value, before pictureOptions.
    WriteBoolVal(u"invertIfNegative", bar->InvertIfNegative);
    WritePictureOptions(bar->PictureOptions.get());
    // barForm is true only for bar and bubble points. It makes each dPt write invertIfNegative
    // with its value; other kinds write it only when true.
    WriteDPts(bar->DPts.get(), true);
    WriteDLbls(bar->DLbls.get(), true, false);
    trendlinesAndBars();
    catAndVal(false);
    // shape follows val. Box is left out.
    if (bar->Shape != TXlsxChartShape::Box) WriteTextVal(u"shape", ShapeText(bar->Shape));
  } else if (const auto* line = dynamic_cast<const TXlsxChartLineSer*>(&series)) {
    WriteMarker(line->Marker.get());
    WriteDPts(line->DPts.get(), false);
    WriteDLbls(line->DLbls.get(), true, false);
    trendlinesAndBars();
    catAndVal(false);
    WriteBoolVal(u"smooth", line->Smooth);
  } else if (const auto* radar = dynamic_cast<const TXlsxChartRadarSer*>(&series)) {
    WriteMarker(radar->Marker.get());
    WriteDPts(radar->DPts.get(), false);
    WriteDLbls(radar->DLbls.get(), true, false);
    // Radar series have no trendlines or error bars.
    catAndVal(false);
  } else if (const auto* scatter = dynamic_cast<const TXlsxChartScatterSer*>(&series)) {
    WriteMarker(scatter->Marker.get());
    WriteDPts(scatter->DPts.get(), false);
    WriteDLbls(scatter->DLbls.get(), true, false);
    trendlinesAndBars();
    catAndVal(true);
    WriteBoolVal(u"smooth", scatter->Smooth);
  } else if (const auto* pie = dynamic_cast<const TXlsxChartPieSer*>(&series)) {
    // A zero explosion is left out.
    if (pie->Explosion != 0) WriteInt64Val(u"explosion", pie->Explosion);
    WriteDPts(pie->DPts.get(), false);
    WriteDLbls(pie->DLbls.get(), true, true);
    catAndVal(false);
  } else if (dynamic_cast<const TXlsxChartSurfaceSer*>(&series) != nullptr) {
    catAndVal(false);
  } else if (const auto* bubble = dynamic_cast<const TXlsxChartBubbleSer*>(&series)) {
    WriteBoolVal(u"invertIfNegative", bubble->InvertIfNegative);
    WriteDPts(bubble->DPts.get(), true);
    WriteDLbls(bubble->DLbls.get(), true, false);
    trendlinesAndBars();
    catAndVal(true);
    // bubbleSize follows yVal, and bubble3D closes the bubble-specific part.
    WriteNumDataSource(u"bubbleSize", bubble->BubbleSize.get());
    WriteBoolVal(u"bubble3D", bubble->Bubble3D);
  }
  // This last child holds the c14 inverted fill, if any, together with the stored extensions.
  WriteSeriesExtLst(series);
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteDPts(const TXlsxChartDPtList* points, bool barForm) {
  if (points == nullptr) return;
  // Each non-null point becomes one dPt. Its children are idx, invertIfNegative, marker, bubble3D,
  // explosion, spPr, pictureOptions and extLst.
  for (const auto& point : points->Items) {
    if (!point) continue;
    w_.WriteStartElement(u"dPt");
    WriteInt64Val(u"idx", point->Idx);
    if (barForm)
      WriteBoolVal(u"invertIfNegative", point->InvertIfNegative);
    else
      WriteTrueFlag(u"invertIfNegative", point->InvertIfNegative);
    WriteMarker(point->Marker.get());
    // bubble3D is written for every point, whatever the series kind.
    WriteBoolVal(u"bubble3D", point->Bubble3D);
    // explosion is written only when the nullable holds a value, so an explicit 0 is still kept.
    if (point->Explosion.GetHasValue()) WriteInt64Val(u"explosion", point->Explosion.GetValue());
    WriteShapeProperties(point->SpPr);
    WritePictureOptions(point->PictureOptions.get());
    WriteExtLst(point->ExtLst.get());
    w_.WriteEndElement();
  }
}

void TXlsxChartWriter::WriteMarker(const TXlsxChartMarker* marker) {
  if (marker == nullptr) return;
  w_.WriteStartElement(u"marker");
  static constexpr const char16_t* kSymbols[] = {u"none", u"square", u"diamond", u"triangle", u"x",      u"star",
                                                 u"dot",  u"dash",   u"circle",  u"plus",     u"picture"};
  // AutoSymbol overrides the stored Symbol and is written as auto. Otherwise Symbol indexes
  // kSymbols from 0 none to 10 picture, and unknown values give none.
  WriteTextVal(u"symbol", marker->AutoSymbol ? u"auto" : TextOf(marker->Symbol, kSymbols, u"none"));
  // size is left out when the symbol index is 0 or the size is 0. Otherwise it is bounded with max
  // 72 and min 2.
  if (marker->Symbol != 0 && marker->Size != 0) WriteIntValClamped(u"size", marker->Size, 72, 2);
  WriteShapeProperties(marker->SpPr);
  WriteExtLst(marker->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteTrendline(const TXlsxChartTrendline& trendline) {
  w_.WriteStartElement(u"trendline");
  // name is written only when non-empty.
  if (!trendline.Name.empty()) w_.WriteElementStringEx(u"name", trendline.Name, false);
  WriteShapeProperties(trendline.SpPr);
  static constexpr const char16_t* kTypes[] = {u"exp", u"linear", u"log", u"movingAvg", u"poly", u"power"};
  const int32_t type = static_cast<int32_t>(trendline.TrendlineType);
  // An unknown trendline type is written as linear.
  WriteTextVal(u"trendlineType", TextOf(type, kTypes, u"linear"));
  // order is written only for poly, bounded with max 6 and min 2.
  if (trendline.TrendlineType == TXlsxChartTrendlineType::Poly) WriteIntValClamped(u"order", trendline.Order, 6, 2);
  if (trendline.TrendlineType == TXlsxChartTrendlineType::MovingAvg)
    WriteInt64Val(u"period", trendline.Period < 2 ? 2 : trendline.Period);
  // forward and backward are each left out when zero. intercept follows only when set.
  if (trendline.Forward != 0) WriteDoubleVal(u"forward", trendline.Forward);
  if (trendline.Backward != 0) WriteDoubleVal(u"backward", trendline.Backward);
  WriteNullableDoubleVal(u"intercept", trendline.Intercept);
  WriteBoolVal(u"dispRSqr", trendline.DispRSqr);
  WriteBoolVal(u"dispEq", trendline.DispEq);
  // The trendlineLbl block is written only when a label record exists.
  if (const TXlsxChartTrendlineLbl* label = trendline.TrendlineLbl.get()) {
    w_.WriteStartElement(u"trendlineLbl");
    WriteLayout(label->Layout.get(), false);
    WriteTx(label->Tx.get());
    WriteNumFmt(label->NumFmt);
    WriteShapeProperties(label->SpPr);
    WriteTextProperties(label->TxPr);
    WriteExtLst(label->ExtLst.get());
    w_.WriteEndElement();
  }
  WriteExtLst(trendline.ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteNumFmt(const TXlsxChartNumFmt& format) {
  // The element is left out only when the code is empty and sourceLinked is false. An empty code
  // with sourceLinked gives formatCode="" sourceLinked="1".
  if (format.FormatCode.empty() && !format.SourceLinked) return;
  w_.WriteStartElement2(u"numFmt", false);
  w_.WriteAttribute(u"formatCode", format.FormatCode);
  w_.WriteAttribute(u"sourceLinked", format.SourceLinked ? u"1" : u"0");
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteErrBars(const TXlsxChartErrBars& bars, bool xyChart) {
  w_.WriteStartElement(u"errBars");
  // Bars, lines and areas have y error bars alone: a direction x there is
  // what the reader gave a missing errDir, which is written missing again.
  if (xyChart || bars.ErrDir == TXlsxChartErrDir::Y)
    WriteTextVal(u"errDir", bars.ErrDir == TXlsxChartErrDir::Y ? u"y" : u"x");
  // An unknown errBarType is written as both, and an unknown errValType as fixedVal.
  static constexpr const char16_t* kBarTypes[] = {u"both", u"minus", u"plus"};
  WriteTextVal(u"errBarType", TextOf(static_cast<int32_t>(bars.ErrBarType), kBarTypes, u"both"));
  static constexpr const char16_t* kValTypes[] = {u"cust", u"fixedVal", u"percentage", u"stdDev", u"stdErr"};
  WriteTextVal(u"errValType", TextOf(static_cast<int32_t>(bars.ErrValType), kValTypes, u"fixedVal"));
  WriteBoolVal(u"noEndCap", bars.NoEndCap);
  // The plus and minus sources come before val. val is written for every value type.
  WriteNumDataSource(u"plus", bars.Plus.get());
  WriteNumDataSource(u"minus", bars.Minus.get());
  WriteDoubleVal(u"val", bars.Val);
  WriteShapeProperties(bars.SpPr);
  WriteExtLst(bars.ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteSeriesExtLst(const TXlsxChartSerBase& series) {
  // The fill of the series' style reference, when it has a fill style, becomes the inverted fill.
  // Otherwise the ref stays empty.
  const TShapeFillRef inverted =
      series.SpPr && series.SpPr->StyleRef && series.SpPr->StyleRef->GetFillStyle() ? series.SpPr->StyleRef
                                                                                    : TShapeFillRef();
  // Without an inverted fill or stored extensions no extLst is written.
  if (!inverted && !series.ExtLst) return;
  w_.WriteStartElement(u"extLst");
  if (inverted) {
    w_.WriteStartElement2(u"ext", false);
    w_.WriteAttribute(u"uri", kInvertedFillUri);
    w_.WriteAttribute(u"xmlns:c14", kXlsxChartC14Namespace);
    // The nesting is ext, c14:invertSolidFillFmt, c14:spPr, then the fill. The three end calls
    // close them in reverse, and the last end call closes extLst.
    w_.WriteStartElementNS(u"invertSolidFillFmt", u"c14", false);
    w_.WriteStartElementNS(u"spPr", u"c14", false);
    {
      // The braces end the prefix scope before the c14 elements are closed, so the fill alone is
      // written under the a prefix.
      const TXlsxPrefixScope prefix(w_, u"a");
      drawing_.WriteFill(inverted->GetFillStyle().get(), true);
    }
    w_.WriteEndElement();
    w_.WriteEndElement();
    w_.WriteEndElement();
  }
  WriteExtLst(series.ExtLst.get());
  w_.WriteEndElement();
}

// ---------------------------------------------------------------------------
// Data labels

void TXlsxChartWriter::WriteDLblShared(const TXlsxChartDLblShared& shared) {
  // This is the shared tail of dLbls and dLbl: numFmt, spPr, txPr, dLblPos, the show flags, then
  // separator.
  WriteNumFmt(shared.NumFmt);
  WriteShapeProperties(shared.SpPr);
  WriteTextProperties(shared.TxPr);
  const int32_t pos = static_cast<int32_t>(shared.DLblPos);
  // Position 0 means not given and is left out; the null in slot 0 matches this. Values past 9 are
  // written as bestFit.
  if (pos != 0) {
    static constexpr const char16_t* kPositions[] = {nullptr, u"b",      u"bestFit", u"ctr", u"inBase",
                                                     u"inEnd", u"l", u"outEnd",  u"r",   u"t"};
    WriteTextVal(u"dLblPos", TextOf(pos, kPositions, u"bestFit"));
  }
  // Each show flag is written only when its nullable holds a value.
  WriteNullableBoolVal(u"showLegendKey", shared.ShowLegendKey);
  WriteNullableBoolVal(u"showVal", shared.ShowVal);
  WriteNullableBoolVal(u"showCatName", shared.ShowCatName);
  WriteNullableBoolVal(u"showSerName", shared.ShowSerName);
  WriteNullableBoolVal(u"showPercent", shared.ShowPercent);
  WriteNullableBoolVal(u"showBubbleSize", shared.ShowBubbleSize);
  // separator is written only when non-empty.
  if (!shared.Separator.empty()) w_.WriteElementStringEx(u"separator", shared.Separator, false);
}

void TXlsxChartWriter::WriteDLbls(const TXlsxChartDLbls* labels, bool withLeaderLines, bool plainLeaderLines) {
  if (labels == nullptr) return;
  w_.WriteStartElement(u"dLbls");
  // The individual dLbl elements come before the group settings; null items are dropped inside
  // WriteDLbl.
  for (int32_t i = 0; i < labels->Labels.Count(); ++i) WriteDLbl(labels->Labels.GetItem(i));
  const TXlsxChartDLblsGroup& group = labels->Group;
  bool extensionWritten = false;
  // A deleted group writes only delete, skipping the shared settings and leader lines. Its stored
  // extensions are still written below.
  if (labels->Delete) {
    WriteBoolVal(u"delete", true);
  } else {
    WriteDLblShared(group.Shared);
    // This is true only when the value is set and true.
    const bool leaderLines = group.ShowLeaderLines.GetHasValue() && group.ShowLeaderLines.GetValue();
    // For non-pie series with leader lines on, the main element says false and the c15 extension
    // carries the true value and the lines. The stored extensions share that extLst, so
    // extensionWritten prevents a second one.
    if (withLeaderLines && !plainLeaderLines && leaderLines) {
      // Leader lines of other series than pies live in the 2012 extension.
      WriteBoolVal(u"showLeaderLines", false);
      w_.WriteStartElement(u"extLst");
      w_.WriteStartElement2(u"ext", false);
      w_.WriteAttribute(u"uri", kLeaderLinesUri);
      w_.WriteAttribute(u"xmlns:c15", kC15Namespace);
      w_.WriteStartElementNS(u"showLeaderLines", u"c15", false);
      w_.WriteAttribute(u"val", u"1");
      w_.WriteEndElement();
      WriteLines(u"leaderLines", group.LeaderLines, u"c15");
      w_.WriteEndElement();
      WriteExtLst(labels->ExtLst.get());
      w_.WriteEndElement();
      extensionWritten = true;
    } else if (withLeaderLines) {
      WriteNullableBoolVal(u"showLeaderLines", group.ShowLeaderLines);
      WriteLines(u"leaderLines", group.LeaderLines);
    }
  }
  // The other kept extensions (the cell-range labels of the 2012 extension
  // among them) are written in every form.
  if (!extensionWritten && labels->ExtLst) {
    // The stored extensions are wrapped in an extLst of their own when no c15 extension opened
    // one.
    w_.WriteStartElement(u"extLst");
    WriteExtLst(labels->ExtLst.get());
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteDLbl(const TXlsxChartDLbl* label) {
  if (label == nullptr) return;
  // idx comes first. A deleted label writes delete in place of layout, tx and the shared settings.
  w_.WriteStartElement(u"dLbl");
  WriteInt64Val(u"idx", label->Idx);
  if (label->Delete) {
    WriteBoolVal(u"delete", true);
  } else {
    WriteLayout(label->Group.Layout.get(), false);
    WriteTx(label->Group.Tx.get());
    WriteDLblShared(label->Group.Shared);
  }
  WriteExtLst(label->ExtLst.get());
  w_.WriteEndElement();
}

// ---------------------------------------------------------------------------
// Axes

void TXlsxChartWriter::WriteAxis(const TXlsxChartAxis& axis) {
  // The element name is chosen by the AxisType number 0 to 3. Any other value writes nothing.
  static constexpr const char16_t* kElements[] = {u"valAx", u"catAx", u"dateAx", u"serAx"};
  const int32_t kind = static_cast<int32_t>(axis.AxisType);
  if (kind < 0 || kind > 3) return;
  const TXlsxChartValueAxis* value = nullptr;
  const TXlsxChartCategoryAxis* category = nullptr;
  const TXlsxChartDateAxis* date = nullptr;
  const TXlsxChartSeriesAxis* seriesAxis = nullptr;
  // The concrete class is reached here so that the kind-specific tail after crosses can be
  // written.
  switch (axis.AxisType) {
    case TChartAxisType::Value: value = &VerifiedCast<const TXlsxChartValueAxis>(axis); break;
    case TChartAxisType::Category: category = &VerifiedCast<const TXlsxChartCategoryAxis>(axis); break;
    case TChartAxisType::Date: date = &VerifiedCast<const TXlsxChartDateAxis>(axis); break;
    case TChartAxisType::Series: seriesAxis = &VerifiedCast<const TXlsxChartSeriesAxis>(axis); break;
  }
  w_.WriteStartElement2(kElements[kind], false);
  WriteInt64Val(u"axId", axis.AxId);
  WriteScaling(axis.Scaling.get());
  WriteBoolVal(u"delete", axis.Delete);
  static constexpr const char16_t* kPositions[] = {u"l", u"t", u"r", u"b"};
  // An unknown axPos is written as l.
  WriteTextVal(u"axPos", TextOf(static_cast<int32_t>(axis.AxPos), kPositions, u"l"));
  WriteLines(u"majorGridlines", axis.MajorGridlines);
  WriteLines(u"minorGridlines", axis.MinorGridlines);
  WriteTitle(axis.Title.get());
  WriteNumFmt(axis.NumFmt);
  static constexpr const char16_t* kTickMarks[] = {u"none", u"in", u"out", u"cross"};
  // Unknown tick marks are written as cross, and an unknown tickLblPos as nextTo.
  WriteTextVal(u"majorTickMark", TextOf(axis.MajorTickMark, kTickMarks, u"cross"));
  WriteTextVal(u"minorTickMark", TextOf(axis.MinorTickMark, kTickMarks, u"cross"));
  static constexpr const char16_t* kLabelPositions[] = {u"none", u"low", u"high", u"nextTo"};
  WriteTextVal(u"tickLblPos", TextOf(axis.TickLblPos, kLabelPositions, u"nextTo"));
  WriteShapeProperties(axis.SpPr);
  WriteTextProperties(axis.TxPr);
  // crossesAt and crosses are alternatives. NotGiven writes neither, and any value outside the
  // enum raises a core error.
  WriteInt64Val(u"crossAx", axis.CrossAx);
  switch (axis.Crosses) {
    case TXlsxChartCrosses::NotGiven: break;
    case TXlsxChartCrosses::At: WriteDoubleVal(u"crossesAt", axis.CrossesAt); break;
    case TXlsxChartCrosses::AutoZero: WriteTextVal(u"crosses", u"autoZero"); break;
    case TXlsxChartCrosses::Max: WriteTextVal(u"crosses", u"max"); break;
    case TXlsxChartCrosses::Min: WriteTextVal(u"crosses", u"min"); break;
    default: DzvRaiseCoreError(0);
  }
  static constexpr const char16_t* kTimeUnits[] = {u"days", u"months", u"years"};
  // A time unit is written only when set; unknown values give days.
  const auto timeUnit = [&](plat::UStringView name, const Nullable<TDateUnits>& unit) {
    if (unit.GetHasValue()) WriteTextVal(name, TextOf(static_cast<int32_t>(unit.GetValue()), kTimeUnits, u"days"));
  };
  if (value != nullptr) {
    // Any value other than MidCat is written as between.
    WriteTextVal(u"crossBetween", value->CrossBetween == TXlsxChartCrossBetween::MidCat ? u"midCat" : u"between");
    WriteNullableDoubleVal(u"majorUnit", value->MajorUnit);
    WriteNullableDoubleVal(u"minorUnit", value->MinorUnit);
    WriteDispUnits(value->DispUnits.get());
  } else if (category != nullptr) {
    WriteBoolVal(u"auto", category->Auto);
    // L and R are written as l and r; every other value is written as ctr.
    WriteTextVal(u"lblAlgn", category->LblAlgn == TXlsxChartLabelAlign::L   ? u"l"
                             : category->LblAlgn == TXlsxChartLabelAlign::R ? u"r"
                                                                            : u"ctr");
    WritePercentVal(u"lblOffset", category->LblOffset);
    WritePositiveInt64Val(u"tickLblSkip", category->TickLblSkip);
    WritePositiveInt64Val(u"tickMarkSkip", category->TickMarkSkip);
    WriteBoolVal(u"noMultiLvlLbl", category->NoMultiLvlLbl);
  } else if (date != nullptr) {
    WriteBoolVal(u"auto", date->Auto);
    WritePercentVal(u"lblOffset", date->LblOffset);
    timeUnit(u"baseTimeUnit", date->BaseTimeUnit);
    // A date axis unit is written only above 0 or when not a number, so 0 is left out.
    WritePositiveDoubleVal(u"majorUnit", date->MajorUnit);
    timeUnit(u"majorTimeUnit", date->MajorTimeUnit);
    WritePositiveDoubleVal(u"minorUnit", date->MinorUnit);
    timeUnit(u"minorTimeUnit", date->MinorTimeUnit);
  } else if (seriesAxis != nullptr) {
    WritePositiveInt64Val(u"tickLblSkip", seriesAxis->TickLblSkip);
    WritePositiveInt64Val(u"tickMarkSkip", seriesAxis->TickMarkSkip);
  }
  WriteExtLst(axis.ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteScaling(const TXlsxChartScaling* scaling) {
  if (scaling == nullptr) return;
  w_.WriteStartElement(u"scaling");
  // logBase is written only from 2 to 1000. Example: 0 or 1 means a linear axis and is left out,
  // while 10 is written.
  if (scaling->LogBase >= 2 && scaling->LogBase <= 1000) WriteDoubleVal(u"logBase", scaling->LogBase);
  // orientation is always written; any value other than MaxMin gives minMax. max and min follow,
  // each only when set.
  WriteTextVal(u"orientation", scaling->Orientation == TXlsxChartOrientation::MaxMin ? u"maxMin" : u"minMax");
  WriteNullableDoubleVal(u"max", scaling->Max);
  WriteNullableDoubleVal(u"min", scaling->Min);
  WriteExtLst(scaling->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteDispUnits(const TXlsxChartDispUnits* units) {
  if (units == nullptr) return;
  w_.WriteStartElement(u"dispUnits");
  const int32_t kind = static_cast<int32_t>(units->BuiltInUnit);
  // BuiltInUnit 0 means a custom unit, written as custUnit. 1 to 9 index kUnits, and any other
  // value raises a core error.
  if (kind == 0) {
    WriteDoubleVal(u"custUnit", units->CustUnit);
  } else {
    static constexpr const char16_t* kUnits[] = {nullptr,           u"hundreds",    u"thousands",
                                                 u"tenThousands",   u"hundredThousands", u"millions",
                                                 u"tenMillions",    u"hundredMillions",  u"billions",
                                                 u"trillions"};
    if (kind < 0 || kind > 9) DzvRaiseCoreError(0);
    WriteTextVal(u"builtInUnit", kUnits[kind]);
  }
  // dispUnitsLbl is written only when a label record exists, and it has no extLst of its own here.
  if (const TXlsxChartDispUnitsLbl* label = units->DispUnitsLbl.get()) {
    w_.WriteStartElement(u"dispUnitsLbl");
    WriteLayout(label->Layout.get(), false);
    WriteTx(label->Tx.get());
    WriteShapeProperties(label->SpPr);
    WriteTextProperties(label->TxPr);
    w_.WriteEndElement();
  }
  WriteExtLst(units->ExtLst.get());
  w_.WriteEndElement();
}

}  // namespace dzv
