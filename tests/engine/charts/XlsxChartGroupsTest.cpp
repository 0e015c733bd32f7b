// The second half of the xlsx chart record tree: series with their error
// bars and trendlines, chart groups and the plot area's series lookup, axes,
// legend, 3-D view and surfaces; their copies and the formula operations the
// chart record runs over all of them.

#include <gtest/gtest.h>

#include "engine/charts/ChartTreeBuilder.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellRange.h"

using namespace dzv;
using namespace dzvtest;
using dzv::testing::CoreErrorOf;
using dzv::testing::MessageOf;

namespace {
namespace xlsx_chart_groups_test {

constexpr int32_t kLastCol = 16383;
constexpr int32_t kData = 1;

// A group of class G holding n series with values from Data.
template <typename G>
std::unique_ptr<G> GroupOf(TChartTreeBuilder& b, int32_t n, int64_t firstIdx) {
  auto group = std::make_unique<G>();
  using TSer = std::remove_pointer_t<decltype(group->Ser->GetItem(0))>;
  group->Ser = std::make_unique<TXlsxChartSerList<TSer>>();
  for (int32_t i = 0; i < n; ++i) {
    auto series = std::make_unique<TSer>();
    series->Idx = firstIdx + i;
    series->Val = b.Values(u"=B2:B5");
    group->Ser->Add(std::move(series));
  }
  return group;
}

TEST(XlsxChartGroups, ThePlotAreaFindsASeriesByItsIndexOverAllGroups) {
  TChartTreeBuilder b;
  TXlsxChartPlotArea area;
  area.ChartGroups.Add(GroupOf<TXlsxBarChart>(b, 2, 0));
  // A group without c:ser counts no series.
  auto empty = std::make_unique<TXlsxAreaChart>();
  EXPECT_EQ(empty->Ser, nullptr);
  EXPECT_EQ(empty->SeriesCount(), 0);
  area.ChartGroups.Add(std::move(empty));
  area.ChartGroups.Add(GroupOf<TXlsxLineChart>(b, 3, 10));

  // Indices count across groups in order: the bar group holds 0-1, the area group none, and the
  // line group 2-4. Index 3 is therefore the line group's second series, with Idx 10+1.
  int32_t group = -1;
  TXlsxChartSerBase* series = area.GetSeries(3, group);
  EXPECT_EQ(group, 2);
  ASSERT_NE(dynamic_cast<TXlsxChartLineSer*>(series), nullptr);
  EXPECT_EQ(series->Idx, 11);
  EXPECT_EQ(area.GetSeries(1, group)->Idx, 1);
  EXPECT_EQ(group, 0);
  // Index 5 is past the five series, which gives core error 188 with the text "Invalid Index.".
  EXPECT_EQ(CoreErrorOf([&] { area.GetSeries(5, group); }), 188);
  EXPECT_EQ(MessageOf([&] { area.GetSeries(5, group); }), u"Invalid Index.");
  // A negative index is the first group's list error.
  EXPECT_THROW(area.GetSeries(-1, group), EArgumentOutOfRangeException);
  TXlsxChartPlotArea none;
  // An area without groups gives the same error 188 for any index.
  EXPECT_EQ(CoreErrorOf([&] { none.GetSeries(0, group); }), 188);

  // The series list answers an index outside it with the container's error.
  auto* bars = static_cast<TXlsxBarChart*>(area.ChartGroups.GetItem(0));
  EXPECT_EQ(bars->Ser->Count(), 2);
  EXPECT_THROW(bars->Ser->GetItem(2), EArgumentOutOfRangeException);
  EXPECT_THROW(bars->GetSeries(-1), EArgumentOutOfRangeException);
  // A group whose Ser is null answers every index with the list's out-of-range error.
  EXPECT_THROW(TXlsxAreaChart().GetSeries(0), EArgumentOutOfRangeException);
}

TEST(XlsxChartGroups, NewGroupsHaveTheirKindsAndDefaults) {
  // The Kind numbers are checked as stored; the pie and of-pie groups share 4.
  EXPECT_EQ(TXlsxAreaChart().Kind, 1);
  EXPECT_EQ(TXlsxArea3DChart().GapDepth, 1.5);
  EXPECT_EQ(TXlsxLineChart().Kind, 3);
  EXPECT_EQ(TXlsxLine3DChart().Kind, 3);
  EXPECT_EQ(TXlsxPieChart().Kind, 4);
  EXPECT_EQ(TXlsxDoughnutChart().HoleSize, 0.1);
  EXPECT_EQ(TXlsxRadarChart().Kind, 5);
  EXPECT_EQ(TXlsxScatterChart().Kind, 6);
  EXPECT_EQ(TXlsxScatterChart().ScatterStyle, TXlsxChartScatterStyle::Marker);
  EXPECT_EQ(TXlsxSurface3DChart().Kind, 7);
  EXPECT_EQ(TXlsxStockChart().Kind, 8);
  EXPECT_EQ(TXlsxBubbleChart().Kind, 9);
  EXPECT_EQ(TXlsxBubbleChart().BubbleScale, 1.0);
  const TXlsxOfPieChart ofPie;
  EXPECT_EQ(ofPie.GapWidth, 1.5);
  EXPECT_EQ(ofPie.SecondPieSize, 0.75);
  EXPECT_TRUE(ofPie.SerLines.empty());
  EXPECT_EQ(TXlsxChartUpDownBars().GapWidth, 1.5);
  TXlsxBarChart bar;
  TXlsxBar3DChart bar3D;
  // Bar and Bar3D share their Kind, direction and grouping defaults through TXlsxBarChartShared.
  for (const TXlsxBarChartShared* shared : {static_cast<TXlsxBarChartShared*>(&bar), static_cast<TXlsxBarChartShared*>(&bar3D)}) {
    EXPECT_EQ(shared->Kind, 2);
    EXPECT_EQ(shared->BarDir, TXlsxChartBarDir::Col);
    EXPECT_EQ(shared->Grouping, 0);
  }
  EXPECT_EQ(bar.GapWidth, 1.5);
  EXPECT_EQ(bar.Overlap, 0);
  EXPECT_EQ(bar3D.GapDepth, 1.5);
  EXPECT_EQ(bar3D.Shape, TXlsxChartShape::Box);
}

TEST(XlsxChartGroups, ACopiedOfPieChartOwnsItsSplitPointsSizesAndSeriesLineFormats) {
  TChartTreeBuilder b;
  auto source = GroupOf<TXlsxOfPieChart>(b, 2, 0);
  source->OfPieType = TXlsxChartOfPieType::Bar;
  source->SplitType = TXlsxChartSplitType::Cust;
  source->CustSplit = {3, 5};
  source->SecondPieSize = 0.5;
  // SerLines may hold nulls; the one in the middle must come back null at the same place.
  source->SerLines.push_back(TObjectProperties::CreateIntf());
  source->SerLines.push_back(nullptr);
  source->SerLines.push_back(TObjectProperties::CreateIntf());
  source->SerLines[2]->ShapeId = 42;
  source->Ser->GetItem(1)->Explosion = 25;
  source->DLbls = std::make_unique<TXlsxChartDLbls>();

  // Clone returns the base class, so the dynamic_cast checks that the copy keeps its derived
  // class.
  std::unique_ptr<TXlsxChartDefinition> copied = source->Clone(false, nullptr);
  auto* copy = dynamic_cast<TXlsxOfPieChart*>(copied.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Kind, 4);
  EXPECT_EQ(copy->OfPieType, TXlsxChartOfPieType::Bar);
  EXPECT_EQ(copy->SplitType, TXlsxChartSplitType::Cust);
  EXPECT_EQ(copy->CustSplit, (std::vector<int64_t>{3, 5}));
  EXPECT_EQ(copy->SecondPieSize, 0.5);
  ASSERT_EQ(copy->SerLines.size(), 3u);
  EXPECT_NE(copy->SerLines[0], nullptr);
  // The non-null line formats are new objects, not shared pointers.
  EXPECT_NE(copy->SerLines[0], source->SerLines[0]);
  EXPECT_EQ(copy->SerLines[1], nullptr);
  EXPECT_EQ(copy->SerLines[2]->ShapeId, 42);
  ASSERT_EQ(copy->SeriesCount(), 2);
  EXPECT_NE(copy->Ser->GetItem(1), source->Ser->GetItem(1));
  EXPECT_EQ(copy->Ser->GetItem(1)->Explosion, 25);
  EXPECT_NE(copy->DLbls, nullptr);

  // The source goes first; the copy is changed and freed on its own
  // (AddressSanitizer catches a shared part).
  source.reset();
  copy->CustSplit.push_back(7);
  copy->SerLines[2]->ShapeId = 43;
  copy->Ser->GetItem(0)->Explosion = 1;
  // Inserting row 1 moves the copy's =B2:B5 to =B3:B6, which shows the copy owns live formulas.
  copy->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, kLastCol), 1, 0, b.Info(0));
  EXPECT_EQ(b.Text(*copy->Ser->GetItem(0)->Val->Ref->Formula), "=B3:B6");
  copied.reset();
}

TEST(XlsxChartGroups, CopiesKeepEveryLevelOfEveryGroupClass) {
  TChartTreeBuilder b;
  std::vector<std::unique_ptr<TXlsxChartDefinition>> groups;
  auto line = GroupOf<TXlsxLineChart>(b, 1, 0);
  line->HiLowLines = TObjectProperties::CreateIntf();
  line->UpDownBars = std::make_unique<TXlsxChartUpDownBars>();
  line->UpDownBars->UpBars = TObjectProperties::CreateIntf();
  line->UpDownBars->GapWidth = 0.8;
  line->Marker = true;
  line->Grouping = 2;
  line->AxIds = {10, 20};
  line->DropLines = TObjectProperties::CreateIntf();
  groups.push_back(std::move(line));
  auto surface = GroupOf<TXlsxSurface3DChart>(b, 1, 0);
  surface->Wireframe = true;
  surface->BandFmts.push_back(std::make_unique<TXlsxChartBandFmt>());
  surface->BandFmts.back()->Idx = 4;
  surface->BandFmts.back()->SpPr = TObjectProperties::CreateIntf();
  groups.push_back(std::move(surface));
  auto stock = GroupOf<TXlsxStockChart>(b, 4, 0);
  stock->HiLowLines = TObjectProperties::CreateIntf();
  stock->DropLines = TObjectProperties::CreateIntf();
  groups.push_back(std::move(stock));
  auto bubble = GroupOf<TXlsxBubbleChart>(b, 1, 0);
  bubble->SizeRepresents = TXlsxChartSizeRepresents::W;
  bubble->BubbleScale = 0.5;
  groups.push_back(std::move(bubble));
  auto bar3D = GroupOf<TXlsxBar3DChart>(b, 1, 0);
  bar3D->Shape = TXlsxChartShape::Cylinder;
  bar3D->BarDir = TXlsxChartBarDir::Bar;
  groups.push_back(std::move(bar3D));

  for (const auto& group : groups) {
    // Each Clone must keep the dynamic class, the kind and the series count, and hand back new
    // series objects.
    std::unique_ptr<TXlsxChartDefinition> copy = group->Clone(false, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(*group));
    EXPECT_EQ(copy->Kind, group->Kind);
    EXPECT_EQ(copy->SeriesCount(), group->SeriesCount());
    EXPECT_NE(copy->GetSeries(0), group->GetSeries(0));
  }
  std::unique_ptr<TXlsxChartDefinition> lineOwned = groups[0]->Clone(false, nullptr);
  auto& l = dynamic_cast<TXlsxLineChart&>(*lineOwned);
  EXPECT_EQ(l.AxIds, (std::vector<int64_t>{10, 20}));
  EXPECT_EQ(l.Grouping, 2);
  EXPECT_TRUE(l.Marker);
  ASSERT_NE(l.UpDownBars, nullptr);
  EXPECT_EQ(l.UpDownBars->GapWidth, 0.8);
  EXPECT_NE(l.UpDownBars->UpBars, nullptr);
  EXPECT_NE(l.UpDownBars->UpBars, static_cast<TXlsxLineChart&>(*groups[0]).UpDownBars->UpBars);
  // An UpDownBars part left null in the source stays null in the copy.
  EXPECT_EQ(l.UpDownBars->DownBars, nullptr);
  EXPECT_NE(l.HiLowLines, nullptr);
  EXPECT_NE(l.DropLines, nullptr);
  std::unique_ptr<TXlsxChartDefinition> surfaceOwned = groups[1]->Clone(false, nullptr);
  auto& s = dynamic_cast<TXlsxSurface3DChart&>(*surfaceOwned);
  EXPECT_TRUE(s.Wireframe);
  ASSERT_EQ(s.BandFmts.size(), 1u);
  EXPECT_EQ(s.BandFmts[0]->Idx, 4);
  // Band formats are copied together with their own shape properties.
  EXPECT_NE(s.BandFmts[0]->SpPr, static_cast<TXlsxSurface3DChart&>(*groups[1]).BandFmts[0]->SpPr);
  std::unique_ptr<TXlsxChartDefinition> stockOwned = groups[2]->Clone(false, nullptr);
  auto& st = dynamic_cast<TXlsxStockChart&>(*stockOwned);
  EXPECT_NE(st.HiLowLines, nullptr);
  EXPECT_NE(st.DropLines, nullptr);
  EXPECT_EQ(st.SeriesCount(), 4);
  std::unique_ptr<TXlsxChartDefinition> bubbleOwned = groups[3]->Clone(false, nullptr);
  EXPECT_EQ(dynamic_cast<TXlsxBubbleChart&>(*bubbleOwned).SizeRepresents, TXlsxChartSizeRepresents::W);
  EXPECT_EQ(dynamic_cast<TXlsxBubbleChart&>(*bubbleOwned).BubbleScale, 0.5);
  std::unique_ptr<TXlsxChartDefinition> barOwned = groups[4]->Clone(false, nullptr);
  EXPECT_EQ(dynamic_cast<TXlsxBar3DChart&>(*barOwned).Shape, TXlsxChartShape::Cylinder);
  EXPECT_EQ(dynamic_cast<TXlsxBar3DChart&>(*barOwned).BarDir, TXlsxChartBarDir::Bar);
}

TEST(XlsxChartGroups, AGroupRefersToOtherSheetsThroughItsLabelsAlone) {
  TChartTreeBuilder b;
  auto group = GroupOf<TXlsxBarChart>(b, 2, 0);
  // Unqualified values, a label with an empty formula and an empty group all report no 3-D
  // reference.
  EXPECT_FALSE(group->HasExternRefs());
  group->DLbls = std::make_unique<TXlsxChartDLbls>();
  group->DLbls->Labels.Add(b.Label(0, u""));
  EXPECT_FALSE(group->HasExternRefs());
  group->DLbls->Labels.Add(b.Label(1, u"=Data!$C$3"));
  // One label on Data is enough for the whole group to report it.
  EXPECT_TRUE(group->HasExternRefs());
  // As does a series' error bar amount.
  TChartTreeBuilder other;
  auto area = GroupOf<TXlsxAreaChart>(other, 1, 0);
  EXPECT_FALSE(area->HasExternRefs());
  auto bars = std::make_unique<TXlsxChartErrBars>();
  bars->ErrValType = TXlsxChartErrValType::Cust;
  bars->Plus = other.Values(u"=Data!$D$2:$D$5");
  area->Ser->GetItem(0)->ErrBars.push_back(std::move(bars));
  // Error bar amounts are checked too, and clearing them clears the result.
  EXPECT_TRUE(area->HasExternRefs());
  area->Ser->GetItem(0)->ErrBars.clear();
  EXPECT_FALSE(area->HasExternRefs());
}

// A bubble series whose every formula refers to Data.
std::unique_ptr<TXlsxChartBubbleSer> FullBubbleSeries(TChartTreeBuilder& b) {
  auto series = std::make_unique<TXlsxChartBubbleSer>();
  series->Tx = std::make_unique<TXlsxChartSerTx>();
  // Copies the StrRef out of the Tx the builder made; that temporary Tx is freed at the end of the
  // statement.
  series->Tx->StrRef = b.Tx(u"=Data!$B$1")->StrRef->CloneStrRef(false, nullptr);
  // The categories are numeric references, so the formula sits in a TXlsxChartNumRef.
  series->Cat = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::NumRef);
  auto x = std::make_unique<TXlsxChartNumRef>();
  x->Formula = b.Formula(u"=Data!$A$2:$A$5");
  series->Cat->Ref = std::move(x);
  series->Val = b.Values(u"=Data!$B$2:$B$5");
  series->DLbls = std::make_unique<TXlsxChartDLbls>();
  series->DLbls->Labels.Add(b.Label(1, u"=Data!$E$3"));
  auto bars = std::make_unique<TXlsxChartErrBars>();
  bars->ErrDir = TXlsxChartErrDir::Y;
  bars->ErrValType = TXlsxChartErrValType::Cust;
  bars->Plus = b.Values(u"=Data!$F$2:$F$5");
  bars->Minus = b.Values(u"=Data!$G$2:$G$5");
  series->ErrBars.push_back(std::move(bars));
  auto trendline = std::make_unique<TXlsxChartTrendline>();
  trendline->TrendlineLbl = std::make_unique<TXlsxChartTrendlineLbl>();
  trendline->TrendlineLbl->Tx = b.Tx(u"=Data!$H$1");
  series->Trendlines.push_back(std::move(trendline));
  series->BubbleSize = b.Values(u"=Data!$C$2:$C$5");
  return series;
}

TEST(XlsxChartGroups, InsertedRowsMoveEveryFormulaOfABubbleSeriesAndOfTheAxes) {
  TChartTreeBuilder b;
  TXlsxChartChartRecord chart;
  chart.PlotArea = std::make_unique<TXlsxChartPlotArea>();
  auto group = std::make_unique<TXlsxBubbleChart>();
  group->Ser = std::make_unique<TXlsxChartSerList<TXlsxChartBubbleSer>>();
  // Add returns the stored series, kept here to read the results after the chart owns it.
  TXlsxChartBubbleSer* series = group->Ser->Add(FullBubbleSeries(b));
  chart.PlotArea->ChartGroups.Add(std::move(group));
  auto axis = std::make_unique<TXlsxChartValueAxis>();
  axis->Title = b.Title(u"=Data!$A$1");
  axis->DispUnits = std::make_unique<TXlsxChartDispUnits>();
  axis->DispUnits->DispUnitsLbl = std::make_unique<TXlsxChartDispUnitsLbl>();
  axis->DispUnits->DispUnitsLbl->Tx = b.Tx(u"=Data!$J$1");
  TXlsxChartValueAxis* valueAxis = axis.get();
  chart.PlotArea->Axes.Add(std::move(axis));
  chart.PlotArea->Axes.Add(std::make_unique<TXlsxChartCategoryAxis>());

  // Three rows inserted above the data.
  chart.ArrangeInsertRange(TXlsCellRange::Create(0, 0, 2, kLastCol), 1, 0, b.Info(kData));
  // Rows 1-3 are inserted on Data, so every reference moves down by 3: $B$1 becomes $B$4 and
  // $B$2:$B$5 becomes $B$5:$B$8.
  EXPECT_EQ(b.Text(*series->Tx->StrRef->Formula), "=Data!$B$4");
  EXPECT_EQ(b.Text(*series->Cat->Ref->Formula), "=Data!$A$5:$A$8");
  EXPECT_EQ(b.Text(*series->Val->Ref->Formula), "=Data!$B$5:$B$8");
  EXPECT_EQ(b.Text(*series->DLbls->Labels.GetItem(0)->Group.Tx->StrRef->Formula), "=Data!$E$6");
  EXPECT_EQ(b.Text(*series->ErrBars[0]->Plus->Ref->Formula), "=Data!$F$5:$F$8");
  EXPECT_EQ(b.Text(*series->ErrBars[0]->Minus->Ref->Formula), "=Data!$G$5:$G$8");
  EXPECT_EQ(b.Text(*series->Trendlines[0]->TrendlineLbl->Tx->StrRef->Formula), "=Data!$H$4");
  EXPECT_EQ(b.Text(*series->BubbleSize->Ref->Formula), "=Data!$C$5:$C$8");
  EXPECT_EQ(b.Text(*valueAxis->Title->Tx->StrRef->Formula), "=Data!$A$4");
  // GetExtraTx reaches the display-units label of a value axis, so that label is adjusted along
  // with the titles.
  EXPECT_EQ(b.Text(*valueAxis->GetExtraTx()->StrRef->Formula), "=Data!$J$4");
  EXPECT_TRUE(chart.HasExternRefs());

  // The bubble series alone, and its copy, run the same operations.
  std::unique_ptr<TXlsxChartSerBase> copy = TXlsxChartSerBase::Clone(*series, false, nullptr);
  // The copy alone has row 1 deleted, so its bubble sizes move from $C$5:$C$8 to $C$4:$C$7 and its
  // trendline label from $H$4 to $H$3.
  copy->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, kLastCol), -1, 0, b.Info(kData));
  auto& bubble = dynamic_cast<TXlsxChartBubbleSer&>(*copy);
  EXPECT_EQ(b.Text(*bubble.BubbleSize->Ref->Formula), "=Data!$C$4:$C$7");
  EXPECT_EQ(b.Text(*bubble.Trendlines[0]->TrendlineLbl->Tx->StrRef->Formula), "=Data!$H$3");
  // The original keeps $C$5:$C$8, so the copy shares no formula with it.
  EXPECT_EQ(b.Text(*series->BubbleSize->Ref->Formula), "=Data!$C$5:$C$8");
}

TEST(XlsxChartGroups, ASeriesCopyIsOfItsClassAndOwnsWhatItHolds) {
  TChartTreeBuilder b;
  TXlsxChartBarSer bar;
  bar.Idx = 3;
  bar.Order = 1;
  bar.InvertIfNegative = true;
  bar.Shape = TXlsxChartShape::Pyramid;
  bar.SpPr = TObjectProperties::CreateIntf();
  bar.PictureOptions = std::make_unique<TXlsxChartPictureOptions>();
  bar.DPts = std::make_unique<TXlsxChartDPtList>();
  bar.DPts->Items.push_back(std::make_unique<TXlsxChartDPt>());
  bar.DPts->Items.back()->Idx = 2;
  // Unknown XML kept for writing back; the copy must carry its one entry in ExtLst.
  bar.AddFutureStorage(std::make_unique<TFutureStorageRecord>(u"<c:extLst/>"));
  // Error bars of both directions and two trendlines, kept in file order.
  for (auto dir : {TXlsxChartErrDir::X, TXlsxChartErrDir::Y}) {
    bar.ErrBars.push_back(std::make_unique<TXlsxChartErrBars>());
    bar.ErrBars.back()->ErrDir = dir;
  }
  for (auto type : {TXlsxChartTrendlineType::Poly, TXlsxChartTrendlineType::MovingAvg}) {
    bar.Trendlines.push_back(std::make_unique<TXlsxChartTrendline>());
    bar.Trendlines.back()->TrendlineType = type;
  }
  bar.Trendlines[0]->Intercept = 2.5;
  bar.Trendlines[0]->Name = u"fit";

  // Clone dispatches on the dynamic class and returns the base; the cast below checks that a bar
  // series comes back.
  std::unique_ptr<TXlsxChartSerBase> copied = TXlsxChartSerBase::Clone(bar, false, nullptr);
  auto* copy = dynamic_cast<TXlsxChartBarSer*>(copied.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Idx, 3);
  EXPECT_EQ(copy->Order, 1);
  EXPECT_TRUE(copy->InvertIfNegative);
  EXPECT_EQ(copy->Shape, TXlsxChartShape::Pyramid);
  EXPECT_NE(copy->SpPr, bar.SpPr);
  EXPECT_NE(copy->PictureOptions, nullptr);
  EXPECT_NE(copy->PictureOptions.get(), bar.PictureOptions.get());
  ASSERT_NE(copy->DPts, nullptr);
  EXPECT_NE(copy->DPts.get(), bar.DPts.get());
  EXPECT_EQ(copy->DPts->Items[0]->Idx, 2);
  EXPECT_EQ(copy->ExtLst->GetCount(), 1);
  ASSERT_EQ(copy->ErrBars.size(), 2u);
  EXPECT_EQ(copy->ErrBars[0]->ErrDir, TXlsxChartErrDir::X);
  EXPECT_EQ(copy->ErrBars[1]->ErrDir, TXlsxChartErrDir::Y);
  ASSERT_EQ(copy->Trendlines.size(), 2u);
  EXPECT_EQ(copy->Trendlines[0]->TrendlineType, TXlsxChartTrendlineType::Poly);
  EXPECT_EQ(copy->Trendlines[1]->TrendlineType, TXlsxChartTrendlineType::MovingAvg);
  EXPECT_EQ(copy->Trendlines[0]->Intercept, Nullable<double>(2.5));
  EXPECT_EQ(copy->Trendlines[0]->Name, u"fit");
  // A trendline's Intercept left unset stays unset in the copy, while the set one keeps 2.5.
  EXPECT_FALSE(copy->Trendlines[1]->Intercept.GetHasValue());
  EXPECT_NE(copy->Trendlines[0].get(), bar.Trendlines[0].get());

  // A pie series without an explosion copies as 0.
  TXlsxChartPieSer pie;
  // A pie series starts with Explosion 0 and copies as 0.
  EXPECT_EQ(pie.Explosion, 0);
  EXPECT_EQ(dynamic_cast<TXlsxChartPieSer&>(*TXlsxChartSerBase::Clone(pie, false, nullptr)).Explosion, 0);

  // Copying into a series of another class is the invalid-cast error.
  TXlsxChartLineSer line;
  // CopyTo needs a target of the same class; a line series as the target throws EInvalidOperation.
  EXPECT_THROW(bar.CopyTo(line, false, nullptr), plat::EInvalidOperation);
}

TEST(XlsxChartGroups, ATrendlineReadWithoutItsTypeIsLinear) {
  TXlsxChartTrendline trendline;
  // A default trendline is Linear with Order and Period 2 and no intercept.
  EXPECT_EQ(trendline.TrendlineType, TXlsxChartTrendlineType::Linear);
  EXPECT_EQ(trendline.Order, 2);
  EXPECT_EQ(trendline.Period, 2);
  EXPECT_FALSE(trendline.Intercept.GetHasValue());
  TXlsxChartErrBars bars;
  // Default error bars go both ways with a fixed value in the X direction.
  EXPECT_EQ(bars.ErrBarType, TXlsxChartErrBarType::Both);
  EXPECT_EQ(bars.ErrValType, TXlsxChartErrValType::FixedVal);
  EXPECT_EQ(bars.ErrDir, TXlsxChartErrDir::X);
}

TEST(XlsxChartAxes, NewAxesHaveTheirDefaultsAndCrossingsExcludeEachOther) {
  TXlsxChartCategoryAxis category;
  EXPECT_EQ(category.AxisType, TChartAxisType::Category);
  EXPECT_EQ(category.MajorTickMark, 2);
  EXPECT_EQ(category.MinorTickMark, 0);
  EXPECT_EQ(category.TickLblPos, 3);
  EXPECT_EQ(category.LblOffset, 0);
  EXPECT_EQ(TXlsxChartDateAxis().LblOffset, 1.0);
  EXPECT_EQ(TXlsxChartDateAxis().AxisType, TChartAxisType::Date);
  EXPECT_EQ(TXlsxChartValueAxis().AxisType, TChartAxisType::Value);
  EXPECT_EQ(TXlsxChartSeriesAxis().AxisType, TChartAxisType::Series);
  // A value axis without display units has no further text.
  EXPECT_EQ(TXlsxChartValueAxis().GetExtraTx(), nullptr);

  // SetCrossesAt also switches Crosses to At.
  category.SetCrossesAt(5);
  EXPECT_EQ(category.Crosses, TXlsxChartCrosses::At);
  EXPECT_EQ(category.CrossesAt, 5);
  // Choosing a named crossing resets CrossesAt to 0, so only one of the two is ever in effect.
  category.SetCrosses(TXlsxChartCrosses::Max);
  EXPECT_EQ(static_cast<int32_t>(category.Crosses), 3);
  EXPECT_EQ(category.CrossesAt, 0);

  TXlsxChartDispUnits units;
  units.SetCustUnit(250);
  // The built-in unit clears the custom unit 250 to 0, and setting a custom unit of 40 puts the
  // built-in one back to None.
  units.SetBuiltInUnit(TXlsxChartBuiltInUnit::Millions);
  EXPECT_EQ(units.CustUnit, 0);
  units.SetCustUnit(40);
  EXPECT_EQ(units.BuiltInUnit, TXlsxChartBuiltInUnit::None);
  EXPECT_EQ(units.CustUnit, 40);
}

TEST(XlsxChartAxes, CopiedAxesKeepWhichNullableFieldsAreSet) {
  TChartTreeBuilder b;
  TXlsxChartDateAxis date;
  date.AxId = 7;
  date.CrossAx = 8;
  date.BaseTimeUnit = TDateUnits::Months;
  date.MajorUnit = 2;
  date.Scaling = std::make_unique<TXlsxChartScaling>();
  date.Scaling->Max = 10.0;
  date.Scaling->Orientation = TXlsxChartOrientation::MaxMin;
  // Empty shape properties: gridlines without a format, kept as such.
  date.MajorGridlines = TObjectProperties::CreateIntf();
  date.NumFmt = {u"mmm-yy", true};
  date.TxPr.ListStyleXml = u"<a:lstStyle/>";
  date.Title = b.Title(u"=Data!$A$1");
  date.SetCrossesAt(3);
  date.Delete = true;
  date.AxPos = TXlsxChartAxisPos::B;
  std::unique_ptr<TXlsxChartAxis> copied = date.Clone(false, nullptr);
  auto* copy = dynamic_cast<TXlsxChartDateAxis*>(copied.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->AxisType, TChartAxisType::Date);
  EXPECT_EQ(copy->AxId, 7);
  EXPECT_EQ(copy->CrossAx, 8);
  EXPECT_EQ(copy->BaseTimeUnit, Nullable<TDateUnits>(TDateUnits::Months));
  // Time units never set stay unset in the copy, not defaulted.
  EXPECT_FALSE(copy->MinorTimeUnit.GetHasValue());
  EXPECT_FALSE(copy->MajorTimeUnit.GetHasValue());
  EXPECT_EQ(copy->MajorUnit, 2);
  EXPECT_EQ(copy->LblOffset, 1.0);
  ASSERT_NE(copy->Scaling, nullptr);
  EXPECT_NE(copy->Scaling.get(), date.Scaling.get());
  EXPECT_EQ(copy->Scaling->Max, Nullable<double>(10.0));
  // Only Max was set on Scaling, so Min stays empty in the copy.
  EXPECT_FALSE(copy->Scaling->Min.GetHasValue());
  EXPECT_EQ(copy->Scaling->Orientation, TXlsxChartOrientation::MaxMin);
  ASSERT_NE(copy->MajorGridlines, nullptr);
  EXPECT_NE(copy->MajorGridlines, date.MajorGridlines);
  EXPECT_EQ(copy->MinorGridlines, nullptr);
  EXPECT_EQ(copy->NumFmt, date.NumFmt);
  EXPECT_EQ(copy->TxPr.ListStyleXml, u"<a:lstStyle/>");
  EXPECT_NE(copy->Title.get(), date.Title.get());
  EXPECT_EQ(copy->Crosses, TXlsxChartCrosses::At);
  EXPECT_EQ(copy->CrossesAt, 3);
  EXPECT_TRUE(copy->Delete);
  EXPECT_EQ(copy->AxPos, TXlsxChartAxisPos::B);

  TXlsxChartValueAxis value;
  value.MajorUnit = 5.0;
  value.CrossBetween = TXlsxChartCrossBetween::MidCat;
  value.DispUnits = std::make_unique<TXlsxChartDispUnits>();
  value.DispUnits->SetBuiltInUnit(TXlsxChartBuiltInUnit::Thousands);
  value.DispUnits->DispUnitsLbl = std::make_unique<TXlsxChartDispUnitsLbl>();
  value.DispUnits->DispUnitsLbl->Tx = b.Tx(u"=Data!$J$1");
  std::unique_ptr<TXlsxChartAxis> valueCopy = value.Clone(false, nullptr);
  auto& v = dynamic_cast<TXlsxChartValueAxis&>(*valueCopy);
  EXPECT_EQ(v.MajorUnit, Nullable<double>(5.0));
  EXPECT_FALSE(v.MinorUnit.GetHasValue());
  EXPECT_EQ(v.CrossBetween, TXlsxChartCrossBetween::MidCat);
  EXPECT_EQ(v.DispUnits->BuiltInUnit, TXlsxChartBuiltInUnit::Thousands);
  // The copied display-units label is a new object reached the same way.
  ASSERT_NE(v.GetExtraTx(), nullptr);
  EXPECT_NE(v.GetExtraTx(), value.GetExtraTx());

  TXlsxChartCategoryAxis category;
  category.LblAlgn = TXlsxChartLabelAlign::R;
  category.LblOffset = 0.5;
  category.TickLblSkip = 3;
  category.NoMultiLvlLbl = true;
  std::unique_ptr<TXlsxChartAxis> categoryCopy = category.Clone(false, nullptr);
  auto& c = dynamic_cast<TXlsxChartCategoryAxis&>(*categoryCopy);
  EXPECT_EQ(c.LblAlgn, TXlsxChartLabelAlign::R);
  EXPECT_EQ(c.LblOffset, 0.5);
  EXPECT_EQ(c.TickLblSkip, 3);
  EXPECT_TRUE(c.NoMultiLvlLbl);
  TXlsxChartSeriesAxis series;
  series.TickMarkSkip = 2;
  // A series axis keeps its TickMarkSkip through Clone.
  EXPECT_EQ(dynamic_cast<TXlsxChartSeriesAxis&>(*series.Clone(false, nullptr)).TickMarkSkip, 2);
}

TEST(XlsxChartLegend, LegendViewAndSurfacesKeepTheirDefaultsAndCopyDeeply) {
  TXlsxChartLegend legend;
  EXPECT_EQ(legend.LegendPos, 3);
  // A default legend has LegendPos 3, and its copy keeps it.
  EXPECT_EQ(legend.Clone()->LegendPos, 3);
  legend.LegendEntries.push_back(std::make_unique<TXlsxChartLegendEntry>());
  // A null entry among the legend entries is copied as null at the same index.
  legend.LegendEntries.push_back(nullptr);
  legend.LegendEntries.push_back(std::make_unique<TXlsxChartLegendEntry>());
  legend.LegendEntries[0]->Data.TxPr.ListStyleXml = u"<first/>";
  legend.LegendEntries[2]->Idx = 1;
  legend.LegendEntries[2]->Delete = true;
  legend.LegendEntries[2]->Data.TxPr.ListStyleXml = u"<second/>";
  legend.Overlay = false;
  legend.Layout = std::make_unique<TXlsxChartLayout>();
  std::unique_ptr<TXlsxChartLegend> copy = legend.Clone();
  ASSERT_EQ(copy->LegendEntries.size(), 3u);
  EXPECT_EQ(copy->LegendEntries[0]->Data.TxPr.ListStyleXml, u"<first/>");
  EXPECT_EQ(copy->LegendEntries[1], nullptr);
  EXPECT_TRUE(copy->LegendEntries[2]->Delete);
  EXPECT_EQ(copy->LegendEntries[2]->Idx, 1);
  EXPECT_EQ(copy->LegendEntries[2]->Data.TxPr.ListStyleXml, u"<second/>");
  EXPECT_NE(copy->LegendEntries[2].get(), legend.LegendEntries[2].get());
  EXPECT_EQ(copy->Overlay, Nullable<bool>(false));
  EXPECT_NE(copy->Layout, nullptr);

  TXlsxChartView3D view;
  EXPECT_EQ(view.Perspective, 30);
  // The setters clamp: RotX -120 becomes -90, RotY 400 becomes 360 and -1 becomes 0, and
  // Perspective 300 becomes 240.
  view.SetRotX(-120);
  view.SetRotY(400);
  view.SetPerspective(300);
  EXPECT_EQ(view.RotX, -90);
  EXPECT_EQ(view.RotY, 360);
  EXPECT_EQ(view.Perspective, 240);
  view.SetRotY(-1);
  EXPECT_EQ(view.RotY, 0);
  view.HPercent = 0.5;
  view.RAngAx = true;
  std::unique_ptr<TXlsxChartView3D> viewCopy = view.Clone();
  EXPECT_EQ(viewCopy->RotX, -90);
  EXPECT_EQ(viewCopy->Perspective, 240);
  EXPECT_EQ(viewCopy->HPercent, 0.5);
  EXPECT_TRUE(viewCopy->RAngAx);

  // A chart's copy gives the floor its own picture options.
  TXlsxChartChartRecord chart;
  // A new floor starts with Thickness 0.
  chart.Floor = std::make_unique<TXlsxChartSurface>();
  EXPECT_EQ(chart.Floor->Thickness, 0);
  chart.Floor->PictureOptions = std::make_unique<TXlsxChartPictureOptions>();
  chart.Legend = legend.Clone();
  chart.View3D = view.Clone();
  // Clone of the whole chart takes only the info pointer, null here, and copies floor, legend and
  // 3-D view deeply.
  std::unique_ptr<TXlsxChartChartRecord> chartCopy = chart.Clone(nullptr);
  ASSERT_NE(chartCopy->Floor->PictureOptions, nullptr);
  EXPECT_NE(chartCopy->Floor->PictureOptions.get(), chart.Floor->PictureOptions.get());
  EXPECT_EQ(chartCopy->Legend->LegendEntries.size(), 3u);
  EXPECT_EQ(chartCopy->View3D->RotY, 0);
}

TEST(XlsxChartGroups, ThePlotAreaCopiesItsLayoutGroupsAxesAndDataTable) {
  TChartTreeBuilder b;
  TXlsxChartPlotArea area;
  area.Layout = std::make_unique<TXlsxChartLayout>();
  // Two scatter series with Idx 0 and 1 in one group, next to two value axes and a data table.
  area.ChartGroups.Add(GroupOf<TXlsxScatterChart>(b, 2, 0));
  area.Axes.Add(std::make_unique<TXlsxChartValueAxis>());
  area.Axes.Add(std::make_unique<TXlsxChartValueAxis>());
  area.DTable = std::make_unique<TXlsxChartDTable>();
  area.DTable->ShowKeys = true;
  area.DTable->SpPr = TObjectProperties::CreateIntf();
  // The copy owns its own groups, axes and data table, with their properties copied rather than
  // shared.
  std::unique_ptr<TXlsxChartPlotArea> copy = area.Clone(false, nullptr);
  EXPECT_NE(copy->Layout, nullptr);
  ASSERT_EQ(copy->ChartGroups.Count(), 1);
  EXPECT_EQ(copy->ChartGroups.GetItem(0)->SeriesCount(), 2);
  EXPECT_EQ(copy->Axes.Count(), 2);
  EXPECT_NE(copy->Axes.GetItem(0), area.Axes.GetItem(0));
  ASSERT_NE(copy->DTable, nullptr);
  EXPECT_TRUE(copy->DTable->ShowKeys);
  EXPECT_NE(copy->DTable->SpPr, area.DTable->SpPr);
  int32_t group = -1;
  // Both lookups use the same index rule, so index 1 finds the second series in each, and the two
  // must be different objects.
  EXPECT_NE(copy->GetSeries(1, group), area.GetSeries(1, group));
}

}  // namespace xlsx_chart_groups_test
}  // namespace
