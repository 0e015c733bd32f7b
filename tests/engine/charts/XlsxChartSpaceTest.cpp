/*
 * Builds chart-space trees with TChartTreeBuilder and checks that Clone and CloneIntf copy them
 * deeply. Each copied child must be a separate object from its source. A copy must keep working
 * after its source is freed, and either one may be freed first. Several tests run
 * ArrangeInsertRange on a source or a copy. The formula texts that come back show which references
 * moved and that moving one tree leaves the other alone. The remaining tests cover data labels
 * with null slots, manual layouts with unset fields, markers, data points, picture options and the
 * bytes WriteUnitsRecord emits.
 */
#include <gtest/gtest.h>

#include "engine/biff8/PageSetup.h"
#include "engine/charts/ChartTreeBuilder.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/core/MemoryDataStream.h"
#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/drawingrecords/XlsxDrawingRecords.h"

using namespace dzv;
using namespace dzvtest;

namespace {
namespace xlsx_chart_space_test {

// The last column of a 16384-column sheet. A range on row 0 from column 0 to here covers the whole
// row, so inserting there moves every reference below it.
constexpr int32_t kLastCol = 16383;

// Keeps raw xml as a future-storage record, which the tests count after cloning.
std::unique_ptr<TFutureStorageRecord> Kept(const char16_t* xml) { return std::make_unique<TFutureStorageRecord>(xml); }

// ShapeId tells copies apart by value, while pointer comparisons show that they are separate
// objects.
TObjectPropertiesRef Props(int32_t shapeId) {
  auto p = TObjectProperties::CreateIntf();
  p->ShapeId = shapeId;
  return p;
}

// A non-automatic marker with shape props and one kept extension, so a clone must copy all three
// parts.
std::unique_ptr<TXlsxChartMarker> Marker() {
  auto m = std::make_unique<TXlsxChartMarker>();
  m->AutoSymbol = false;
  m->Symbol = 8;
  m->Size = 7;
  m->SpPr = Props(11);
  m->AddFutureStorage(Kept(u"<c:extLst/>"));
  return m;
}

// A chart space with a child of every kind the tree holds.
std::unique_ptr<TXlsxChartSpace> FullChartSpace(TChartTreeBuilder& b) {
  auto space = std::make_unique<TXlsxChartSpace>();
  space->Date1904 = true;
  space->Lang = u"en-US";
  space->RoundedCorners = true;
  space->Style = 2;
  space->ClrMapOvr = std::make_unique<TColorMapOvr>();
  space->ClrMapOvr->Accent6 = 9;
  space->ClrMapOvr->ExtLst = std::make_unique<TFutureStorage>();
  space->PivotSource = std::make_unique<TPivotSource>();
  space->PivotSource->Name = u"[Book1]Sheet1!PivotTable1";
  space->PivotSource->FmtId = 3;
  space->Protection = std::make_unique<TChartProtection>();
  space->Protection->Selection = true;
  space->SpPr = Props(1);
  space->PrintSettings = std::make_unique<TPageSetup>();
  space->PrintSettings->LeftMargin = 0.5;
  space->UserShapes = std::make_unique<TChartShapePropsList>();
  auto shape = std::make_unique<TChartShapeProps>();
  shape->FromX = 0.25;
  shape->IsAbsSize = true;
  space->UserShapes->Add(std::move(shape));
  // The single kept extension; the clone test expects a count of exactly 1.
  space->AddFutureStorage(Kept(u"<c:extLst><c:ext uri=\"x\"/></c:extLst>"));

  auto& chart = space->Chart = std::make_unique<TXlsxChartChartRecord>();
  chart->Title = b.Title(u"=Data!$A$1");
  chart->Title->Layout = std::make_unique<TXlsxChartLayout>();
  chart->Title->Layout->ManualLayout = std::make_unique<TXlsxChartManualLayout>();
  chart->Title->Layout->ManualLayout->X = 0.1;
  chart->Title->SpPr = Props(2);
  chart->AutoTitleDeleted = false;
  chart->PivotFmts = std::make_unique<TXlsxChartPivotFmts>();
  auto pivotFmt = std::make_unique<TXlsxChartPivotFmt>();
  pivotFmt->Marker = Marker();
  pivotFmt->DLbl = b.Label(1, u"=Data!$F$1");
  chart->PivotFmts->Items.Add(std::move(pivotFmt));
  chart->View3D = std::make_unique<TXlsxChartView3D>();
  chart->Floor = std::make_unique<TXlsxChartSurface>();
  chart->Floor->PictureOptions = std::make_unique<TXlsxChartPictureOptions>();
  chart->Floor->PictureOptions->PictureFormat = TXlsxChartPictureFormat::StackScale;
  chart->SideWall = std::make_unique<TXlsxChartSurface>();
  chart->BackWall = std::make_unique<TXlsxChartSurface>();
  chart->BackWall->Thickness = 3;
  chart->Legend = std::make_unique<TXlsxChartLegend>();
  chart->DispBlanksAs = TXlsxChartDispBlanksAs::Span;
  chart->ShowDLblsOverMax = true;

  chart->PlotArea = std::make_unique<TXlsxChartPlotArea>();
  auto group = std::make_unique<TTestChartGroup>();
  // The values formula that SeriesValues reaches. Inserting a row moves it from B2:B5 to B3:B6.
  group->Values.push_back(b.Values(u"=Data!$B$2:$B$5"));
  group->Categories = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::StrRef);
  auto categories = std::make_unique<TXlsxChartStrRef>();
  categories->Formula = b.Formula(u"=Data!$A$2:$A$5");
  categories->StrCache = std::make_unique<TXlsxChartStrData>();
  group->Categories->Ref = std::move(categories);
  group->DLbls = std::make_unique<TXlsxChartDLbls>();
  // A label with an empty formula, a null slot and a label on Data!C3. The clone must keep all
  // three slots, the null one included.
  group->DLbls->Labels.Add(b.Label(0, u""));
  group->DLbls->Labels.Add(nullptr);
  group->DLbls->Labels.Add(b.Label(2, u"=Data!$C$3"));
  group->DLbls->Group.LeaderLines = Props(3);
  group->DLbls->Group.ShowLeaderLines = false;
  chart->PlotArea->ChartGroups.Add(std::move(group));
  auto axis = std::make_unique<TTestChartAxis>();
  axis->Title = b.Title(u"=Data!$D$1");
  chart->PlotArea->Axes.Add(std::move(axis));
  return space;
}

TXlsxChartFormulaRecord& SeriesValues(TXlsxChartSpace& space) {
  // The static_cast holds only for trees built by FullChartSpace, whose first chart group is a
  // TTestChartGroup.
  return *static_cast<TTestChartGroup*>(space.Chart->PlotArea->ChartGroups.GetItem(0))->Values[0]->Ref->Formula;
}

TEST(XlsxChartSpace, ACloneOwnsEveryChildAndOutlivesItsSource) {
  TChartTreeBuilder b;
  auto source = FullChartSpace(b);
  TObjectProperties destination;
  destination.ShapeOptions = std::make_unique<TEscherGroupShapeOptions>(nullptr);
  TSheetInfo info = b.Info(0);
  // Cloned with sheet info and a destination whose ShapeOptions is set. The source is left intact
  // for the pointer comparisons below.
  auto copy = source->Clone(&info, &destination);
  EXPECT_EQ(copy->Kind, kXlsxChartSpaceExtensionKind);
  // Kind is set, but the owner chart and the raw Xml do not carry over.
  EXPECT_EQ(copy->OwnerChart, nullptr);
  EXPECT_TRUE(copy->Xml.empty());
  EXPECT_EQ(copy->Style, 2);
  EXPECT_EQ(copy->Lang, u"en-US");
  EXPECT_TRUE(copy->Date1904 && copy->RoundedCorners);
  EXPECT_EQ(copy->ClrMapOvr->Accent6, 9);
  // Unequal pointers show that the copy holds its own extension list rather than the source's.
  EXPECT_NE(copy->ClrMapOvr->ExtLst.get(), source->ClrMapOvr->ExtLst.get());
  EXPECT_EQ(copy->PivotSource->FmtId, 3);
  EXPECT_TRUE(copy->Protection->Selection);
  EXPECT_NE(copy->SpPr.get(), source->SpPr.get());
  EXPECT_EQ(copy->SpPr->ShapeId, 1);
  EXPECT_EQ(copy->PrintSettings->LeftMargin, 0.5);
  ASSERT_EQ(copy->UserShapes->Count(), 1);
  EXPECT_EQ(copy->UserShapes->GetItem(0)->FromX, 0.25);
  EXPECT_TRUE(copy->UserShapes->GetItem(0)->IsAbsSize);
  EXPECT_EQ(copy->ExtLst->GetCount(), 1);
  const TXlsxChartChartRecord& chart = *copy->Chart;
  EXPECT_EQ(chart.Title->Layout->ManualLayout->X.GetValue(), 0.1);
  EXPECT_EQ(chart.AutoTitleDeleted, Nullable<bool>(false));
  EXPECT_EQ(chart.PivotFmts->Items.GetItem(0)->Marker->Size, 7);
  EXPECT_EQ(chart.Floor->PictureOptions->PictureFormat, TXlsxChartPictureFormat::StackScale);
  EXPECT_EQ(chart.BackWall->Thickness, 3);
  EXPECT_NE(chart.SideWall, nullptr);
  EXPECT_NE(chart.View3D, nullptr);
  EXPECT_NE(chart.Legend, nullptr);
  EXPECT_EQ(chart.DispBlanksAs, TXlsxChartDispBlanksAs::Span);
  EXPECT_EQ(chart.ShowDLblsOverMax, Nullable<bool>(true));
  EXPECT_EQ(chart.PlotArea->Axes.Count(), 1);
  const auto* labels = static_cast<TTestChartGroup*>(chart.PlotArea->ChartGroups.GetItem(0))->DLbls.get();
  ASSERT_EQ(labels->Labels.Count(), 3);
  EXPECT_EQ(labels->Labels.GetItem(1), nullptr);
  EXPECT_EQ(labels->Labels.GetItem(2)->Idx, 2);

  // The source goes; the copy is changed and adjusted on its own.
  source.reset();
  copy->Chart->Title->SpPr->ShapeId = 99;
  copy->ClrMapOvr->ExtLst->Add(Kept(u"<c:extLst/>"));
  // Inserting one row at row 0 with Info(1) moves the Data references: B2:B5 becomes B3:B6 and A1
  // becomes A2. This runs after the source is freed and after the copy has been edited.
  copy->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, kLastCol), 1, 0, b.Info(1));
  EXPECT_EQ(b.Text(SeriesValues(*copy)), "=Data!$B$3:$B$6");
  EXPECT_EQ(b.Text(*copy->Chart->Title->Tx->StrRef->Formula), "=Data!$A$2");
  // Formulas naming sheet Data count as external references here.
  EXPECT_TRUE(copy->HasExternRefs());
}

TEST(XlsxChartSpace, TheInterfaceCopyIsDeepSoBothMayBeFreedInEitherOrder) {
  // Each release order runs on a fresh builder. The survivor's tree is walked by
  // ArrangeRenameTable after the other tree is gone.
  for (bool sourceFirst : {true, false}) {
    TChartTreeBuilder b;
    std::unique_ptr<TXlsxObjectExtension> source = FullChartSpace(b);
    std::unique_ptr<TXlsxObjectExtension> copy = source->CloneIntf();
    auto* space = dynamic_cast<TXlsxChartSpace*>(copy.get());
    ASSERT_NE(space, nullptr);
    auto* original = static_cast<TXlsxChartSpace*>(source.get());
    EXPECT_EQ(space->Kind, 1);
    EXPECT_NE(space->Chart.get(), original->Chart.get());
    EXPECT_NE(space->UserShapes.get(), original->UserShapes.get());
    EXPECT_NE(space->PrintSettings.get(), original->PrintSettings.get());
    EXPECT_NE(&SeriesValues(*space), &SeriesValues(*original));
    EXPECT_EQ(space->Style, 2);
    if (sourceFirst) {
      source.reset();
      space->ArrangeRenameTable(u"a", u"b");
      copy.reset();
    } else {
      copy.reset();
      original->ArrangeRenameTable(u"a", u"b");
      source.reset();
    }
  }
  // A chart space without a chart part copies to one without.
  TXlsxChartSpace bare;
  auto bareCopy = bare.Clone(nullptr, nullptr);
  EXPECT_EQ(bareCopy->Chart, nullptr);
  EXPECT_EQ(bareCopy->UserShapes, nullptr);
  EXPECT_FALSE(bareCopy->HasExternRefs());
  // With no chart and empty sheet info, the insert must simply do nothing.
  bareCopy->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, 0), 1, 0, EmptySheetInfo());
}

TEST(XlsxChartSpace, AChartAndUriHoldsTheChartSpace) {
  auto space = std::make_shared<TXlsxChartSpace>();
  // The entry holds a raw pointer, and the shared_ptr keeps the object alive. The image extension
  // then shares that same object.
  const TXlsxChartAndUri entry{u"/xl/charts/chart1.xml", space.get(), nullptr, 1};
  EXPECT_EQ(entry.ChartSpace->Kind, 1);
  auto image = TImageProperties::CreateIntf();
  image->Extension = space;
  EXPECT_EQ(dynamic_cast<TXlsxChartSpace*>(image->Extension.get()), entry.ChartSpace);
}

TEST(XlsxChartSpace, WriteUnitsRecordWritesItsHeaderAndValue) {
  TMemoryDataStream out;
  WriteUnitsRecord(out, 0x1234);
  // The value 0x1234 closes the record low byte first, as 0x34 then 0x12.
  EXPECT_EQ(out.Bytes, (plat::TBytes{0x01, 0x10, 0x02, 0x00, 0x34, 0x12}));
}

TEST(XlsxChartTexts, AManualLayoutKeepsWhatWasNeverRead) {
  TXlsxChartManualLayout layout;
  layout.X = 0.25;
  layout.Y = 0.5;
  layout.LayoutTarget = TXlsxChartLayoutTarget::Inner;
  auto copy = layout.Clone();
  EXPECT_EQ(copy->X.GetValue(), 0.25);
  EXPECT_EQ(copy->Y.GetValue(), 0.5);
  EXPECT_EQ(copy->LayoutTarget.GetValue(), TXlsxChartLayoutTarget::Inner);
  // Unset fields stay unset in both the original and the copy. Reading XMode must throw instead of
  // returning a default.
  for (const TXlsxChartManualLayout* l : {&layout, copy.get()}) {
    EXPECT_FALSE(l->W.GetHasValue());
    EXPECT_FALSE(l->H.GetHasValue());
    EXPECT_FALSE(l->YMode.GetHasValue());
    try {
      l->XMode.GetValue();
      ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
      EXPECT_EQ(plat::ToUtf8(e.Message()), "Invalid operation, Nullable type has no value");
    }
  }
  // A series name copies its reference and its literal.
  TChartTreeBuilder b;
  TXlsxChartSerTx name;
  name.V = u"North";
  name.StrRef = std::make_unique<TXlsxChartStrRef>();
  name.StrRef->Formula = b.Formula(u"=Data!$B$1");
  auto nameCopy = name.Clone(false, nullptr);
  // Both the literal V and the referenced formula are copied.
  EXPECT_EQ(nameCopy->V, u"North");
  EXPECT_EQ(b.Text(*nameCopy->StrRef->Formula), "=Data!$B$1");
}

TEST(XlsxChartLabels, EmptyLabelEntriesArePassedOver) {
  TChartTreeBuilder b;
  TXlsxChartDLbls labels;
  labels.Labels.Add(b.Label(0, u"=$A$1"));
  labels.Labels.Add(nullptr);
  labels.Labels.Add(b.Label(2, u""));
  // The label at 0 names no sheet, the label at 2 has no formula and the null slot is skipped, so
  // nothing counts as external yet.
  EXPECT_FALSE(labels.HasExternRefs());
  labels.Labels.Add(b.Label(3, u"=Data!$C$3"));
  EXPECT_TRUE(labels.HasExternRefs());
  // With Info(1), Data!C3 moves to C4. With Info(0) next, the unqualified $A$1 moves to $A$2.
  labels.ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, kLastCol), 1, 0, b.Info(1));
  EXPECT_EQ(b.Text(*labels.Labels.GetItem(3)->Group.Tx->StrRef->Formula), "=Data!$C$4");
  labels.ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, kLastCol), 1, 0, b.Info(0));
  EXPECT_EQ(b.Text(*labels.Labels.GetItem(0)->Group.Tx->StrRef->Formula), "=$A$2");

  labels.Group.ShowLeaderLines = false;
  labels.Group.LeaderLines = Props(5);
  labels.Group.Shared.ShowVal = true;
  labels.Group.Shared.Separator = u"; ";
  labels.Group.Shared.NumFmt = {u"0%", true};
  labels.Delete = true;
  auto copy = labels.Clone(false, nullptr);
  ASSERT_EQ(copy->Labels.Count(), 4);
  EXPECT_EQ(copy->Labels.GetItem(1), nullptr);
  EXPECT_EQ(copy->Labels.GetItem(2)->Idx, 2);
  // The label with an empty formula copies with no Tx at all.
  EXPECT_EQ(copy->Labels.GetItem(2)->Group.Tx, nullptr);
  EXPECT_TRUE(copy->Delete);
  EXPECT_EQ(copy->Group.ShowLeaderLines, Nullable<bool>(false));
  EXPECT_EQ(copy->Group.Shared.ShowVal, Nullable<bool>(true));
  // Unset Nullable fields stay unset in the copy.
  EXPECT_FALSE(copy->Group.Shared.ShowPercent.GetHasValue());
  EXPECT_EQ(copy->Group.Shared.Separator, u"; ");
  EXPECT_EQ(copy->Group.Shared.NumFmt, (TXlsxChartNumFmt{u"0%", true}));
  // The copy's leader lines are its own.
  ASSERT_NE(copy->Group.LeaderLines, nullptr);
  EXPECT_NE(copy->Group.LeaderLines.get(), labels.Group.LeaderLines.get());
  copy->Group.LeaderLines->ShapeId = 42;
  EXPECT_EQ(labels.Group.LeaderLines->ShapeId, 5);
  // And so are its formulas.
  copy->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, kLastCol), 1, 0, b.Info(1));
  // The copy's C4 moves to C5 while the original stays at C4, so the two share no formula.
  EXPECT_EQ(b.Text(*copy->Labels.GetItem(3)->Group.Tx->StrRef->Formula), "=Data!$C$5");
  EXPECT_EQ(b.Text(*labels.Labels.GetItem(3)->Group.Tx->StrRef->Formula), "=Data!$C$4");
}

TEST(XlsxChartPoints, MarkersPointsAndPictureOptionsCopyByValue) {
  TXlsxChartMarker automatic;
  automatic.SpPr = Props(4);
  auto m = automatic.Clone();
  // A default marker copies as automatic with symbol 0 and size 0, and its SpPr is a separate
  // object.
  EXPECT_TRUE(m->AutoSymbol);
  EXPECT_EQ(m->Symbol, 0);
  EXPECT_EQ(m->Size, 0);
  EXPECT_NE(m->SpPr.get(), automatic.SpPr.get());

  TXlsxChartDPtList points;
  // An empty list clones to an empty list.
  EXPECT_TRUE(points.Clone()->Items.empty());
  auto exploded = std::make_unique<TXlsxChartDPt>();
  exploded->Idx = 4;
  exploded->Explosion = int64_t(25);
  exploded->Marker = Marker();
  exploded->PictureOptions = std::make_unique<TXlsxChartPictureOptions>();
  exploded->PictureOptions->ApplyToEnd = true;
  exploded->PictureOptions->PictureStackUnit = 2.5;
  exploded->InvertIfNegative = true;
  exploded->Bubble3D = true;
  points.Items.push_back(std::move(exploded));
  points.Items.push_back(std::make_unique<TXlsxChartDPt>());
  auto copy = points.Clone();
  ASSERT_EQ(copy->Items.size(), 2u);
  const TXlsxChartDPt& p = *copy->Items[0];
  EXPECT_EQ(p.Idx, 4);
  EXPECT_EQ(p.Explosion.GetValue(), 25);
  EXPECT_TRUE(p.InvertIfNegative && p.Bubble3D);
  EXPECT_EQ(p.Marker->Symbol, 8);
  EXPECT_FALSE(p.Marker->AutoSymbol);
  EXPECT_EQ(p.Marker->ExtLst->GetCount(), 1);
  EXPECT_TRUE(p.PictureOptions->ApplyToEnd);
  EXPECT_EQ(p.PictureOptions->PictureStackUnit, 2.5);
  // A default point copies with Explosion unset and no marker.
  EXPECT_FALSE(copy->Items[1]->Explosion.GetHasValue());
  EXPECT_EQ(copy->Items[1]->Marker, nullptr);
}

}  // namespace xlsx_chart_space_test
}  // namespace
