// The chart part reader's plot area: chart groups with their shared
// elements, series of every kind with data points, markers, trendlines and
// error bars, data labels, and the axes with their scaling and display
// units.

#include <initializer_list>
#include <type_traits>
#include <utility>

#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartReader.h"
#include "engine/charts/XlsxChartSeries.h"
#include "engine/charts/XlsxChartTags.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/Hashing.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/xlsx/XlsxChildren.h"

namespace dzv {

namespace xlsx_chart_plot {

// The value of text in a table of texts, else defaultValue.
int32_t EnumOf(plat::UStringView text, std::initializer_list<std::pair<const char16_t*, int32_t>> table,
               int32_t defaultValue) {
  // Compares text with each name in table order and returns the value of the first name that
  // matches. Any text not in the table gives defaultValue, so each caller picks its own fallback.
  // For example, TickMarkOf(u"other") finds no entry and returns 3.
  for (const auto& [name, value] : table)
    if (text == name) return value;
  return defaultValue;
}

// "standard", "stacked" and "percentStacked" map to 0, 2 and 3. Any other text gives 1.
int32_t GroupingOf(plat::UStringView text) {
  return EnumOf(text, {{u"standard", 0}, {u"stacked", 2}, {u"percentStacked", 3}}, 1);
}

// The five listed shape names map to 1 through 5. Any other text gives shape 0.
TXlsxChartShape ShapeOf(plat::UStringView text) {
  return static_cast<TXlsxChartShape>(EnumOf(
      text, {{u"cone", 1}, {u"coneToMax", 2}, {u"cylinder", 3}, {u"pyramid", 4}, {u"pyramidToMax", 5}}, 0));
}

// "none", "in" and "out" map to 0, 1 and 2, and any other text gives 3. Both majorTickMark and
// minorTickMark use this mapping.
int32_t TickMarkOf(plat::UStringView text) { return EnumOf(text, {{u"none", 0}, {u"in", 1}, {u"out", 2}}, 3); }

// Only the three unit names give a value; other text gives an empty Nullable. baseTimeUnit keeps
// that empty value, while majorTimeUnit and minorTimeUnit replace it with Days.
Nullable<TDateUnits> DateUnitOf(plat::UStringView text) {
  if (text == u"days") return TDateUnits::Days;
  if (text == u"months") return TDateUnits::Months;
  if (text == u"years") return TDateUnits::Years;
  return Nullable<TDateUnits>();
}

// Creates the group record for a plot-area child token. A null result means the token is not a
// chart group, and ReadPlotArea then handles the element as layout, axis, table, properties or
// extLst.
std::unique_ptr<TXlsxChartDefinition> NewChartGroup(int32_t token) {
  switch (token) {
    case xmltag::areaChart: return std::make_unique<TXlsxAreaChart>();
    case xmltag::area3DChart: return std::make_unique<TXlsxArea3DChart>();
    case xmltag::lineChart: return std::make_unique<TXlsxLineChart>();
    case xmltag::line3DChart: return std::make_unique<TXlsxLine3DChart>();
    case xmltag::stockChart: return std::make_unique<TXlsxStockChart>();
    case xmltag::radarChart: return std::make_unique<TXlsxRadarChart>();
    case xmltag::scatterChart: return std::make_unique<TXlsxScatterChart>();
    case xmltag::pieChart: return std::make_unique<TXlsxPieChart>();
    case xmltag::pie3DChart: return std::make_unique<TXlsxPie3DChart>();
    case xmltag::doughnutChart: return std::make_unique<TXlsxDoughnutChart>();
    case xmltag::ofPieChart: return std::make_unique<TXlsxOfPieChart>();
    case xmltag::barChart: return std::make_unique<TXlsxBarChart>();
    case xmltag::bar3DChart: return std::make_unique<TXlsxBar3DChart>();
    case xmltag::surfaceChart: return std::make_unique<TXlsxSurfaceChart>();
    case xmltag::surface3DChart: return std::make_unique<TXlsxSurface3DChart>();
    case xmltag::bubbleChart: return std::make_unique<TXlsxBubbleChart>();
    default: return nullptr;
  }
}

// The varyColors flag of a group that has one.
bool* VaryColorsOf(TXlsxChartDefinition& group) {
  // Casts are tried in order and the first match returns the address of that group's field. A cast
  // to a *Shared class matches every group class derived from it. Null means the group kind has no
  // varyColors, and ReadGroup then skips the element.
  if (auto* g = dynamic_cast<TXlsxAreaChartShared*>(&group)) return &g->VaryColors;
  if (auto* g = dynamic_cast<TXlsxLineChartShared*>(&group)) return &g->VaryColors;
  if (auto* g = dynamic_cast<TXlsxBarChartShared*>(&group)) return &g->VaryColors;
  if (auto* g = dynamic_cast<TXlsxPieChartShared*>(&group)) return &g->VaryColors;
  if (auto* g = dynamic_cast<TXlsxRadarChart*>(&group)) return &g->VaryColors;
  if (auto* g = dynamic_cast<TXlsxScatterChart*>(&group)) return &g->VaryColors;
  if (auto* g = dynamic_cast<TXlsxBubbleChart*>(&group)) return &g->VaryColors;
  return nullptr;
}

// Only groups deriving from the area or line shared classes, and stock groups, carry dropLines.
// For other groups the result is null and the element is skipped.
TChartSpPr* DropLinesOf(TXlsxChartDefinition& group) {
  if (auto* g = dynamic_cast<TXlsxAreaChartShared*>(&group)) return &g->DropLines;
  if (auto* g = dynamic_cast<TXlsxLineChartShared*>(&group)) return &g->DropLines;
  if (auto* g = dynamic_cast<TXlsxStockChart*>(&group)) return &g->DropLines;
  return nullptr;
}

// Grouping exists only on groups deriving from the area, line or bar shared classes.
int32_t* GroupingFieldOf(TXlsxChartDefinition& group) {
  if (auto* g = dynamic_cast<TXlsxAreaChartShared*>(&group)) return &g->Grouping;
  if (auto* g = dynamic_cast<TXlsxLineChartShared*>(&group)) return &g->Grouping;
  if (auto* g = dynamic_cast<TXlsxBarChartShared*>(&group)) return &g->Grouping;
  return nullptr;
}

// Only the three 3D area, line and bar group classes take gapDepth. Other group kinds give null.
double* GapDepthOf(TXlsxChartDefinition& group) {
  if (auto* g = dynamic_cast<TXlsxArea3DChart*>(&group)) return &g->GapDepth;
  if (auto* g = dynamic_cast<TXlsxLine3DChart*>(&group)) return &g->GapDepth;
  if (auto* g = dynamic_cast<TXlsxBar3DChart*>(&group)) return &g->GapDepth;
  return nullptr;
}

// gapWidth lands only on 2D bar, 3D bar and of-pie groups. Up-down bars read their own gapWidth in
// ReadUpDownBars.
double* GapWidthOf(TXlsxChartDefinition& group) {
  if (auto* g = dynamic_cast<TXlsxBarChart*>(&group)) return &g->GapWidth;
  if (auto* g = dynamic_cast<TXlsxBar3DChart*>(&group)) return &g->GapWidth;
  if (auto* g = dynamic_cast<TXlsxOfPieChart*>(&group)) return &g->GapWidth;
  return nullptr;
}

// firstSliceAng exists only on pie and doughnut groups.
int32_t* FirstSliceAngOf(TXlsxChartDefinition& group) {
  if (auto* g = dynamic_cast<TXlsxPieChart*>(&group)) return &g->FirstSliceAng;
  if (auto* g = dynamic_cast<TXlsxDoughnutChart*>(&group)) return &g->FirstSliceAng;
  return nullptr;
}

// The field is a vector because serLines may repeat; ReadGroup appends each occurrence in file
// order.
std::vector<TChartSpPr>* SerLinesOf(TXlsxChartDefinition& group) {
  if (auto* g = dynamic_cast<TXlsxBarChart*>(&group)) return &g->SerLines;
  if (auto* g = dynamic_cast<TXlsxOfPieChart*>(&group)) return &g->SerLines;
  return nullptr;
}

}  // namespace xlsx_chart_plot

using namespace xlsx_chart_plot;

// ---------------------------------------------------------------------------
// Plot area and chart groups

std::unique_ptr<TXlsxChartPlotArea> TXlsxChartReader::ReadPlotArea() {
  // An empty plotArea element yields no record at all rather than an empty one.
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto plotArea = std::make_unique<TXlsxChartPlotArea>();
  ReadChildren(reader_, [&] {
    const int32_t token = LookupChartPlotArea(reader_.GetTagName());
    // The group is added to the list before it is read. The record lives on the heap, so the
    // reference "added" stays valid after ownership moves into ChartGroups, and ReadGroup fills
    // the group in place.
    if (std::unique_ptr<TXlsxChartDefinition> group = NewChartGroup(token)) {
      TXlsxChartDefinition& added = *group;
      plotArea->ChartGroups.Add(std::move(group));
      ReadGroup(added, token);
      return;
    }
    // The four axis tokens share ReadAxis, which builds the axis class from the token it is
    // passed.
    switch (token) {
      case xmltag::layout: plotArea->Layout = ReadLayout(); break;
      case xmltag::valAx:
      case xmltag::catAx:
      case xmltag::dateAx:
      case xmltag::serAx: ReadAxis(*plotArea, token); break;
      case xmltag::dTable: plotArea->DTable = ReadDTable(); break;
      case xmltag::spPr: plotArea->SpPr = ReadShapeProperties(); break;
      case xmltag::extLst: KeepExtLst(plotArea->ExtLst); break;
      // Unknown children are skipped so the reader always ends past each child.
      default: reader_.SkipTag(); break;
    }
  });
  // Axes, groups and layout are kept in the order the file gives them.
  return plotArea;
}

void TXlsxChartReader::ReadGroup(TXlsxChartDefinition& group, int32_t groupToken) {
  // A c:ser of the group's series class, appended and read.
  const auto addSeries = [&](auto& typed) {
    using TList = typename std::remove_reference_t<decltype(typed.Ser)>::element_type;
    using TSer = std::remove_pointer_t<decltype(typed.Ser->GetItem(0))>;
    // The list type is deduced from the unique_ptr in Ser and the item type from GetItem's pointer
    // return, so one generic lambda serves every group class. The series list is created only when
    // the first ser arrives.
    if (!typed.Ser) typed.Ser = std::make_unique<TList>();
    // The pointer returned by Add is used to read the series in place after ownership has passed
    // to the list.
    ReadSeries(*typed.Ser->Add(std::make_unique<TSer>()));
  };
  // Casts run in order and the first match takes the series. A ser inside a group of any unlisted
  // kind is skipped whole.
  const auto readSeries = [&] {
    if (auto* g = dynamic_cast<TXlsxAreaChartShared*>(&group)) return addSeries(*g);
    if (auto* g = dynamic_cast<TXlsxLineChartShared*>(&group)) return addSeries(*g);
    if (auto* g = dynamic_cast<TXlsxStockChart*>(&group)) return addSeries(*g);
    if (auto* g = dynamic_cast<TXlsxRadarChart*>(&group)) return addSeries(*g);
    if (auto* g = dynamic_cast<TXlsxScatterChart*>(&group)) return addSeries(*g);
    if (auto* g = dynamic_cast<TXlsxPieChartShared*>(&group)) return addSeries(*g);
    if (auto* g = dynamic_cast<TXlsxBarChartShared*>(&group)) return addSeries(*g);
    if (auto* g = dynamic_cast<TXlsxSurfaceChartShared*>(&group)) return addSeries(*g);
    if (auto* g = dynamic_cast<TXlsxBubbleChart*>(&group)) return addSeries(*g);
    reader_.SkipTag();
  };
  // These casts are done once before the child loop. A null pointer marks the elements this group
  // kind does not have.
  auto* line = dynamic_cast<TXlsxLineChart*>(&group);
  auto* stock = dynamic_cast<TXlsxStockChart*>(&group);
  auto* bar = dynamic_cast<TXlsxBarChartShared*>(&group);
  auto* ofPie = dynamic_cast<TXlsxOfPieChart*>(&group);
  auto* surface = dynamic_cast<TXlsxSurfaceChartShared*>(&group);
  auto* bubble = dynamic_cast<TXlsxBubbleChart*>(&group);
  // Each case either reads its element and returns, or breaks to the SkipTag at the bottom. A
  // branch that returned without reading or skipping would leave the reader on the element.
  ReadChildren(reader_, [&] {
    const int32_t token = LookupChartGroup(reader_.GetTagName());
    switch (token) {
      case xmltag::ser: return readSeries();
      case xmltag::axId:
        // Each repeated axId is appended in file order. Only groups deriving from
        // TXlsxChartDefinitionWithAxis keep them; other groups skip the element.
        if (auto* g = dynamic_cast<TXlsxChartDefinitionWithAxis*>(&group)) return g->AxIds.push_back(ReadInt64Val());
        break;
      case xmltag::varyColors:
        if (bool* field = VaryColorsOf(group)) {
          *field = ReadBoolVal();
          return;
        }
        break;
      case xmltag::dropLines:
        if (TChartSpPr* field = DropLinesOf(group)) {
          *field = ReadLines();
          return;
        }
        break;
      case xmltag::grouping:
        if (int32_t* field = GroupingFieldOf(group)) {
          *field = GroupingOf(ReadTextVal());
          return;
        }
        break;
      case xmltag::gapDepth:
        if (double* field = GapDepthOf(group)) {
          *field = ReadGapVal();
          return;
        }
        break;
      case xmltag::gapWidth:
        if (double* field = GapWidthOf(group)) {
          *field = ReadGapVal();
          return;
        }
        break;
      case xmltag::firstSliceAng:
        if (int32_t* field = FirstSliceAngOf(group)) {
          *field = ReadIntVal();
          return;
        }
        break;
      case xmltag::serLines:
        // Each serLines element adds one more entry.
        if (std::vector<TChartSpPr>* field = SerLinesOf(group)) return field->push_back(ReadLines());
        break;
      case xmltag::hiLowLines:
        // The cast is to TXlsxLineChart, so only 2D line groups and stock groups take hiLowLines
        // and upDownBars.
        if (line) return void(line->HiLowLines = ReadLines());
        if (stock) return void(stock->HiLowLines = ReadLines());
        break;
      case xmltag::upDownBars:
        if (line) return void(line->UpDownBars = ReadUpDownBars());
        if (stock) return void(stock->UpDownBars = ReadUpDownBars());
        break;
      case xmltag::marker:
        // This is the group-level boolean marker flag. A series' marker element is read
        // separately, by ReadMarker in ReadSeries.
        if (line) return void(line->Marker = ReadBoolVal());
        break;
      case xmltag::smooth:
        if (line) return void(line->Smooth = ReadBoolVal());
        break;
      case xmltag::barDir:
        // Only the exact text "bar" gives Bar. Any other text gives Col.
        if (bar) return void(bar->BarDir = ReadTextVal() == u"bar" ? TXlsxChartBarDir::Bar : TXlsxChartBarDir::Col);
        break;
      case xmltag::overlap:
        // Overlap exists only on 2D bar groups. The percent is divided by 100, so val="-50" stores
        // -0.5.
        if (auto* g = dynamic_cast<TXlsxBarChart*>(&group)) return void(g->Overlap = ReadPercentVal());
        break;
      case xmltag::shape:
        if (auto* g = dynamic_cast<TXlsxBar3DChart*>(&group)) return void(g->Shape = ShapeOf(ReadTextVal()));
        break;
      case xmltag::radarStyle:
        // "marker" maps to 1 and "filled" to 2. Any other text gives radar style 0.
        if (auto* g = dynamic_cast<TXlsxRadarChart*>(&group))
          return void(g->RadarStyle = static_cast<TXlsxChartRadarStyle>(
                          EnumOf(ReadTextVal(), {{u"marker", 1}, {u"filled", 2}}, 0)));
        break;
      case xmltag::scatterStyle:
        // The table leaves out 3, which is what any unlisted text gets.
        if (auto* g = dynamic_cast<TXlsxScatterChart*>(&group))
          return void(g->ScatterStyle = static_cast<TXlsxChartScatterStyle>(EnumOf(
                          ReadTextVal(),
                          {{u"none", 0}, {u"line", 1}, {u"lineMarker", 2}, {u"smooth", 4}, {u"smoothMarker", 5}}, 3)));
        break;
      case xmltag::holeSize:
        // The default is 10 percent when val is absent; val="50" stores 0.5.
        if (auto* g = dynamic_cast<TXlsxDoughnutChart*>(&group)) return void(g->HoleSize = ReadPercentValDef(10));
        break;
      case xmltag::ofPieType:
        // Only the text "bar" gives Bar. Anything else gives Pie.
        if (ofPie) return void(ofPie->OfPieType = ReadTextVal() == u"bar" ? TXlsxChartOfPieType::Bar : TXlsxChartOfPieType::Pie);
        break;
      case xmltag::splitType:
        // The four split names map to 1 through 4. Any other text gives split type 0.
        if (ofPie)
          return void(ofPie->SplitType = static_cast<TXlsxChartSplitType>(EnumOf(
                          ReadTextVal(), {{u"cust", 1}, {u"percent", 2}, {u"pos", 3}, {u"val", 4}}, 0)));
        break;
      case xmltag::splitPos:
        if (ofPie) return void(ofPie->SplitPos = ReadDoubleVal());
        break;
      case xmltag::secondPieSize:
        // secondPieSize defaults to 75 percent. A present value is divided by 100, like the other
        // percents.
        if (ofPie) return void(ofPie->SecondPieSize = ReadPercentValDef(75));
        break;
      case xmltag::custSplit:
        // Each secondPiePt index is appended in order and other children are skipped. The nested
        // ReadChildren consumes the whole custSplit element before the return.
        if (ofPie) {
          ReadChildren(reader_, [&] {
            if (LookupChartCustSplit(reader_.GetTagName()) == xmltag::secondPiePt)
              ofPie->CustSplit.push_back(ReadInt64Val());
            else
              reader_.SkipTag();
          });
          return;
        }
        break;
      case xmltag::wireframe:
        if (surface) return void(surface->Wireframe = ReadBoolVal());
        break;
      case xmltag::bandFmts:
        if (surface) {
          // The hash codes are computed once. A tag's code is compared first and then the full
          // text, because different tags can share a code.
          static const uint32_t kIdx = StrSwitchCode(u"idx");
          static const uint32_t kSpPr = StrSwitchCode(u"spPr");
          ReadChildren(reader_, [&] {
            // Children other than bandFmt, and empty bandFmt elements, are skipped, so an empty
            // bandFmt adds no record.
            if (LookupChartBandFmts(reader_.GetTagName()) != xmltag::bandFmt || reader_.IsEmptyTag())
              return reader_.SkipTag();
            auto format = std::make_unique<TXlsxChartBandFmt>();
            ReadChildren(reader_, [&] {
              const plat::UStringView tag = reader_.GetTagName();
              const uint32_t code = StrSwitchCode(tag);
              if (code == kIdx && tag == u"idx")
                format->Idx = ReadInt64Val();
              else if (code == kSpPr && tag == u"spPr")
                format->SpPr = ReadShapeProperties();
              else
                reader_.SkipTag();
            });
            // Band formats are appended after their children are read, keeping file order.
            surface->BandFmts.push_back(std::move(format));
          });
          return;
        }
        break;
      case xmltag::bubble3D:
        if (bubble) return void(bubble->Bubble3D = ReadBoolVal());
        break;
      case xmltag::bubbleScale:
        // bubbleScale defaults to 100 percent when val is absent.
        if (bubble) return void(bubble->BubbleScale = ReadPercentValDef(100));
        break;
      case xmltag::showNegBubbles:
        if (bubble) return void(bubble->ShowNegBubbles = ReadBoolVal());
        break;
      case xmltag::sizeRepresents:
        if (bubble)
          return void(bubble->SizeRepresents =
                          ReadTextVal() == u"w" ? TXlsxChartSizeRepresents::W : TXlsxChartSizeRepresents::Area);
        break;
      // dLbls and extLst are common to every group kind, so these two cases need no cast.
      case xmltag::dLbls: group.DLbls = ReadDLbls(); return;
      case xmltag::extLst: KeepExtLst(group.ExtLst); return;
      default: break;
    }
    // This is reached by every token the group kind does not use, as well as unknown tokens.
    reader_.SkipTag();
  });
  (void)groupToken;
}

// An empty element returns a new properties object with nothing set, so the caller can tell the
// lines are present. A non-empty element without spPr returns a default-constructed TChartSpPr.
TChartSpPr TXlsxChartReader::ReadLines() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    // The lines are there, without a format.
    return TObjectProperties::CreateIntf();
  }
  static const uint32_t kSpPr = StrSwitchCode(u"spPr");
  TChartSpPr lines;
  ReadChildren(reader_, [&] {
    const plat::UStringView tag = reader_.GetTagName();
    // The hash code is checked first and the full text confirms the match, the same pattern as in
    // bandFmts.
    if (StrSwitchCode(tag) == kSpPr && tag == u"spPr")
      lines = ReadShapeProperties();
    else
      reader_.SkipTag();
  });
  return lines;
}

std::unique_ptr<TXlsxChartUpDownBars> TXlsxChartReader::ReadUpDownBars() {
  // An empty upDownBars element gives null.
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto bars = std::make_unique<TXlsxChartUpDownBars>();
  ReadChildren(reader_, [&] {
    switch (LookupChartUpDownBars(reader_.GetTagName())) {
      // The up-down bar gap uses the same 150-percent default as a group's gapWidth.
      case xmltag::gapWidth: bars->GapWidth = ReadGapVal(); break;
      case xmltag::upBars: bars->UpBars = ReadLines(); break;
      case xmltag::downBars: bars->DownBars = ReadLines(); break;
      case xmltag::extLst: KeepExtLst(bars->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return bars;
}

// ---------------------------------------------------------------------------
// Series

void TXlsxChartReader::ReadSeries(TXlsxChartSerBase& series) {
  // The casts are done once. One series can match several of them, for example withAxis together
  // with one of the specific series classes.
  auto* withAxis = dynamic_cast<TXlsxChartSerBaseWithAxis*>(&series);
  auto* withErrBars = dynamic_cast<TXlsxChartSerBaseWithAxisAndErrBars*>(&series);
  auto* area = dynamic_cast<TXlsxChartAreaSer*>(&series);
  auto* line = dynamic_cast<TXlsxChartLineSer*>(&series);
  auto* radar = dynamic_cast<TXlsxChartRadarSer*>(&series);
  auto* scatter = dynamic_cast<TXlsxChartScatterSer*>(&series);
  auto* pie = dynamic_cast<TXlsxChartPieSer*>(&series);
  auto* bar = dynamic_cast<TXlsxChartBarSer*>(&series);
  auto* bubble = dynamic_cast<TXlsxChartBubbleSer*>(&series);
  // Data points are read only for series that have axes and are not surface series. For other
  // series, dPt elements fall through to SkipTag.
  const bool knowsPoints = withAxis != nullptr && dynamic_cast<TXlsxChartSurfaceSer*>(&series) == nullptr;
  // Points are gathered locally so the DPts list is created only when at least one point was read.
  std::vector<std::unique_ptr<TXlsxChartDPt>> points;
  ReadChildren(reader_, [&] {
    switch (LookupChartSeries(reader_.GetTagName())) {
      case xmltag::dPt:
        if (knowsPoints) {
          // An empty dPt yields null and is dropped here.
          if (std::unique_ptr<TXlsxChartDPt> point = ReadDPt()) points.push_back(std::move(point));
          return;
        }
        break;
      case xmltag::pictureOptions:
        if (area) return void(area->PictureOptions = ReadPictureOptions());
        if (bar) return void(bar->PictureOptions = ReadPictureOptions());
        break;
      case xmltag::marker:
        if (line) return void(line->Marker = ReadMarker());
        if (radar) return void(radar->Marker = ReadMarker());
        if (scatter) return void(scatter->Marker = ReadMarker());
        break;
      case xmltag::smooth:
        if (line) return void(line->Smooth = ReadBoolVal());
        if (scatter) return void(scatter->Smooth = ReadBoolVal());
        break;
      case xmltag::explosion:
        if (pie) return void(pie->Explosion = ReadIntVal());
        break;
      case xmltag::invertIfNegative:
        if (bar) return void(bar->InvertIfNegative = ReadBoolVal());
        if (bubble) return void(bubble->InvertIfNegative = ReadBoolVal());
        break;
      case xmltag::shape:
        if (bar) return void(bar->Shape = ShapeOf(ReadTextVal()));
        break;
      case xmltag::bubble3D:
        if (bubble) return void(bubble->Bubble3D = ReadBoolVal());
        break;
      case xmltag::bubbleSize:
        if (bubble) return void(bubble->BubbleSize = ReadNumDataSource());
        break;
      // Every error bar set and trendline is kept, in file order.
      case xmltag::errBars:
        if (withErrBars) {
          if (std::unique_ptr<TXlsxChartErrBars> bars = ReadErrBars()) withErrBars->ErrBars.push_back(std::move(bars));
          return;
        }
        break;
      case xmltag::trendline:
        if (withErrBars) {
          if (std::unique_ptr<TXlsxChartTrendline> trendline = ReadTrendline())
            withErrBars->Trendlines.push_back(std::move(trendline));
          return;
        }
        break;
      case xmltag::cat:
      // cat and xVal both fill Cat, and val and yVal both fill Val. When both forms are present,
      // the later one replaces the earlier.
      case xmltag::xVal:
        if (withAxis) return void(withAxis->Cat = ReadAxDataSource());
        break;
      case xmltag::val:
      case xmltag::yVal:
        if (withAxis) return void(withAxis->Val = ReadNumDataSource());
        break;
      case xmltag::dLbls:
        if (withAxis) return void(withAxis->DLbls = ReadDLbls());
        break;
      // These five children apply to every series kind.
      case xmltag::idx: series.Idx = ReadInt64Val(); return;
      case xmltag::order: series.Order = ReadInt64Val(); return;
      case xmltag::tx: series.Tx = ReadSerTx(); return;
      // The assignment replaces the whole properties object. A spPr that comes after the extLst
      // would therefore discard the StyleRef that ReadSeriesExtLst placed there.
      case xmltag::spPr: series.SpPr = ReadShapeProperties(); return;
      case xmltag::extLst: ReadSeriesExtLst(series); return;
      default: break;
    }
    reader_.SkipTag();
  });
  // withAxis is non-null here, because points are gathered only when knowsPoints is true, and that
  // requires withAxis.
  if (!points.empty()) {
    withAxis->DPts = std::make_unique<TXlsxChartDPtList>();
    withAxis->DPts->Items = std::move(points);
  }
}

void TXlsxChartReader::ReadSeriesExtLst(TXlsxChartSerBase& series) {
  static const uint32_t kExt = StrSwitchCode(u"ext");
  ReadChildren(reader_, [&] {
    const plat::UStringView tag = reader_.GetTagName();
    if (StrSwitchCode(tag) != kExt || tag != u"ext") return reader_.SkipTag();
    // An ext with any other uri is kept whole, as outer XML, in the series' future storage. Only
    // this one uri is read.
    if (reader_.GetAttribute(u"uri") != u"{6F2FDCE9-48DA-4B69-8628-5D25D57E5C99}") {
      series.AddFutureStorage(std::make_unique<TFutureStorageRecord>(reader_.ReadOuterXml()));
      return;
    }
    // The fill of negative values.
    ReadChildren(reader_, [&] {
      // The lookup uses the local name, so the element's prefix does not affect the match, unlike
      // the tag-name lookups elsewhere in this file.
      if (LookupChartSeriesExtension(reader_.GetLocalName()) != xmltag::invertSolidFillFmt)
        return reader_.SkipTag();
      ReadChildren(reader_, [&] {
        if (LookupChartSeriesExtension(reader_.GetLocalName()) != xmltag::spPr) return reader_.SkipTag();
        const TChartSpPr inverted = ReadShapeProperties();
        // SpPr is created when the series had none, so there is an object to hold the StyleRef.
        if (!series.SpPr) series.SpPr = TObjectProperties::CreateIntf();
        // Only the Fill of the parsed properties is kept; the rest of inverted is dropped.
        series.SpPr->StyleRef = inverted->Fill;
      });
    });
  });
}

std::unique_ptr<TXlsxChartDPt> TXlsxChartReader::ReadDPt() {
  // An empty dPt returns null, and ReadSeries leaves it out.
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto point = std::make_unique<TXlsxChartDPt>();
  ReadChildren(reader_, [&] {
    switch (LookupChartDataPoint(reader_.GetTagName())) {
      case xmltag::idx: point->Idx = ReadInt64Val(); break;
      case xmltag::invertIfNegative: point->InvertIfNegative = ReadBoolVal(); break;
      case xmltag::bubble3D: point->Bubble3D = ReadBoolVal(); break;
      // A point's explosion is read as a 64-bit value, while a pie series' explosion uses
      // ReadIntVal.
      case xmltag::explosion: point->Explosion = ReadInt64Val(); break;
      case xmltag::marker: point->Marker = ReadMarker(); break;
      case xmltag::pictureOptions: point->PictureOptions = ReadPictureOptions(); break;
      case xmltag::spPr: point->SpPr = ReadShapeProperties(); break;
      case xmltag::extLst: KeepExtLst(point->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return point;
}

std::unique_ptr<TXlsxChartMarker> TXlsxChartReader::ReadMarker() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto marker = std::make_unique<TXlsxChartMarker>();
  ReadChildren(reader_, [&] {
    switch (LookupChartMarker(reader_.GetTagName())) {
      case xmltag::symbol: {
        // "auto" sets AutoSymbol and, not being in the table, leaves Symbol at 0. The ten named
        // symbols map to 1 through 10, and other text also gives 0.
        const plat::UString symbol = ReadTextVal();
        marker->AutoSymbol = symbol == u"auto";
        marker->Symbol = EnumOf(symbol,
                                {{u"square", 1},
                                 {u"diamond", 2},
                                 {u"triangle", 3},
                                 {u"x", 4},
                                 {u"star", 5},
                                 {u"dot", 6},
                                 {u"dash", 7},
                                 {u"circle", 8},
                                 {u"plus", 9},
                                 {u"picture", 10}},
                                0);
        break;
      }
      case xmltag::size: {
        // Absent val and 0 give 5, and any value of 1 or less becomes 2. Values of 73 or more
        // become 72, so Size always ends in 2..72. For example, "1" gives 2, "-4" gives 2, and
        // "100" gives 72.
        int32_t size = ReadIntVal(5);
        if (size == 0) size = 5;
        if (size <= 1) size = 2;
        if (size >= 73) size = 72;
        marker->Size = size;
        break;
      }
      case xmltag::spPr: marker->SpPr = ReadShapeProperties(); break;
      case xmltag::extLst: KeepExtLst(marker->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return marker;
}

TXlsxChartNumFmt TXlsxChartReader::ReadNumFmt() {
  TXlsxChartNumFmt format;
  // Both attributes are read before SkipTag moves the reader past the element. sourceLinked is
  // false when absent.
  format.FormatCode = reader_.GetAttribute(u"formatCode");
  format.SourceLinked = reader_.GetAttributeAsBool(u"sourceLinked", false);
  reader_.SkipTag();
  return format;
}

std::unique_ptr<TXlsxChartTrendline> TXlsxChartReader::ReadTrendline() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto trendline = std::make_unique<TXlsxChartTrendline>();
  ReadChildren(reader_, [&] {
    switch (LookupChartTrendline(reader_.GetTagName())) {
      // The name comes from the element's text, not from a val attribute.
      case xmltag::name: trendline->Name = reader_.ReadElementText(); break;
      case xmltag::spPr: trendline->SpPr = ReadShapeProperties(); break;
      case xmltag::trendlineType:
        // "exp" maps to 0, "log" to 2, "movingAvg" to 3, "poly" to 4 and "power" to 5. Any other
        // text gives 1.
        trendline->TrendlineType = static_cast<TXlsxChartTrendlineType>(EnumOf(
            ReadTextVal(), {{u"exp", 0}, {u"log", 2}, {u"movingAvg", 3}, {u"poly", 4}, {u"power", 5}}, 1));
        break;
      case xmltag::order: {
        const int32_t order = ReadIntVal();
        // An order outside 2..6 is reset to 2, not clamped to the nearest bound. So 7 becomes 2, 1
        // becomes 2, and 4 stays 4.
        trendline->Order = order < 2 || order > 6 ? 2 : order;
        break;
      }
      case xmltag::period: {
        const int64_t period = ReadInt64Val();
        // A period below 2 is raised to 2. Larger periods are kept as read.
        trendline->Period = period < 2 ? 2 : period;
        break;
      }
      case xmltag::forward: trendline->Forward = ReadDoubleVal(); break;
      case xmltag::backward: trendline->Backward = ReadDoubleVal(); break;
      case xmltag::intercept: trendline->Intercept = ReadDoubleVal(); break;
      case xmltag::dispRSqr: trendline->DispRSqr = ReadBoolVal(); break;
      case xmltag::dispEq: trendline->DispEq = ReadBoolVal(); break;
      case xmltag::trendlineLbl: {
        // An empty trendlineLbl clears any label read earlier in the same trendline.
        if (reader_.IsEmptyTag()) {
          reader_.SkipTag();
          trendline->TrendlineLbl.reset();
          break;
        }
        auto label = std::make_unique<TXlsxChartTrendlineLbl>();
        ReadChildren(reader_, [&] {
          switch (LookupChartTrendlineLabel(reader_.GetTagName())) {
            case xmltag::layout: label->Layout = ReadLayout(); break;
            case xmltag::tx: label->Tx = ReadTx(); break;
            case xmltag::numFmt: label->NumFmt = ReadNumFmt(); break;
            case xmltag::spPr: label->SpPr = ReadShapeProperties(); break;
            case xmltag::txPr: ReadTextProperties(label->TxPr); break;
            case xmltag::extLst: KeepExtLst(label->ExtLst); break;
            default: reader_.SkipTag(); break;
          }
        });
        // The label is stored only after all of its children are read.
        trendline->TrendlineLbl = std::move(label);
        break;
      }
      case xmltag::extLst: KeepExtLst(trendline->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return trendline;
}

std::unique_ptr<TXlsxChartErrBars> TXlsxChartReader::ReadErrBars() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto bars = std::make_unique<TXlsxChartErrBars>();
  ReadChildren(reader_, [&] {
    switch (LookupChartErrorBars(reader_.GetTagName())) {
      case xmltag::errDir: {
        const plat::UString dir = ReadTextVal();
        // Only the first character counts: text starting with 'y' gives Y, anything else gives X.
        // The empty check keeps dir[0] from reading an empty string.
        bars->ErrDir = !dir.empty() && dir[0] == u'y' ? TXlsxChartErrDir::Y : TXlsxChartErrDir::X;
        break;
      }
      case xmltag::errBarType:
        // "minus" maps to 1 and "plus" to 2. Any other text gives 0.
        bars->ErrBarType =
            static_cast<TXlsxChartErrBarType>(EnumOf(ReadTextVal(), {{u"minus", 1}, {u"plus", 2}}, 0));
        break;
      case xmltag::errValType:
        bars->ErrValType = static_cast<TXlsxChartErrValType>(
            EnumOf(ReadTextVal(), {{u"cust", 0}, {u"percentage", 2}, {u"stdDev", 3}, {u"stdErr", 4}}, 1));
        break;
      case xmltag::noEndCap: bars->NoEndCap = ReadBoolVal(); break;
      // plus and minus are data sources, while val is a single fixed number.
      case xmltag::plus: bars->Plus = ReadNumDataSource(); break;
      case xmltag::minus: bars->Minus = ReadNumDataSource(); break;
      case xmltag::val: bars->Val = ReadDoubleVal(); break;
      case xmltag::spPr: bars->SpPr = ReadShapeProperties(); break;
      case xmltag::extLst: KeepExtLst(bars->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return bars;
}

// ---------------------------------------------------------------------------
// Data labels

bool TXlsxChartReader::ReadDLblShared(TXlsxChartDLblShared& shared, int32_t token) {
  // Returns true when the element was read and false for tokens outside the shared set. On false
  // the caller must skip the element itself.
  switch (token) {
    case xmltag::numFmt: shared.NumFmt = ReadNumFmt(); return true;
    case xmltag::spPr: shared.SpPr = ReadShapeProperties(); return true;
    case xmltag::txPr: ReadTextProperties(shared.TxPr); return true;
    case xmltag::dLblPos:
      // The nine position names map to 1 through 9. Any other text gives 0.
      shared.DLblPos = static_cast<TXlsxChartDLblPos>(EnumOf(ReadTextVal(),
                                                             {{u"b", 1},
                                                              {u"bestFit", 2},
                                                              {u"ctr", 3},
                                                              {u"inBase", 4},
                                                              {u"inEnd", 5},
                                                              {u"l", 6},
                                                              {u"outEnd", 7},
                                                              {u"r", 8},
                                                              {u"t", 9}},
                                                             0));
      return true;
    case xmltag::showLegendKey: shared.ShowLegendKey = ReadBoolVal(); return true;
    case xmltag::showVal: shared.ShowVal = ReadBoolVal(); return true;
    case xmltag::showCatName: shared.ShowCatName = ReadBoolVal(); return true;
    case xmltag::showSerName: shared.ShowSerName = ReadBoolVal(); return true;
    case xmltag::showPercent: shared.ShowPercent = ReadBoolVal(); return true;
    case xmltag::showBubbleSize: shared.ShowBubbleSize = ReadBoolVal(); return true;
    // The separator is taken from element text, not from a val attribute.
    case xmltag::separator: shared.Separator = reader_.ReadElementText(); return true;
    default: return false;
  }
}

bool TXlsxChartReader::ReadDLblsGroup(TXlsxChartDLblsGroup& group, plat::UStringView localName) {
  // The group-only children are matched by local name. Everything else is looked up again by full
  // tag name and handed to ReadDLblShared, whose false result tells the caller to skip.
  switch (LookupChartDataLabelsGroup(localName)) {
    case xmltag::showLeaderLines: group.ShowLeaderLines = ReadBoolVal(); return true;
    case xmltag::leaderLines: group.LeaderLines = ReadLines(); return true;
    default: return ReadDLblShared(group.Shared, LookupChartDataLabelShared(reader_.GetTagName()));
  }
}

std::unique_ptr<TXlsxChartDLbls> TXlsxChartReader::ReadDLbls() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto labels = std::make_unique<TXlsxChartDLbls>();
  ReadChildren(reader_, [&] {
    switch (LookupChartDataLabels(reader_.GetTagName())) {
      // Labels-level children are handled first. Each dLbl is added in file order.
      case xmltag::delete_: labels->Delete = ReadBoolVal(); return;
      case xmltag::dLbl: labels->Labels.Add(ReadDLbl()); return;
      case xmltag::extLst: ReadDLblsExtLst(*labels); return;
      default: break;
    }
    // The fallback reads group and shared children, and skips the rest.
    if (!ReadDLblsGroup(labels->Group, reader_.GetLocalName())) reader_.SkipTag();
  });
  return labels;
}

void TXlsxChartReader::ReadDLblsExtLst(TXlsxChartDLbls& labels) {
  static const uint32_t kExt = StrSwitchCode(u"ext");
  ReadChildren(reader_, [&] {
    const plat::UStringView tag = reader_.GetTagName();
    if (StrSwitchCode(tag) != kExt || tag != u"ext") return reader_.SkipTag();
    // Any other ext is kept whole, as outer XML, in the labels' future storage.
    if (reader_.GetAttribute(u"uri") != u"{CE6537A1-D6FC-4f65-9D91-7224C49458BB}") {
      labels.AddFutureStorage(std::make_unique<TFutureStorageRecord>(reader_.ReadOuterXml()));
      return;
    }
    // The leader lines of the 2012 extension.
    ReadChildren(reader_, [&] {
      // These write the same Group fields as the direct showLeaderLines and leaderLines children.
      // Whichever comes later in the file wins.
      switch (LookupChartDataLabelsGroup(reader_.GetLocalName())) {
        case xmltag::showLeaderLines: labels.Group.ShowLeaderLines = ReadBoolVal(); break;
        case xmltag::leaderLines: labels.Group.LeaderLines = ReadLines(); break;
        default: reader_.SkipTag(); break;
      }
    });
  });
}

std::unique_ptr<TXlsxChartDLbl> TXlsxChartReader::ReadDLbl() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto label = std::make_unique<TXlsxChartDLbl>();
  ReadChildren(reader_, [&] {
    // layout and tx go to the label's Group. Every other known child goes to the shared fields
    // through ReadDLblShared.
    const int32_t token = LookupChartDataLabel(reader_.GetTagName());
    switch (token) {
      case xmltag::idx: label->Idx = ReadInt64Val(); return;
      case xmltag::delete_: label->Delete = ReadBoolVal(); return;
      case xmltag::layout: label->Group.Layout = ReadLayout(); return;
      case xmltag::tx: label->Group.Tx = ReadTx(); return;
      case xmltag::extLst: KeepExtLst(label->ExtLst); return;
      default: break;
    }
    // A token outside the shared set is skipped so the reader ends past it.
    if (!ReadDLblShared(label->Group.Shared, LookupChartDataLabelShared(reader_.GetTagName()))) reader_.SkipTag();
  });
  return label;
}

// ---------------------------------------------------------------------------
// Axes

void TXlsxChartReader::ReadAxis(TXlsxChartPlotArea& plotArea, int32_t token) {
  // The axis class follows the token, and any token other than the first three gives a series
  // axis. ReadPlotArea calls this only for the four axis tokens.
  std::unique_ptr<TXlsxChartAxis> made;
  switch (token) {
    case xmltag::valAx: made = std::make_unique<TXlsxChartValueAxis>(); break;
    case xmltag::catAx: made = std::make_unique<TXlsxChartCategoryAxis>(); break;
    case xmltag::dateAx: made = std::make_unique<TXlsxChartDateAxis>(); break;
    default: made = std::make_unique<TXlsxChartSeriesAxis>(); break;
  }
  TXlsxChartAxis& axis = *made;
  // The axis is added before it is read. It is heap-owned, so the reference stays valid while it
  // is filled in place.
  plotArea.Axes.Add(std::move(made));
  auto* value = dynamic_cast<TXlsxChartValueAxis*>(&axis);
  auto* category = dynamic_cast<TXlsxChartCategoryAxis*>(&axis);
  auto* date = dynamic_cast<TXlsxChartDateAxis*>(&axis);
  auto* series = dynamic_cast<TXlsxChartSeriesAxis*>(&axis);
  ReadChildren(reader_, [&] {
    const int32_t child = LookupChartAxis(reader_.GetTagName());
    // Type-specific children are matched first. A type-specific token that this axis kind lacks
    // breaks straight to SkipTag, while unmatched tokens go to ReadAxisCommon through the default
    // case.
    switch (child) {
      case xmltag::crossBetween:
        if (value)
          return void(value->CrossBetween =
                          ReadTextVal() == u"midCat" ? TXlsxChartCrossBetween::MidCat : TXlsxChartCrossBetween::Between);
        break;
      case xmltag::majorUnit:
        if (value) return void(value->MajorUnit = ReadDoubleVal());
        if (date) return void(date->MajorUnit = ReadDoubleVal());
        break;
      case xmltag::minorUnit:
        if (value) return void(value->MinorUnit = ReadDoubleVal());
        if (date) return void(date->MinorUnit = ReadDoubleVal());
        break;
      case xmltag::dispUnits:
        if (value) return void(value->DispUnits = ReadDispUnits());
        break;
      case xmltag::auto_:
        if (category) return void(category->Auto = ReadBoolVal());
        if (date) return void(date->Auto = ReadBoolVal());
        break;
      case xmltag::noMultiLvlLbl:
        if (category) return void(category->NoMultiLvlLbl = ReadBoolVal());
        break;
      case xmltag::lblAlgn:
        if (category) {
          const plat::UString align = ReadTextVal();
          // "l" gives L and "r" gives R. Any other text gives Ctr.
          category->LblAlgn = align == u"l"   ? TXlsxChartLabelAlign::L
                              : align == u"r" ? TXlsxChartLabelAlign::R
                                              : TXlsxChartLabelAlign::Ctr;
          return;
        }
        break;
      case xmltag::lblOffset:
        // lblOffset is a percent divided by 100, so val="100" stores 1.
        if (category) return void(category->LblOffset = ReadPercentVal());
        if (date) return void(date->LblOffset = ReadPercentVal());
        break;
      case xmltag::tickLblSkip:
        if (category) return void(category->TickLblSkip = ReadInt64Val());
        if (series) return void(series->TickLblSkip = ReadInt64Val());
        break;
      case xmltag::tickMarkSkip:
        if (category) return void(category->TickMarkSkip = ReadInt64Val());
        if (series) return void(series->TickMarkSkip = ReadInt64Val());
        break;
      case xmltag::baseTimeUnit:
        // Unknown text leaves BaseTimeUnit empty. The major and minor units below fall back to
        // Days instead.
        if (date) return void(date->BaseTimeUnit = DateUnitOf(ReadTextVal()));
        break;
      case xmltag::majorTimeUnit:
        if (date) {
          const Nullable<TDateUnits> unit = DateUnitOf(ReadTextVal());
          date->MajorTimeUnit = unit.GetHasValue() ? unit.GetValue() : TDateUnits::Days;
          return;
        }
        break;
      case xmltag::minorTimeUnit:
        if (date) {
          const Nullable<TDateUnits> unit = DateUnitOf(ReadTextVal());
          date->MinorTimeUnit = unit.GetHasValue() ? unit.GetValue() : TDateUnits::Days;
          return;
        }
        break;
      default:
        // Children shared by all axis kinds are read by ReadAxisCommon. A false result leads to
        // the SkipTag below.
        if (ReadAxisCommon(axis, child)) return;
        break;
    }
    reader_.SkipTag();
  });
}

bool TXlsxChartReader::ReadAxisCommon(TXlsxChartAxis& axis, int32_t token) {
  switch (token) {
    // Returns true when the element was consumed and false when the caller must skip it.
    case xmltag::axId: axis.AxId = ReadInt64Val(); return true;
    case xmltag::scaling: axis.Scaling = ReadScaling(); return true;
    case xmltag::delete_: axis.Delete = ReadBoolVal(); return true;
    case xmltag::axPos: {
      const plat::UString pos = ReadTextVal();
      // Only the first character decides: 't', 'r' and 'b' give T, R and B, and anything else,
      // including empty text, gives L.
      const char16_t c = pos.empty() ? u'\0' : pos[0];
      axis.AxPos = c == u't'   ? TXlsxChartAxisPos::T
                   : c == u'r' ? TXlsxChartAxisPos::R
                   : c == u'b' ? TXlsxChartAxisPos::B
                               : TXlsxChartAxisPos::L;
      return true;
    }
    case xmltag::majorGridlines: axis.MajorGridlines = ReadLines(); return true;
    case xmltag::minorGridlines: axis.MinorGridlines = ReadLines(); return true;
    case xmltag::title: axis.Title = ReadTitle(); return true;
    case xmltag::numFmt: axis.NumFmt = ReadNumFmt(); return true;
    case xmltag::majorTickMark: axis.MajorTickMark = TickMarkOf(ReadTextVal()); return true;
    case xmltag::minorTickMark: axis.MinorTickMark = TickMarkOf(ReadTextVal()); return true;
    case xmltag::tickLblPos:
      // "none" maps to 0, "low" to 1 and "high" to 2. Any other text gives 3.
      axis.TickLblPos = EnumOf(ReadTextVal(), {{u"none", 0}, {u"low", 1}, {u"high", 2}}, 3);
      return true;
    case xmltag::spPr: axis.SpPr = ReadShapeProperties(); return true;
    case xmltag::txPr: ReadTextProperties(axis.TxPr); return true;
    case xmltag::crossAx: axis.CrossAx = ReadInt64Val(); return true;
    case xmltag::crosses:
      // "autoZero" maps to 2, "max" to 3 and "min" to 4. Any other text gives 0, and the value is
      // passed through the SetCrosses setter.
      axis.SetCrosses(
          static_cast<TXlsxChartCrosses>(EnumOf(ReadTextVal(), {{u"autoZero", 2}, {u"max", 3}, {u"min", 4}}, 0)));
      return true;
    // crossesAt goes through its own setter rather than being assigned to a field.
    case xmltag::crossesAt: axis.SetCrossesAt(ReadDoubleVal()); return true;
    case xmltag::extLst: KeepExtLst(axis.ExtLst); return true;
    default: return false;
  }
}

std::unique_ptr<TXlsxChartScaling> TXlsxChartReader::ReadScaling() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto scaling = std::make_unique<TXlsxChartScaling>();
  ReadChildren(reader_, [&] {
    switch (LookupChartScaling(reader_.GetTagName())) {
      case xmltag::logBase: scaling->LogBase = ReadDoubleVal(); break;
      case xmltag::orientation:
        // Only the text "maxMin" gives MaxMin. Any other text gives MinMax.
        scaling->Orientation =
            ReadTextVal() == u"maxMin" ? TXlsxChartOrientation::MaxMin : TXlsxChartOrientation::MinMax;
        break;
      case xmltag::max: scaling->Max = ReadDoubleVal(); break;
      case xmltag::min: scaling->Min = ReadDoubleVal(); break;
      case xmltag::extLst: KeepExtLst(scaling->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return scaling;
}

std::unique_ptr<TXlsxChartDispUnits> TXlsxChartReader::ReadDispUnits() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto units = std::make_unique<TXlsxChartDispUnits>();
  ReadChildren(reader_, [&] {
    switch (LookupChartDispUnits(reader_.GetTagName())) {
      case xmltag::builtInUnit:
        // The nine unit names map to 1 through 9. Any other text gives 0, and the value is passed
        // through SetBuiltInUnit.
        units->SetBuiltInUnit(static_cast<TXlsxChartBuiltInUnit>(EnumOf(ReadTextVal(),
                                                                        {{u"hundreds", 1},
                                                                         {u"thousands", 2},
                                                                         {u"tenThousands", 3},
                                                                         {u"hundredThousands", 4},
                                                                         {u"millions", 5},
                                                                         {u"tenMillions", 6},
                                                                         {u"hundredMillions", 7},
                                                                         {u"billions", 8},
                                                                         {u"trillions", 9}},
                                                                        0)));
        break;
      // The custom unit is passed through its own setter.
      case xmltag::custUnit: units->SetCustUnit(ReadDoubleVal()); break;
      case xmltag::dispUnitsLbl: {
        // An empty dispUnitsLbl clears any label read earlier in the same element.
        if (reader_.IsEmptyTag()) {
          reader_.SkipTag();
          units->DispUnitsLbl.reset();
          break;
        }
        auto label = std::make_unique<TXlsxChartDispUnitsLbl>();
        ReadChildren(reader_, [&] {
          switch (LookupChartDispUnitsLabel(reader_.GetTagName())) {
            case xmltag::layout: label->Layout = ReadLayout(); break;
            case xmltag::tx: label->Tx = ReadTx(); break;
            case xmltag::spPr: label->SpPr = ReadShapeProperties(); break;
            case xmltag::txPr: ReadTextProperties(label->TxPr); break;
            default: reader_.SkipTag(); break;
          }
        });
        // The label is stored only after all of its children have been read.
        units->DispUnitsLbl = std::move(label);
        break;
      }
      case xmltag::extLst: KeepExtLst(units->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return units;
}

}  // namespace dzv
