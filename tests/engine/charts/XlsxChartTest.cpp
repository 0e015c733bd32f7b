// The chart objects of charts read from .xlsx packages: chart groups, axes,
// titles and labels of charts openpyxl wrote with known options; the same
// charts read from the .xlsx and from LibreOffice's .xls; the legend
// removed and saved (checked with openpyxl, also after LibreOffice's
// conversion); the shapes drawn on a chart; the errors.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartObjectTestBook.h"
#include "engine/charts/ExcelChart.h"
#include "engine/charts/XlsxChart.h"
#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/core/CellValue.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "platform/rtl/UString.h"

namespace dzv::biff8test::xlsx_chart_object_test {
namespace {

using dzv::testing::MessageOf;
using dzv::testing::WriteFile;

// The workbook of make_xlsx_chart_options.py, made once for the suite.
const fs::path& OptionsBook() {
  // The folder is a function-local static, so it is made once and lives until the program ends;
  // every TChartBook opened from the path below can rely on it still being there.
  static TempFolder folder;
  // The lambda runs once, on the first call, so the Python script builds the workbook a single
  // time for the whole suite.
  static const fs::path made = [] {
    // The script is handed the folder's own path (File of an empty name) and writes
    // xlsx_chart_options.xlsx there, the name returned on the next line.
    RunOk(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "make_xlsx_chart_options.py")) + " " +
          Quote(folder.File("")));
    return folder.File("xlsx_chart_options.xlsx");
  }();
  return made;
}

// Opens the options workbook unless another file is given, and adds Space to reach the chart space
// stored under a chart object, so a test can change the parsed model directly and see what the
// chart object reads from it.
struct TChartBook : TChartObjectBook {
  explicit TChartBook(const fs::path& file = OptionsBook()) : TChartObjectBook(file) {}
  // The chart space of chart n (1-based) of a sheet.
  TXlsxChartSpace& Space(int32_t sheet, int32_t n) {
    // Sheet and chart numbers are 1-based here, as in the chart API, while Model().Sheet and
    // GetChart count from 0.
    TSheet& model = Book.Model().Sheet(sheet - 1);
    const TSheetDrawingObjects objects = TEscherDrawing::Of(model.Drawing.get()).Objects();
    TDzvChart* chart = objects.GetChart(n - 1, u"");
    // The cast on a reference throws std::bad_cast when the definition is not a TChartDef, so a
    // test aimed at a chart of another kind stops there.
    return *dynamic_cast<TChartDef&>(*chart->ChartDef).GetXlsxChartSpace();
  }
};

template <typename T>
std::shared_ptr<T> Group(IExcelChart& chart, size_t index = 0) {
  // EXPECT_LT only records a failure, so the ternary below still keeps an out-of-range index from
  // reading past the vector: it yields nullptr, which the callers' ASSERT_NE then stops on.
  const std::vector<TChartOptionsRef> groups = chart.GetChartOptions();
  EXPECT_LT(index, groups.size());
  // dynamic_pointer_cast also yields nullptr when the group is of another family, so a wrong kind
  // fails the same way as a missing group.
  return index < groups.size() ? std::dynamic_pointer_cast<T>(groups[index]) : nullptr;
}

std::u16string TextOf(const TDataLabelRef& label) {
  // A missing label or one without text gives "(none)", so a failed comparison prints a readable
  // value and never dereferences null; only the first text value counts.
  if (!label || label->GetTextValues().empty()) return u"(none)";
  return label->GetTextValues()[0].GetAsString();
}

TEST(XlsxChart, ChartGroupOptionsAreTheFileValuesInTheApiUnits) {
  TChartBook opened;
  TExcelChartRef column = opened.Chart(1, 1);
  EXPECT_TRUE(column->IsXlsxChart());
  auto bar = Group<IBarChartOptions>(*column);
  ASSERT_NE(nullptr, bar);
  EXPECT_DOUBLE_EQ(1.5, bar->GetGapWidth());
  EXPECT_DOUBLE_EQ(-1, bar->GetOverlap());
  EXPECT_EQ(TStackedMode::Clustered, bar->GetStackedMode());
  EXPECT_FALSE(bar->GetHorizontal());

  auto doughnut = Group<IPieChartOptions>(*opened.Chart(1, 2));
  ASSERT_NE(nullptr, doughnut);
  EXPECT_TRUE(doughnut->GetIsDoughnut());
  EXPECT_EQ(50, doughnut->GetDonutHoleSize());

  auto bubble = Group<IScatterChartOptions>(*opened.Chart(1, 3));
  ASSERT_NE(nullptr, bubble);
  EXPECT_TRUE(bubble->GetIsBubble());
  EXPECT_EQ(150, bubble->GetBubbleScale());
  EXPECT_EQ(TBubbleSizeType::Width, bubble->GetBubbleSizeType());

  auto pie = Group<IPieChartOptions>(*opened.Chart(1, 4));
  ASSERT_NE(nullptr, pie);
  EXPECT_FALSE(pie->GetIsDoughnut());
  // A plain pie still answers the doughnut query, with a hole size of 0.
  EXPECT_EQ(0, pie->GetDonutHoleSize());
}

TEST(XlsxChart, GroupsOnTheSameAxesShareTheirAxisGroup) {
  TChartBook opened;
  // A column and a line on axes 10/100, a second line on 10/200.
  TExcelChartRef mixed = opened.Chart(1, 9);
  // Three groups but only two axis pairs: the groups on the same axes get the same axis group,
  // numbered in the order the groups appear.
  const std::vector<TChartOptionsRef> groups = mixed->GetChartOptions();
  ASSERT_EQ(3u, groups.size());
  EXPECT_NE(nullptr, std::dynamic_pointer_cast<IBarChartOptions>(groups[0]));
  EXPECT_EQ(0, groups[0]->GetAxisGroup());
  EXPECT_EQ(0, groups[1]->GetAxisGroup());
  EXPECT_EQ(1, groups[2]->GetAxisGroup());
  // There is one axis entry per chart group here, three in all, each tagged with its group's axis
  // group, so the second line's entry carries group 1.
  const std::vector<TChartAxisRef> axes = mixed->GetChartAxis();
  ASSERT_EQ(3u, axes.size());
  EXPECT_EQ(0, axes[0]->GetAxisGroup());
  EXPECT_EQ(0, axes[1]->GetAxisGroup());
  EXPECT_EQ(1, axes[2]->GetAxisGroup());
  EXPECT_NE(nullptr, dynamic_cast<TValueAxis*>(axes[2]->GetValueAxis()));
  // Series are numbered from 1 over every group together: the column's two series, the first
  // line's one, so number 4 is the second line's series and its values come from D2:D4.
  EXPECT_EQ(4, mixed->GetSeriesCount());
  EXPECT_EQ(u"=Data!$D$2:$D$4", mixed->GetSeries(4, true, false, false)->GetValuesFormula());
}

TEST(XlsxChart, AxisFlagsFollowTheScalingAndTheDeletedAxesAreMarked) {
  TChartBook opened;
  const std::vector<TChartAxisRef> axes = opened.Chart(1, 1)->GetChartAxis();
  ASSERT_EQ(1u, axes.size());
  auto* values = dynamic_cast<TValueAxis*>(axes[0]->GetValueAxis());
  ASSERT_NE(nullptr, values);
  // The test checks only bits 5 and 6 and at least one of the low four bits; uint8_t is streamed
  // as int so a failure shows the number and not a character.
  const uint8_t bits = OptionBits(values->Options);
  EXPECT_TRUE(bits & (1 << 5)) << int(bits);
  EXPECT_TRUE(bits & (1 << 6)) << int(bits);
  EXPECT_TRUE(bits & 0x0F) << int(bits);
  EXPECT_FALSE(values->GetLineOptions()->AxisHidden);
  auto* categories = dynamic_cast<TCategoryAxis*>(axes[0]->GetCategoryAxis());
  ASSERT_NE(nullptr, categories);
  // The category axis is deleted in the file: it is reported as hidden with no major tick marks,
  // while the value axis stays visible.
  EXPECT_TRUE(categories->GetLineOptions()->AxisHidden);
  EXPECT_EQ(TTickType::None, categories->GetTickOptions()->MajorTickMark);

  // A date axis without baseTimeUnit and with majorUnit 0.
  const std::vector<TChartAxisRef> dated = opened.Chart(1, 5)->GetChartAxis();
  // Chart 5 has a single axis pair whose category axis is a date axis.
  ASSERT_EQ(1u, dated.size());
  auto* date = dynamic_cast<TCategoryAxis*>(dated[0]->GetCategoryAxis());
  ASSERT_NE(nullptr, date);
  const uint8_t dateBits = OptionBits(date->Options);
  // The mask keeps bits 2, 4 and 5 and requires all three set; bit 7 must stay clear for a major
  // unit of 0.
  EXPECT_EQ((1 << 2) | (1 << 4) | (1 << 5), dateBits & ((1 << 2) | (1 << 4) | (1 << 5))) << int(dateBits);
  EXPECT_EQ(0, dateBits & (1 << 7));
  EXPECT_EQ(u"d-mmm", date->NumberFormat);
}

TEST(XlsxChart, TitlesRotationsAndLabelPositions) {
  TChartBook opened;
  TExcelChartRef column = opened.Chart(1, 1);
  const TDataLabelRef title = column->GetTitle();
  EXPECT_EQ(TLinkOption::ChartTitle, title->GetLinkKind());
  EXPECT_EQ(u"Title from cell", TextOf(title));
  // The title keeps the link to its cell and also carries the cell's text, so both the formula and
  // the text are read.
  EXPECT_EQ(u"=Data!$A$6", title->GetLinkedFormula());

  // The left value axis' title has no rotation of its own: 90.
  const std::vector<TChartAxisRef> axes = column->GetChartAxis();
  const TDataLabelRef axisTitle = axes.at(0)->GetValueAxis()->Title;
  ASSERT_NE(nullptr, axisTitle);
  EXPECT_EQ(TLinkOption::ValueAxisTitle, axisTitle->GetLinkKind());
  EXPECT_EQ(u"Units", TextOf(axisTitle));
  // With no rotation of its own the value axis title reads 90, not the 0 a missing rotation gives
  // elsewhere.
  EXPECT_EQ(90, axisTitle->GetTextOptions()->Rotation);
  EXPECT_EQ(FsBold, axisTitle->GetTextOptions()->Font.Font.Style & FsBold);

  // Body rotations -90 and 30 degrees and vertical text.
  const int32_t expected[] = {90, 120, 255};
  // Charts 6, 7 and 8 carry -90, 30 and vertical text; the expected values follow the rules of
  // ReadRotation in the next test: -90 gives 90, 30 gives 90 + 30 = 120, vertical gives 255.
  for (int32_t i = 0; i < 3; ++i) {
    const TDataLabelRef turned = opened.Chart(1, 6 + i)->GetTitle();
    EXPECT_EQ(u"Turned", TextOf(turned));
    EXPECT_EQ(expected[i], turned->GetTextOptions()->Rotation) << "chart " << 6 + i;
    EXPECT_EQ(THDzvAlignment::Center, turned->GetTextOptions()->HAlign);
  }

  // bestFit: 9 on a pie, 0 on a bar.
  const std::vector<TDataLabelRef> pieLabels = opened.Chart(1, 4)->GetDataLabels();
  // The same bestFit position reads as BestFit on the pie but as Default on the bar, so the
  // position depends on the chart family.
  ASSERT_EQ(1u, pieLabels.size());
  EXPECT_EQ(TDataLabelPosition::BestFit, pieLabels[0]->GetLabelOptions()->Position);
  EXPECT_TRUE(pieLabels[0]->GetLabelOptions()->ShowPercent);
  const std::vector<TDataLabelRef> barLabels = column->GetDataLabels();
  ASSERT_EQ(1u, barLabels.size());
  EXPECT_EQ(TDataLabelPosition::Default, barLabels[0]->GetLabelOptions()->Position);
  EXPECT_TRUE(barLabels[0]->GetLabelOptions()->ShowValue);
  // The bar labels have an explicit colour but automatic text.
  EXPECT_FALSE(barLabels[0]->GetLabelOptions()->AutomaticColor);
  EXPECT_TRUE(barLabels[0]->GetLabelOptions()->AutomaticText);
}

TEST(XlsxChart, RotationsAsTheBodyGivesThem) {
  struct TCase {
    std::optional<double> Degrees;
    int32_t Vertical;
    int32_t Expected;
  };
  // Read off the cases: a positive angle d up to 90 gives 90 + d (45 → 135), a negative one its
  // size (-45 → 45), 270 counts as -90, angles past a quarter turn give 0 (180, -1000), halves
  // round to even (0.5 → 90.5 → 90, 1.5 → 91.5 → 92), and any non-zero Vertical gives 255.
  const TCase cases[] = {{std::nullopt, 0, 0}, {45, 0, 135}, {-45, 0, 45}, {90, 0, 180},  {-90, 0, 90},
                         {30, 0, 120},          {270, 0, 90}, {180, 0, 0},  {-1000, 0, 0}, {0.5, 0, 90},
                         {1.5, 0, 92},          {0, 1, 255},  {0, 3, 255}};
  for (const TCase& c : cases) {
    TBodyPr body = TBodyPr::Default();
    body.Rotation = c.Degrees;
    body.Vertical = c.Vertical;
    EXPECT_EQ(c.Expected, TXlsxChart::ReadRotation(body)) << c.Degrees.value_or(-1) << " " << c.Vertical;
  }
  // Text properties without a body rotation read 0, the same as a body with no rotation set.
  EXPECT_EQ(0, TXlsxChart::ReadRotation(TTxPr::Empty()));
}

TEST(XlsxChart, LabelsAreNumberedOverEveryGroupAndPointLabelsComeFromTheirSheet) {
  TChartBook opened;
  // Two series in the column, the labels on the line's series: number 2.
  const std::vector<TDataLabelRef> mixed = opened.Chart(1, 9)->GetDataLabels();
  // Label series indexes count from 0 over every group: the column's two series are 0 and 1, so
  // the line's series is 2.
  ASSERT_EQ(1u, mixed.size());
  EXPECT_EQ(2, mixed[0]->GetSeriesIndex());
  // A point index of -1 marks the labels of a whole series; a label of one point carries its
  // 0-based point number, as labels[1] below does.
  EXPECT_EQ(-1, mixed[0]->GetPointIndex());
  EXPECT_TRUE(mixed[0]->GetLabelOptions()->ShowValue);
  EXPECT_TRUE(mixed[0]->GetShowLeaderLines());

  TExcelChartRef sales = opened.Chart(2, 1);
  const std::vector<TDataLabelRef> labels = sales->GetDataLabels();
  ASSERT_EQ(2u, labels.size());
  EXPECT_EQ(-1, labels[0]->GetPointIndex());
  EXPECT_EQ(1, labels[1]->GetPointIndex());
  EXPECT_EQ(TLinkOption::SeriesOrPoint, labels[1]->GetLinkKind());
  ASSERT_NE(nullptr, labels[1]->GetLabelOptions());
  EXPECT_TRUE(labels[1]->GetLabelOptions()->ShowCategoryName);
  EXPECT_TRUE(labels[1]->GetLabelOptions()->AutomaticText);
  ASSERT_NE(nullptr, labels[1]->GetTextOptions());
  EXPECT_EQ(u"Sales by month", TextOf(sales->GetTitle()));

  // The sheet deleted: a bare title, the point's label bare, the whole
  // series' label as before.
  opened.Book.DeleteSheet(2, 1);
  // Deleting the second sheet removes the cells that the title, the point label and the series
  // title link to, so the same chart object now reads from broken links.
  const TDataLabelRef title = sales->GetTitle();
  EXPECT_EQ(TLinkOption::ChartTitle, title->GetLinkKind());
  // Once its link is gone the title keeps its kind but has neither text options nor text values.
  EXPECT_EQ(nullptr, title->GetTextOptions());
  EXPECT_TRUE(title->GetTextValues().empty());
  const std::vector<TDataLabelRef> gone = sales->GetDataLabels();
  ASSERT_EQ(2u, gone.size());
  EXPECT_NE(nullptr, gone[0]->GetTextOptions());
  EXPECT_EQ(TLinkOption::SeriesOrPoint, gone[1]->GetLinkKind());
  EXPECT_EQ(0, gone[1]->GetSeriesIndex());
  // The point label loses its options and text too, while the whole-series label gone[0] keeps its
  // text options.
  EXPECT_EQ(nullptr, gone[1]->GetTextOptions());
  EXPECT_EQ(nullptr, gone[1]->GetLabelOptions());
  EXPECT_TRUE(gone[1]->GetTextValues().empty());
  const TChartSeriesRef series = sales->GetSeries(1, true, true, true);
  // The series title now refers to a deleted sheet and reads as the #REF! error.
  EXPECT_EQ(ErrRef, series->GetTitleValue().GetAsError());
  // The chart has a single series, so number 2 lies past the last one and fails with core error 5.
  EXPECT_EQ(5, CoreErrorOf([&] { sales->GetSeries(2, true, true, true); }));
}

TEST(XlsxChart, StyleLegendAndTheChangesItRefuses) {
  TempFolder folder;
  {
    TChartBook opened;
    TExcelChartRef column = opened.Chart(1, 1);
    // The stored style 2 reads as 2; the steps below show how values are stored and read: 150 is
    // stored as 102, 0 as 2, 105 stays 105, and a stored 60 reads back as 2.
    EXPECT_EQ(2, column->GetChartStyle());
    column->SetChartStyle(150);
    EXPECT_EQ(102, opened.Space(1, 1).Style);
    EXPECT_EQ(102, column->GetChartStyle());
    column->SetChartStyle(0);
    EXPECT_EQ(2, opened.Space(1, 1).Style);
    column->SetChartStyle(105);
    EXPECT_EQ(105, column->GetChartStyle());
    opened.Space(1, 1).Style = 60;
    EXPECT_EQ(2, column->GetChartStyle());
    // Style 150 is set again, so the saved file carries 102.
    column->SetChartStyle(150);

    const TChartLegendRef legend = column->GetChartLegend();
    ASSERT_NE(nullptr, legend);
    EXPECT_EQ(TChartLegendPlacement::Right, legend->GetPlacement());
    EXPECT_FALSE(legend->GetOverlay());
    // After DeleteLegend the chart reports no legend at all, not a hidden one; the saved file is
    // checked for that below.
    column->DeleteLegend();
    EXPECT_EQ(nullptr, column->GetChartLegend());

    // The chart has one series (the check script below prints 1), so SetSeries accepts number 1
    // and rejects number 2 with error 5.
    EXPECT_EQ(5, CoreErrorOf([&] { column->SetSeries(2, *TChartSeries::CreateIntf()); }));
    EXPECT_NO_THROW(column->SetSeries(1, *TChartSeries::CreateIntf()));
    EXPECT_EQ(u"AddSeries not yet implemented for xlsx files.",
              MessageOf([&] { column->AddSeries(*TChartSeries::CreateIntf()); }));
    EXPECT_EQ(u"DeleteSeries not yet implemented for xlsx files.", MessageOf([&] { column->DeleteSeries(1); }));
    EXPECT_EQ(u"SetTitle not yet implemented for xlsx files.", MessageOf([&] { column->SetTitle(nullptr); }));
    // The plotting switches change this object only.
    column->SetPlotEmptyCells(TPlotEmptyCells::Zero);
    // The new value stays in this chart object: a second object made for the same chart still
    // reads the file's Gap.
    EXPECT_EQ(TPlotEmptyCells::Gap, opened.Chart(1, 1)->GetPlotEmptyCells());
    // The inner block ends TChartBook's life before the Python and LibreOffice checks read the
    // saved file.
    opened.Save(folder.File("nolegend.xlsx"), TFileFormats::Xlsx);
  }
  // The script prints the first chart's series count on sheet Data and whether openpyxl found no
  // legend: "1 True" is expected.
  const std::string check =
      "import sys, openpyxl\n"
      "c = openpyxl.load_workbook(sys.argv[1])['Data']._charts[0]\n"
      "print(len(c.series), c.legend is None)\n";
  const fs::path script = folder.File("check.py");
  WriteFile(script, check);
  EXPECT_EQ("1 True\n", RunOk(DVX_TEST_PYTHON " " + Quote(script) + " " + Quote(folder.File("nolegend.xlsx"))));
  const fs::path out = folder.File("lo");
  // LibreOffice runs with a profile in the test folder, and 2>&1 folds its error output into what
  // RunOk gets.
  RunOk("soffice -env:UserInstallation=file://" + folder.File("profile").string() +
        " --headless --convert-to xlsx --outdir " + Quote(out) + " " + Quote(folder.File("nolegend.xlsx")) + " 2>&1");
  // The legend stays absent after LibreOffice has read and rewritten the file.
  EXPECT_EQ("1 True\n", RunOk(DVX_TEST_PYTHON " " + Quote(script) + " " + Quote(out / "nolegend.xlsx")));
}

TEST(XlsxChart, AxisIdsMissingOrNamingNoAxisMakeTheFileInvalid) {
  TChartBook opened;
  TExcelChartRef column = opened.Chart(1, 1);
  // The first chart group of the parsed plot area; changing its axis ids changes what the chart
  // object reads next, as nothing else holds the axes.
  auto& group = dynamic_cast<TXlsxChartDefinitionWithAxis&>(*opened.Space(1, 1).Chart->PlotArea->ChartGroups.GetItem(0));
  // 999 names no axis of the plot area, so reading the axes fails with error 181.
  group.AxIds = {10, 999};
  EXPECT_EQ(181, CoreErrorOf([&] { column->GetChartAxis(); }));
  // A single id is refused with the same code by the axis list, the group list and GetAxisGroup
  // alike.
  group.AxIds = {10};
  EXPECT_EQ(181, CoreErrorOf([&] { column->GetChartAxis(); }));
  EXPECT_EQ(181, CoreErrorOf([&] { column->GetChartOptions(); }));
  EXPECT_EQ(181, CoreErrorOf([&] {
              auto* chart = dynamic_cast<TXlsxChart*>(column.get());
              const std::vector<int64_t> one{10};
              chart->GetAxisGroup(&one);
            }));
}

TEST(XlsxChart, ShapesDrawnOnTheChartAreItsObjects) {
  TChartBook opened;
  TExcelChartRef mixed = opened.Chart(1, 9);
  // Chart 9 carries two top-level shapes, a text box and a group; chart 1 carries none.
  ASSERT_EQ(2, mixed->GetObjectCount());
  EXPECT_EQ(0, opened.Chart(1, 1)->GetObjectCount());
  // Objects are numbered from 1: numbers 1 and 2 exist, 0 and 3 fail with error 5 below.
  const std::shared_ptr<TShapeProperties> first = mixed->GetObjectProperties(1, false);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(u"First box", first->ShapeName);
  const std::shared_ptr<TShapeProperties> pair = mixed->GetObjectProperties(2, false);
  ASSERT_NE(nullptr, pair);
  EXPECT_EQ(u"Pair", pair->ShapeName);
  EXPECT_EQ(2, pair->GetChildCount());
  // The relative coordinates (0.25, 0.5) to (0.75, 0.625) in 4000ths.
  EXPECT_TRUE(pair->ClientAnchor.ChartCoordinates);
  // Each fraction times 4000: 0.25 → 1000, 0.5 → 2000, 0.75 → 3000, 0.625 → 2500.
  EXPECT_EQ(1000, pair->ClientAnchor.Col1);
  EXPECT_EQ(2000, pair->ClientAnchor.Row1);
  EXPECT_EQ(3000, pair->ClientAnchor.Col2);
  EXPECT_EQ(2500, pair->ClientAnchor.Row2);
  EXPECT_EQ(5, CoreErrorOf([&] { mixed->GetObjectProperties(3, false); }));
  EXPECT_EQ(5, CoreErrorOf([&] { mixed->GetObjectProperties(0, false); }));

  // A rich text reaches the shape.
  mixed->SetObjectRichText(1, u"", TRichString(u"Rich"));
  // The rich string reaches the shape's text; the plain text set next replaces it.
  EXPECT_EQ(u"Rich", mixed->GetObjectProperties(1, false)->Text.GetText());
  mixed->SetObjectText(1, u"", u"Plain");
  EXPECT_EQ(u"Plain", mixed->GetObjectProperties(1, false)->Text.GetText());

  // Deleting the first shape takes its anchor along: the group is object 1.
  mixed->DeleteObject(1);
  // With the first shape gone the group moves to number 1 and keeps its own anchor, 1000 in Col1.
  ASSERT_EQ(1, mixed->GetObjectCount());
  EXPECT_EQ(u"Pair", mixed->GetObjectProperties(1, false)->ShapeName);
  EXPECT_EQ(1000, mixed->GetObjectProperties(1, false)->ClientAnchor.Col1);
}

TEST(XlsxChart, AnAutoShapeBecomesAShapeOfTheChartDrawingPart) {
  TempFolder folder;
  {
    TChartBook opened;
    TExcelChartRef mixed = opened.Chart(1, 9);
    TShapePropertiesRef oval = TShapeProperties::CreateIntf();
    oval->ShapeType = 3;
    oval->ShapeName = u"Oval on chart";
    // The anchor is given in chart coordinates; the stored shape reads back as Col1 200 and Col2
    // 800.
    oval->ClientAnchor = TClientAnchor::Create(true, 0, 401, 0, 201, 0, 1201, 0, 801, 0);
    oval->ShapeGeomXml = u"<shapeGeom><prstGeom prst=\"ellipse\"/></shapeGeom>";
    mixed->AddAutoShape(*oval);
    // The new shape is added after the two shapes read from the file, so it becomes object 3.
    ASSERT_EQ(3, mixed->GetObjectCount());
    const std::shared_ptr<TShapeProperties> read = mixed->GetObjectProperties(3, false);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(u"Oval on chart", read->ShapeName);
    EXPECT_EQ(200, read->ClientAnchor.Col1);
    EXPECT_EQ(800, read->ClientAnchor.Col2);
    opened.Save(folder.File("shapes.xlsx"), TFileFormats::Xlsx);
  }
  // The chart drawing part holds the three anchors, the new one last.
  const std::string check =
      "import sys, zipfile, re\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for n in sorted(z.namelist()):\n"
      "    x = z.read(n).decode('utf-8', 'replace')\n"
      "    if 'userShapes' in x and n.startswith('xl/drawings/'):\n"
      "        print(len(re.findall('</[a-z]*:?relSizeAnchor>', x)), re.findall(r'name=\"([^\"]*)\"', x))\n";
  // The script looks at each part under xl/drawings/ that mentions userShapes, counts the closing
  // relSizeAnchor tags with any prefix and lists every name attribute.
  const fs::path script = folder.File("check.py");
  WriteFile(script, check);
  // Three anchors, and five names because the group's two children have their own names; the new
  // oval comes last.
  EXPECT_EQ("3 ['First box', 'Pair', 'Inner one', 'Inner two', 'Oval on chart']\n",
            RunOk(DVX_TEST_PYTHON " " + Quote(script) + " " + Quote(folder.File("shapes.xlsx"))));
}

// The kinds, stacking, series and their values, axis count and legend
// placement of a chart, as both chart objects read them.
std::string Describe(IExcelChart& chart) {
  // One line of text per chart, so the .xlsx and .xls readings can be compared as a single string
  // and a failure shows the whole difference.
  std::ostringstream out;
  for (const TChartOptionsRef& group : chart.GetChartOptions()) {
    // A family not tested below stays "unknown", and pie and scatter families keep "-" since they
    // have no stacking mode.
    std::string kind = "unknown", stacking = "-";
    if (auto bar = std::dynamic_pointer_cast<IBarChartOptions>(group)) {
      kind = bar->GetHorizontal() ? "bar" : "column";
      stacking = std::to_string(static_cast<int32_t>(bar->GetStackedMode()));
    } else if (auto line = std::dynamic_pointer_cast<ILineChartOptions>(group)) {
      kind = "line";
      stacking = std::to_string(static_cast<int32_t>(line->GetStackedMode()));
    } else if (auto pie = std::dynamic_pointer_cast<IPieChartOptions>(group)) {
      kind = pie->GetIsDoughnut() ? "doughnut" : "pie";
    } else if (auto scatter = std::dynamic_pointer_cast<IScatterChartOptions>(group)) {
      kind = scatter->GetIsBubble() ? "bubble" : "scatter";
    }
    out << kind << " stacking " << stacking << ' ';
  }
  // Series are numbered from 1 to GetSeriesCount, the same numbering GetSeries uses.
  out << "series " << chart.GetSeriesCount();
  for (int32_t s = 1; s <= chart.GetSeriesCount(); ++s) {
    out << " [";
    const TChartSeriesRef series = chart.GetSeries(s, true, true, false);
    for (const TCellValue& value : series->GetValues())
      out << ' '
          << (value.IsNumber() ? std::to_string(value.GetAsNumber())
                               : value.IsString() ? plat::ToUtf8(value.GetAsString()) : std::string("empty"));
    out << " ]";
  }
  out << " axes " << chart.GetChartAxis().size();
  const TChartLegendRef legend = chart.GetChartLegend();
  // A chart without a legend writes -1 in place of the placement number.
  out << " legend " << (legend ? static_cast<int32_t>(legend->GetPlacement()) : -1);
  return out.str();
}

// What LibreOffice's .xls holds otherwise than the .xlsx openpyxl wrote: a
// pie or doughnut chart has no axes in the .xlsx; the .xls keeps an
// AXISPARENT without axes for it, which the BIFF8 reading hands out as one
// axis group of two missing axes. Kinds, stacking, series, values and the
// legend agree.
std::string AsTheXlsReadsIt(std::string text) {
  // The key text ends in "series", which follows only the last group, so a pie or doughnut is
  // matched only when it is the chart's last group.
  for (const char* kind : {"pie stacking - series", "doughnut stacking - series"}) {
    const size_t at = text.find(kind);
    if (at == std::string::npos) continue;
    const size_t axes = text.find(" axes 0", at);
    // 7 is the length of " axes 0", so only the count changes: "pie stacking - series 1 [ ... ]
    // axes 0 legend …" becomes "... axes 1 legend …".
    if (axes != std::string::npos) text.replace(axes, 7, " axes 1");
  }
  return text;
}

TEST(XlsxChart, TheSourceOfTheXlsChartsReadsAsLibreOfficesXls) {
  TChartBook xlsx(DataPath("charts", "chart_api.xlsx"));
  TChartBook xls(DataPath("charts", "chart_api.xls"));
  // Charts 1 to 7 of the first sheet and the one chart of the second sheet are compared, each
  // .xlsx description adjusted for the pie and doughnut axes.
  for (int32_t n = 1; n <= 7; ++n) {
    const std::string fromXlsx = Describe(*xlsx.Chart(1, n));
    EXPECT_EQ(AsTheXlsReadsIt(fromXlsx), Describe(*xls.Chart(1, n))) << "chart " << n;
  }
  EXPECT_EQ(AsTheXlsReadsIt(Describe(*xlsx.Chart(2, 1))), Describe(*xls.Chart(2, 1)));
}

}  // namespace
}  // namespace dzv::biff8test::xlsx_chart_object_test
