// Chart groups: copies level by level.

#include "engine/charts/XlsxChartGroups.h"

namespace dzv {

namespace xlsx_chart_groups {

// Each entry is copied through CloneSpPr in order, so the list keeps its length and order; reserve
// avoids regrowth while copying.
std::vector<TChartSpPr> CloneSpPrList(const std::vector<TChartSpPr>& source) {
  std::vector<TChartSpPr> copy;
  copy.reserve(source.size());
  for (const TChartSpPr& item : source) copy.push_back(CloneSpPr(item));
  return copy;
}

// An absent c:upDownBars stays absent in the copy; otherwise the bars are copied with their own
// Clone.
std::unique_ptr<TXlsxChartUpDownBars> CloneUpDownBars(const std::unique_ptr<TXlsxChartUpDownBars>& bars) {
  return bars ? bars->Clone() : nullptr;
}

}  // namespace xlsx_chart_groups

// Copies the gap width, both shape property sets and the kept extension list; nothing here refers
// to cells, so no formula flags are needed.
std::unique_ptr<TXlsxChartUpDownBars> TXlsxChartUpDownBars::Clone() const {
  auto copy = std::make_unique<TXlsxChartUpDownBars>();
  copy->GapWidth = GapWidth;
  copy->UpBars = CloneSpPr(UpBars);
  copy->DownBars = CloneSpPr(DownBars);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// A band format carries only an index and shape properties, so its copy takes no formula
// arguments.
std::unique_ptr<TXlsxChartBandFmt> TXlsxChartBandFmt::Clone() const {
  auto copy = std::make_unique<TXlsxChartBandFmt>();
  copy->Idx = Idx;
  copy->SpPr = CloneSpPr(SpPr);
  return copy;
}

// The family bases.

void TXlsxAreaChartShared::CopyTo(TXlsxAreaChartShared& dest, bool cloneFormulas,
                                  TFunctionCache* functionCache) const {
  // The chain runs base first: this call reaches TXlsxChartGroupWithSer::CopyTo, which copies the
  // definition fields and then the series list, and only then are the area fields set. Every
  // family CopyTo below follows the same order.
  TXlsxChartGroupWithSer::CopyTo(dest, cloneFormulas, functionCache);
  dest.Grouping = Grouping;
  dest.VaryColors = VaryColors;
  dest.DropLines = CloneSpPr(DropLines);
}

void TXlsxLineChartShared::CopyTo(TXlsxLineChartShared& dest, bool cloneFormulas,
                                  TFunctionCache* functionCache) const {
  TXlsxChartGroupWithSer::CopyTo(dest, cloneFormulas, functionCache);
  dest.Grouping = Grouping;
  dest.VaryColors = VaryColors;
  dest.DropLines = CloneSpPr(DropLines);
}

void TXlsxBarChartShared::CopyTo(TXlsxBarChartShared& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  TXlsxChartGroupWithSer::CopyTo(dest, cloneFormulas, functionCache);
  // Only the direction, grouping and colour flag are shared; gap width and the rest are copied by
  // each bar element's Clone.
  dest.BarDir = BarDir;
  dest.Grouping = Grouping;
  dest.VaryColors = VaryColors;
}

void TXlsxPieChartShared::CopyTo(TXlsxPieChartShared& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  TXlsxChartGroupWithSer::CopyTo(dest, cloneFormulas, functionCache);
  // The pie family copies only VaryColors; slice angle, hole size and the of-pie fields are copied
  // by each element's Clone.
  dest.VaryColors = VaryColors;
}

TXlsxSurfaceChartShared::~TXlsxSurfaceChartShared() = default;

void TXlsxSurfaceChartShared::CopyTo(TXlsxSurfaceChartShared& dest, bool cloneFormulas,
                                     TFunctionCache* functionCache) const {
  TXlsxChartGroupWithSer::CopyTo(dest, cloneFormulas, functionCache);
  dest.Wireframe = Wireframe;
  // dest is cleared first, so copying into an object that already holds band formats replaces them
  // rather than appending to them.
  dest.BandFmts.clear();
  dest.BandFmts.reserve(BandFmts.size());
  // A null entry stays null at the same position, so indexes into BandFmts match the source.
  for (const auto& band : BandFmts) dest.BandFmts.push_back(band ? band->Clone() : nullptr);
}

// The chart elements.

std::unique_ptr<TXlsxChartDefinition> TXlsxAreaChart::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  // Each element's Clone creates a new object of its own final class, so the copy's Kind comes
  // from that class's constructor. The family CopyTo then fills the shared fields, and the
  // element's own fields are copied last.
  auto copy = std::make_unique<TXlsxAreaChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxArea3DChart::Clone(bool cloneFormulas,
                                                              TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxArea3DChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->GapDepth = GapDepth;
  return copy;
}

TXlsxLineChart::TXlsxLineChart() = default;
TXlsxLineChart::~TXlsxLineChart() = default;

std::unique_ptr<TXlsxChartDefinition> TXlsxLineChart::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxLineChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  // These fields exist only on the 2-D line element; TXlsxLine3DChart adds just GapDepth.
  copy->HiLowLines = CloneSpPr(HiLowLines);
  copy->UpDownBars = xlsx_chart_groups::CloneUpDownBars(UpDownBars);
  copy->Marker = Marker;
  copy->Smooth = Smooth;
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxLine3DChart::Clone(bool cloneFormulas,
                                                              TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxLine3DChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->GapDepth = GapDepth;
  return copy;
}

// Kind is set here rather than inherited, because the stock chart derives straight from the series
// template and not from the line family.
TXlsxStockChart::TXlsxStockChart() { Kind = 8; }
TXlsxStockChart::~TXlsxStockChart() = default;

std::unique_ptr<TXlsxChartDefinition> TXlsxStockChart::Clone(bool cloneFormulas,
                                                             TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxStockChart>();
  // This CopyTo resolves to the template's, since the stock chart has no family base; drop lines
  // are copied here because no family copies them for this class.
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->DropLines = CloneSpPr(DropLines);
  copy->HiLowLines = CloneSpPr(HiLowLines);
  copy->UpDownBars = xlsx_chart_groups::CloneUpDownBars(UpDownBars);
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxRadarChart::Clone(bool cloneFormulas,
                                                             TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxRadarChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  // Radar, scatter and bubble also use the template's CopyTo directly, so VaryColors has to be
  // copied by their own Clone.
  copy->RadarStyle = RadarStyle;
  copy->VaryColors = VaryColors;
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxScatterChart::Clone(bool cloneFormulas,
                                                               TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxScatterChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->ScatterStyle = ScatterStyle;
  copy->VaryColors = VaryColors;
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxPieChart::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxPieChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->FirstSliceAng = FirstSliceAng;
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxPie3DChart::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxPie3DChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  // The 3-D pie has no fields of its own; everything comes through the pie family's CopyTo.
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxDoughnutChart::Clone(bool cloneFormulas,
                                                                TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxDoughnutChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->FirstSliceAng = FirstSliceAng;
  copy->HoleSize = HoleSize;
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxOfPieChart::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxOfPieChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->OfPieType = OfPieType;
  copy->GapWidth = GapWidth;
  copy->SplitType = SplitType;
  copy->SplitPos = SplitPos;
  // CustSplit is a plain vector of point indexes and is copied by value; SerLines goes through the
  // list helper, entry by entry with CloneSpPr.
  copy->CustSplit = CustSplit;
  copy->SecondPieSize = SecondPieSize;
  copy->SerLines = xlsx_chart_groups::CloneSpPrList(SerLines);
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxBarChart::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxBarChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->GapWidth = GapWidth;
  copy->Overlap = Overlap;
  copy->SerLines = xlsx_chart_groups::CloneSpPrList(SerLines);
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxBar3DChart::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxBar3DChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  // The 3-D bar holds its own GapWidth and has no SerLines, unlike the 2-D bar chart.
  copy->GapWidth = GapWidth;
  copy->GapDepth = GapDepth;
  copy->Shape = Shape;
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxSurfaceChart::Clone(bool cloneFormulas,
                                                               TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxSurfaceChart>();
  // Neither surface element adds anything; wireframe and band formats come from the surface
  // family's CopyTo.
  CopyTo(*copy, cloneFormulas, functionCache);
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxSurface3DChart::Clone(bool cloneFormulas,
                                                                 TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxSurface3DChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  return copy;
}

std::unique_ptr<TXlsxChartDefinition> TXlsxBubbleChart::Clone(bool cloneFormulas,
                                                              TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxBubbleChart>();
  CopyTo(*copy, cloneFormulas, functionCache);
  // The bubble settings live only on this class, so each must be listed here; a field left out
  // would keep its default in copies.
  copy->VaryColors = VaryColors;
  copy->Bubble3D = Bubble3D;
  copy->BubbleScale = BubbleScale;
  copy->ShowNegBubbles = ShowNegBubbles;
  copy->SizeRepresents = SizeRepresents;
  return copy;
}

}  // namespace dzv
