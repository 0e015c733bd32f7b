// The chart objects of .xls charts as the workbook hands them out: chart
// groups and series against what openpyxl reads of the workbook that
// LibreOffice converted, series added and deleted and the legend removed
// (checked with the record walker, LibreOffice and openpyxl), default fonts,
// texts read from the chart's own sheet, floor and walls, and the errors.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartObjectTestBook.h"
#include "engine/charts/ChartRecordTestSupport.h"
#include "engine/charts/ChartRecords.h"
#include "engine/charts/ExcelChart.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawing/ThemeFont.h"
#include "platform/rtl/UString.h"

namespace dzv::biff8test::xls_chart_test {
namespace {

using dzv::testing::MessageOf;
using dzv::testing::WriteFile;

// Opens the given .xls, chart_api.xls by default, through TChartObjectBook. Definition reaches a
// parsed chart record tree directly, and Save fixes the output format to BIFF8.
struct TChartBook : TChartObjectBook {
  explicit TChartBook(const fs::path& file = DataPath("charts", "chart_api.xls")) : TChartObjectBook(file) {}
  // The chart definition of chart n (0-based, over the whole workbook).
  TChartDef& Definition(int32_t n) { return *ChartDefsOf(Book.Model())[static_cast<size_t>(n)]; }
  void Save(const fs::path& file) { TChartObjectBook::Save(file, TFileFormats::Xls); }
};

// Normalises a formula so it can be compared with the script's output. It drops one leading '='
// and every single quote. For example, "='Sheet1'!$B$2:$B$4" becomes "Sheet1!$B$2:$B$4", and an
// empty formula prints as "-".
std::string Formula(const plat::UString& text) {
  std::string out = plat::ToUtf8(text);
  if (out.starts_with("=")) out.erase(0, 1);
  std::erase(out, '\'');
  return out.empty() ? "-" : out;
}

std::string Shown(const TCellValue& value) {
  if (value.IsString()) return plat::ToUtf8(value.GetAsString());
  char text[32];
  std::snprintf(text, sizeof text, "%g", value.GetAsNumber());
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// What chart_api_source.py prints of a chart, from the chart object.
std::string Describe(IExcelChart& chart) {
  std::ostringstream out;
  // Only the first chart group is described; at(0) throws std::out_of_range if the chart has no
  // groups.
  const std::vector<TChartOptionsRef> groups = chart.GetChartOptions();
  const TChartOptionsRef& group = groups.at(0);
  // Fields that the group's kind does not have stay "-", and a kind matching none of the casts
  // stays "?". This keeps every line the same shape for the text comparison.
  std::string kind = "?", stacking = "-", horizontal = "-", gap = "-", overlap = "-", hole = "-", angle = "-";
  if (auto bar = std::dynamic_pointer_cast<IBarChartOptions>(group)) {
    kind = "bar";
    stacking = std::to_string(static_cast<int32_t>(bar->GetStackedMode()));
    horizontal = bar->GetHorizontal() ? "1" : "0";
    // The API gives gap and overlap as fractions of 100%, and the script prints percentages, hence
    // the factor of 100.
    gap = Number(bar->GetGapWidth() * 100);
    overlap = Number(bar->GetOverlap() * 100);
  } else if (auto line = std::dynamic_pointer_cast<ILineChartOptions>(group)) {
    kind = "line";
    stacking = std::to_string(static_cast<int32_t>(line->GetStackedMode()));
  } else if (auto pie = std::dynamic_pointer_cast<IPieChartOptions>(group)) {
    kind = pie->GetIsDoughnut() ? "doughnut" : "pie";
    hole = std::to_string(pie->GetDonutHoleSize());
    angle = std::to_string(pie->GetFirstSliceAngle());
  } else if (auto scatter = std::dynamic_pointer_cast<IScatterChartOptions>(group)) {
    kind = scatter->GetIsBubble() ? "bubble" : "scatter";
  }
  out << "chart " << kind << " stacking " << stacking << " horizontal " << horizontal << " gap " << gap
      << " overlap " << overlap << " hole " << hole << " angle " << angle << '\n';
  // Series are numbered from 1 up to GetSeriesCount. Each line lists the values formula, then the
  // categories formula, then the cached values.
  for (int32_t s = 1; s <= chart.GetSeriesCount(); ++s) {
    const TChartSeriesRef series = chart.GetSeries(s, true, true, false);
    out << "series " << Formula(series->GetValuesFormula()) << ' ' << Formula(series->GetCategoriesFormula());
    for (const TCellValue& value : series->GetValues()) out << ' ' << Shown(value);
    out << '\n';
  }
  return out.str();
}

// What differs between the source and the chart API's reading of the .xls:
// BIFF8 stores a bar overlap negated (the BAR record's pcOverlap is -100 for
// bars that overlap fully), and the chart API hands pcOverlap / 100 out as it
// stands. LibreOffice's conversion keeps every other value compared here
// (kinds, stacking, direction, gap, hole size, first angles, formulas and
// cells); what it drops is not compared: the bubble sizes (no part of the
// series the chart API hands out) and the cell links of titles, which it
// writes as plain text (the texts test makes them itself).
std::string AsLibreOfficeWritesIt(std::string text) {
  // After each replacement the search resumes past the inserted text. This stops a replacement
  // string that contains the searched text from being matched again forever.
  auto replace = [&](const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  // Only a bar group printed with exactly these stacking, direction and gap fields gets its
  // overlap sign flipped. Any other group line passes through unchanged.
  replace("stacking 3 horizontal 0 gap 150 overlap 100", "stacking 3 horizontal 0 gap 150 overlap -100");
  return text;
}

// The seven charts of Sheet1 and the one chart of Second are compared with the script's output on
// the xlsx that LibreOffice made from the same source. Chart order must match the order the script
// prints.
TEST(XlsChart, GroupsAndSeriesAsOpenpyxlReadsTheSource) {
  TChartBook opened;
  std::string ours;
  for (int32_t n = 1; n <= 7; ++n) ours += Describe(*opened.Chart(1, n));
  const std::string source = RunOk(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "chart_api_source.py")) + " " +
                                   Quote(DataPath("charts", "chart_api.xlsx")) + " Sheet1");
  EXPECT_EQ(AsLibreOfficeWritesIt(source), ours);
  const std::string second = RunOk(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "chart_api_source.py")) + " " +
                                   Quote(DataPath("charts", "chart_api.xlsx")) + " Second");
  EXPECT_EQ(AsLibreOfficeWritesIt(second), Describe(*opened.Chart(2, 1)));
}


// The SERIES records of each embedded chart of the first worksheet, as the
// record walker lists them.
std::vector<int32_t> SeriesPerChart(const fs::path& xls) {
  std::vector<int32_t> counts;
  bool inChart = false;
  for (const TWalkerRecord& r : WalkerRecords(xls)) {
    // Records of other substreams are skipped, so only the charts embedded in the first worksheet
    // are counted.
    if (r.Substream != 1) continue;
    // Hex characters 12 to 15 are the BOF's type field, stored little-endian; 0x0020 marks a chart
    // substream. 0x000A is EOF and 0x1003 is SERIES.
    if (r.Id == 0x0809 && r.Hex.substr(12, 4) == "2000") {
      counts.push_back(0);
      inChart = true;
    } else if (r.Id == 0x000A) {
      inChart = false;
    } else if (r.Id == 0x1003 && inChart) {
      ++counts.back();
    }
  }
  return counts;
}

// Runs LibreOffice headless with a user profile inside the temp folder, so the conversion does not
// touch the user's own profile. It returns the path of the .xlsx, which is named after the
// source's stem inside the "lo" folder.
std::string OfficeToXlsx(TempFolder& folder, const fs::path& xls) {
  const fs::path out = folder.File("lo");
  RunOk("soffice -env:UserInstallation=file://" + folder.File("profile").string() +
        " --headless --convert-to xlsx --outdir " + Quote(out) + " " + Quote(xls) + " 2>&1");
  return (out / (xls.stem().string() + ".xlsx")).string();
}

TEST(XlsChart, SeriesAddedAndDeletedAndTheLegendRemovedReachTheFile) {
  TempFolder folder;
  {
    TChartBook opened;
    TExcelChartRef bar = opened.Chart(1, 1);
    // The bar chart starts with two series (B and C) and a legend.
    ASSERT_EQ(2, bar->GetSeriesCount());
    ASSERT_NE(nullptr, bar->GetChartLegend());
    TChartSeriesRef added = TChartSeries::CreateIntf();
    added->SetTitleFormula(u"=Sheet1!$D$1");
    added->SetValuesFormula(u"=Sheet1!$D$2:$D$4");
    added->SetCategoriesFormula(u"=Sheet1!$A$2:$A$4");
    // The new series takes the next series index and plot order after the two existing ones, 0 and
    // 1.
    added->SetSeriesIndex(2);
    added->SetPlotOrder(2);
    // AddSeries returns 2 here, yet the series is then read back as number 3.
    EXPECT_EQ(2, bar->AddSeries(*added));
    const TChartSeriesRef third = bar->GetSeries(3, true, true, false);
    EXPECT_EQ(u"=Sheet1!$D$2:$D$4", third->GetValuesFormula());
    ASSERT_EQ(3u, third->GetValues().size());
    // The third cell of $D$2:$D$4 in the test book holds 8, which shows that the new series'
    // values were read from the sheet.
    EXPECT_EQ(8, third->GetValues()[2].GetAsNumber());
    bar->DeleteLegend();
    EXPECT_EQ(nullptr, bar->GetChartLegend());
    opened.Save(folder.File("added.xls"));
  }
  // Only the first chart changes, from 2 series to 3. The other six charts keep the counts the
  // source has.
  EXPECT_EQ((std::vector<int32_t>{3, 2, 3, 1, 1, 1, 1}), SeriesPerChart(folder.File("added.xls")));
  std::vector<TChartLegendRecord*> legends;
  {
    TChartBook reopened(folder.File("added.xls"));
    // The legend must be gone from the saved records, not only from the chart object.
    CollectChartRecords(reopened.Definition(0).Records, legends);
    EXPECT_TRUE(legends.empty());
    TExcelChartRef bar = reopened.Chart(1, 1);
    ASSERT_EQ(3, bar->GetSeriesCount());
    EXPECT_EQ(u"=Sheet1!$D$2:$D$4", bar->GetSeries(3, true, false, false)->GetValuesFormula());
    // Deleting series 1 shifts the former second series ($C$2:$C$4) into place 1.
    bar->DeleteSeries(1);
    EXPECT_EQ(2, bar->GetSeriesCount());
    EXPECT_EQ(u"=Sheet1!$C$2:$C$4", bar->GetSeries(1, true, false, false)->GetValuesFormula());
    reopened.Save(folder.File("deleted.xls"));
  }
  EXPECT_EQ((std::vector<int32_t>{2, 2, 3, 1, 1, 1, 1}), SeriesPerChart(folder.File("deleted.xls")));

  // Prints the series count, each values formula with quotes removed, and whether openpyxl found
  // no legend. LibreOffice must read back the same three facts from each saved file.
  const std::string check =
      "import sys, openpyxl\n"
      "c = openpyxl.load_workbook(sys.argv[1])['Sheet1']._charts[0]\n"
      "print(len(c.series), ' '.join(s.val.numRef.f.replace(\"'\", '') for s in c.series), c.legend is None)\n";
  fs::path script = folder.File("check.py");
  WriteFile(script, check);
  EXPECT_EQ("3 Sheet1!$B$2:$B$4 Sheet1!$C$2:$C$4 Sheet1!$D$2:$D$4 True\n",
            RunOk(DVX_TEST_PYTHON " " + Quote(script) + " " + Quote(OfficeToXlsx(folder, folder.File("added.xls")))));
  EXPECT_EQ("2 Sheet1!$C$2:$C$4 Sheet1!$D$2:$D$4 True\n",
            RunOk(DVX_TEST_PYTHON " " + Quote(script) + " " + Quote(OfficeToXlsx(folder, folder.File("deleted.xls")))));
}

TEST(XlsChart, LegendAxesAndPlotAreaAsTheSourceHasThem) {
  TChartBook opened;
  // openpyxl's charts have a legend on the right and one axis group.
  TExcelChartRef bar = opened.Chart(1, 1);
  const TChartLegendRef legend = bar->GetChartLegend();
  ASSERT_NE(nullptr, legend);
  EXPECT_EQ(TChartLegendPlacement::Right, legend->GetPlacement());
  const std::vector<TChartAxisRef> axes = bar->GetChartAxis();
  ASSERT_EQ(1u, axes.size());
  EXPECT_EQ(0, axes[0]->GetAxisGroup());
  auto* categories = dynamic_cast<TCategoryAxis*>(axes[0]->GetCategoryAxis());
  ASSERT_NE(nullptr, categories);
  EXPECT_FALSE(categories->Missing);
  auto* values = dynamic_cast<TValueAxis*>(axes[0]->GetValueAxis());
  ASSERT_NE(nullptr, values);
  EXPECT_FALSE(values->Missing);
  EXPECT_TRUE(HasOption(values->Options, TValueAxisOptions::AutoMax));
  const TChartPlotAreaRef area = bar->GetPlotArea();
  ASSERT_NE(nullptr, area);
  EXPECT_NE(nullptr, area->GetFrame());
  // Repeated GetPlotArea calls return the same shared object.
  EXPECT_EQ(area, bar->GetPlotArea());
  EXPECT_EQ(nullptr, bar->GetChart3DOptions());
  EXPECT_FALSE(bar->IsXlsxChart());

  // A scatter chart plots values on both axes.
  const std::vector<TChartAxisRef> scatter = opened.Chart(1, 6)->GetChartAxis();
  ASSERT_EQ(1u, scatter.size());
  EXPECT_NE(nullptr, dynamic_cast<TValueAxis*>(scatter[0]->GetCategoryAxis()));
  EXPECT_NE(nullptr, dynamic_cast<TValueAxis*>(scatter[0]->GetValueAxis()));

  // The setters change the object only.
  bar->SetPlotEmptyCells(TPlotEmptyCells::Span);
  bar->SetChartStyle(5);
  EXPECT_EQ(TPlotEmptyCells::Span, bar->GetPlotEmptyCells());
  EXPECT_EQ(5, bar->GetChartStyle());
  // A fresh chart object from the same workbook still reads the file's style. This shows that
  // SetChartStyle only changed the object `bar`.
  EXPECT_NE(5, opened.Chart(1, 1)->GetChartStyle());
}

TEST(XlsChart, AutoShapesGoOnTheChartsOwnDrawing) {
  TChartBook opened;
  TExcelChartRef bar = opened.Chart(1, 1);
  // The workbook's object count is taken first to show that the shape lands on the chart's own
  // drawing and not on the sheet's.
  const int32_t sheetObjects = opened.Book.GetObjectCount();
  const int32_t before = bar->GetObjectCount();
  TShapePropertiesRef oval = TShapeProperties::CreateIntf();
  oval->ShapeType = 3;
  oval->ShapeName = u"Oval on chart";
  oval->ClientAnchor = TClientAnchor::CreateChecked(0, 2, 0, 2, 0, 4, 0, 4, 0);
  oval->ShapeGeomXml = u"<shapeGeom><prstGeom prst=\"ellipse\"/></shapeGeom>";
  bar->AddAutoShape(*oval);
  EXPECT_EQ(before + 1, bar->GetObjectCount());
  EXPECT_EQ(sheetObjects, opened.Book.GetObjectCount());
  const std::shared_ptr<TShapeProperties> read = bar->GetObjectProperties(before + 1, false);
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(u"Oval on chart", read->ShapeName);
  // One past the last object is out of range and fails with code 5. That is the same code that
  // out-of-range series and chart indexes give elsewhere in this file.
  EXPECT_EQ(5, CoreErrorOf([&] { bar->GetObjectProperties(before + 2, false); }));
  bar->DeleteObject(before + 1);
  EXPECT_EQ(before, bar->GetObjectCount());
}

// Makes a 12-byte body, all zeros except byte 4, which holds the block kind. It is used for the
// start-block and end-block records below.
plat::TBytes BlockBody(int32_t kind) {
  plat::TBytes body(12, 0);
  body[4] = static_cast<uint8_t>(kind);
  return body;
}

// The CHARTFORMAT that holds the legend of a chart.
TChartChartFormatRecord* LegendHolder(TChartDef& definition, int32_t& legendAt) {
  std::vector<TChartChartFormatRecord*> formats;
  CollectChartRecords(definition.Records, formats);
  for (TChartChartFormatRecord* format : formats)
    for (int32_t i = 0; format->Children && i < format->Children->Count(); ++i)
      if (dynamic_cast<TChartLegendRecord*>(format->Children->GetItem(i))) {
        legendAt = i;
        return format;
      }
  return nullptr;
}

TEST(XlsChart, DeleteLegendTakesOnlyTheEndBlocksItsSubtreeOpened) {
  TChartBook opened;
  TChartDef& definition = opened.Definition(0);
  int32_t at = -1;
  TChartChartFormatRecord* format = LegendHolder(definition, at);
  ASSERT_NE(nullptr, format);
  auto* legend = dynamic_cast<TChartLegendRecord*>(format->Children->GetItem(at));
  ASSERT_TRUE(legend->Children);
  // A block opened before the legend, one opened inside it; both closed
  // after it.
  legend->Children->Insert(legend->Children->Count() - 1, MakeChartRecord(kChartStartBlockId, BlockBody(13)));
  format->Children->Insert(at, MakeChartRecord(kChartStartBlockId, BlockBody(13)));
  format->Children->Insert(at + 2, MakeChartRecord(kChartEndBlockId, BlockBody(13)));
  format->Children->Insert(at + 3, MakeChartRecord(kChartEndBlockId, BlockBody(13)));
  const int32_t before = format->Children->Count();

  opened.Chart(1, 1)->DeleteLegend();
  // Before deletion the children read start at `at`, LEGEND at at+1, end at at+2 and end at at+3.
  // Removing the legend and the one end block that its inner start needed leaves start at `at` and
  // end at at+1, which is a drop of 2.
  ASSERT_EQ(before - 2, format->Children->Count());
  EXPECT_NE(nullptr, dynamic_cast<TStartBlockRecord*>(format->Children->GetItem(at)));
  EXPECT_NE(nullptr, dynamic_cast<TEndBlockRecord*>(format->Children->GetItem(at + 1)));
  std::vector<TChartLegendRecord*> legends;
  CollectChartRecords(definition.Records, legends);
  EXPECT_TRUE(legends.empty());
}

// The first AXIS of wType type in a chart.
TChartAxisRecord* AxisOf(TChartDef& definition, int32_t type) {
  std::vector<TChartAxisRecord*> axes;
  CollectChartRecords(definition.Records, axes);
  for (TChartAxisRecord* axis : axes)
    if (axis->GetAxisType() == type) return axis;
  return nullptr;
}

// Puts the child just before the record's last child, its END, so the child stays inside the
// BEGIN/END pair. This requires Children to be non-null and non-empty.
void InsertBeforeEnd(TChartBaseRecord& record, std::unique_ptr<TxBaseRecord> child) {
  record.Children->Insert(record.Children->Count() - 1, std::move(child));
}

TEST(XlsChart, FloorAndWallsComeFromTheValueAndTheCategoryAxis) {
  TChartBook opened;
  TChartDef& definition = opened.Definition(0);
  TChartAxisRecord* category = AxisOf(definition, 0);
  TChartAxisRecord* value = AxisOf(definition, 1);
  ASSERT_TRUE(category && value && category->Children && value->Children);
  // The walls: a line (AXISLINEFORMAT id 3 and its LINEFORMAT) on the
  // category axis; the floor: an area format on the value axis.
  InsertBeforeEnd(*category, MakeChartRecord(kChartAxisLineFormatId, plat::TBytes{3, 0}));
  InsertBeforeEnd(*category,
                  MakeChartRecord(kChartLineFormatId, plat::TBytes{0, 0, 0xFF, 0, 0, 0, 1, 0, 0, 0, 8, 0}));
  InsertBeforeEnd(*value, MakeChartRecord(kChartAreaFormatId,
                                          plat::TBytes{0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 10, 0, 9, 0}));

  TExcelChartRef chart = opened.Chart(1, 1);
  // The floor comes from the value axis's area format. Both walls read the same line from the
  // category axis.
  const std::unique_ptr<TChartWallOptions> floor = chart->GetFloor();
  const std::unique_ptr<TChartWallOptions> back = chart->GetBackWall();
  const std::unique_ptr<TChartWallOptions> side = chart->GetSideWall();
  ASSERT_TRUE(floor && back && side);
  EXPECT_NE(nullptr, floor->GetFill());
  EXPECT_EQ(nullptr, floor->GetLine());
  for (const TChartWallOptions* wall : {back.get(), side.get()}) {
    EXPECT_NE(nullptr, wall->GetLine());
    EXPECT_EQ(nullptr, wall->GetFill());
  }
  // A chart without wall or floor formats has none.
  EXPECT_EQ(nullptr, opened.Chart(1, 3)->GetFloor());
  EXPECT_EQ(nullptr, opened.Chart(1, 3)->GetBackWall());
}

TEST(XlsChart, RecordsTooShortForTheirFieldsMakeTheFileInvalid) {
  TChartBook opened;
  std::vector<TChartBarRecord*> bars;
  CollectChartRecords(opened.Definition(0).Records, bars);
  ASSERT_FALSE(bars.empty());
  // A 2-byte BAR body is too short for its fields. The error surfaces when GetChartOptions reads
  // the record.
  bars[0]->Data.resize(2);
  TExcelChartRef bar = opened.Chart(1, 1);
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([&] { bar->GetChartOptions(); }));

  TChartDef& line = opened.Definition(2);
  // A CRTLAYOUT12A with a 20-byte body is too short for its fields. Making the chart object
  // already fails, because GetChart reads this record.
  InsertBeforeEnd(*line.ChartRecord, MakeChartRecord(kChartCrtLayout12AId, plat::TBytes(20, 0)));
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([&] { opened.Book.GetChart(3, u""); }));
}

// A record with BEGIN and END around children, as the chart reader makes it.
std::unique_ptr<TxBaseRecord> WithChildren(TChartCache& cache, int32_t id, plat::TBytes body,
                                           std::vector<std::unique_ptr<TxBaseRecord>> children) {
  std::unique_ptr<TxBaseRecord> made = MakeChartRecord(id, std::move(body));
  auto* record = dynamic_cast<TChartBaseRecord*>(made.get());
  EXPECT_NE(nullptr, record);
  record->SetChildren(TChartRecordList::CreateWithCache(cache));
  record->Children->Add(MakeChartRecord(kChartBeginId, {}));
  for (std::unique_ptr<TxBaseRecord>& child : children) record->Children->Add(std::move(child));
  record->Children->Add(MakeChartRecord(kChartEndId, {}));
  return made;
}

TEST(XlsChart, DefaultFontsMissingFromTheChartComeFromTheTheme) {
  // LibreOffice writes no DEFAULTTEXT: every default font is completed.
  TChartBook opened;
  TChartDef& line = opened.Definition(2);
  TExcelChartRef chart = opened.Chart(1, 3);
  // Size20 is in twentieths of a point, so 200 is 10 pt from the theme's minor font. The colour is
  // theme colour 1.
  const TDzvChartFont font = chart->GetDefaultFont();
  EXPECT_EQ(u"Calibri", font.Font.Name);
  EXPECT_EQ(200, font.Font.Size20);
  EXPECT_EQ(TFontScheme::Minor, font.Font.Scheme);
  EXPECT_EQ(TColorType::Theme, font.Font.Color.ColorType);
  EXPECT_EQ(1, font.Font.Color.Theme);
  EXPECT_EQ(1.0, font.Scale);
  EXPECT_EQ(u"Calibri", chart->GetDefaultLabelFont().Font.Name);
  EXPECT_EQ(200, chart->GetDefaultTitleFont().Font.Size20);
  // The axis font follows the workbook's format 0 font instead of the theme.
  EXPECT_EQ(opened.Book.GetFormat(0).Font.Name, chart->GetDefaultAxisFont().Font.Name);
  EXPECT_EQ(FsBold, chart->GetDefaultAxisTitleFont().Font.Style);

  // A DEFAULTTEXT of the chart text (id 2) with its TEXT and FONTX: that
  // font stays.
  std::vector<std::unique_ptr<TxBaseRecord>> fontX;
  // The FONTX body points at workbook font 6. That same font is read directly below to compare
  // against.
  fontX.push_back(MakeChartRecord(kChartFontXId, plat::TBytes{6, 0}));
  TChartRecordList& children = *line.ChartRecord->Children;
  // DEFAULTTEXT goes in first and the TEXT it applies to follows it, both before the CHART
  // record's END.
  children.Insert(children.Count() - 1, MakeChartRecord(kChartDefaultTextId, plat::TBytes{2, 0}));
  children.Insert(children.Count() - 1,
                  WithChildren(line.GetChartCache(), kChartTextId, plat::TBytes(32, 0), std::move(fontX)));
  const TDzvFont own = TChartFontXRecord::GetFont(&opened.Book, 6);
  ASSERT_FALSE(own.IsEmpty());
  const TDzvChartFont kept = opened.Chart(1, 3)->GetDefaultFont();
  EXPECT_EQ(own.Name, kept.Font.Name);
  EXPECT_EQ(own.Size20, kept.Font.Size20);
  // The kept font is a workbook font, not a theme font, so it carries no scheme.
  EXPECT_EQ(TFontScheme::None, kept.Font.Scheme);

  // Chart style 102 (a CRTMLFRT of the section of the stacked bar chart,
  // which has no DEFAULTTEXT) makes the title font 18 points.
  plat::TBytes style(29, 0);
  style[18] = 2;
  style[22] = 3;
  style[24] = 2;
  TDzvChart* section = nullptr;
  {
    TSheet& sheet = opened.Book.Model().Sheet(0);
    // The model's sheet 0 is the API's sheet 1. GetChart(1) on its drawing gives the section of
    // chart 2, the stacked bar.
    const TSheetDrawingObjects objects = TEscherDrawing::Of(sheet.Drawing.get()).Objects();
    section = objects.GetChart(1, u"");
  }
  ASSERT_NE(nullptr, section);
  section->ChartRecords.Add(std::make_unique<TxBaseRecord>(kChartCrtMlFrtId, style));
  TExcelChartRef styled = opened.Chart(1, 2);
  EXPECT_EQ(102, styled->GetChartStyle());
  // Style 102 sets only the title font: 360 twentieths is 18 pt, while the general default stays
  // 200 (10 pt).
  EXPECT_EQ(360, styled->GetDefaultTitleFont().Font.Size20);
  EXPECT_EQ(200, styled->GetDefaultFont().Font.Size20);

  // Without a minor font in the theme: the engine's default font.
  TThemeFont none;
  // An empty theme font at index 1 removes the minor font. The defaults then fall back to Arial at
  // 10 pt but keep theme colour 1.
  opened.Book.SetThemeFont(1, none);
  const TDzvChartFont plain = opened.Chart(1, 2)->GetDefaultFont();
  EXPECT_EQ(u"Arial", plain.Font.Name);
  EXPECT_EQ(TFontScheme::None, plain.Font.Scheme);
  EXPECT_EQ(200, plain.Font.Size20);
  EXPECT_EQ(1, plain.Font.Color.Theme);
}

// Gives "(none)" for a missing label or one without texts; otherwise it returns the first text
// value.
std::u16string TextOf(const TDataLabelRef& label) {
  if (!label || label->GetTextValues().empty()) return u"(none)";
  return label->GetTextValues()[0].GetAsString();
}

// The literal of the TEXT linked to object (1 title, 2 value axis, 3
// category axis) made a formula, read with the active sheet's references.
void LinkText(TChartBook& opened, TChartDef& definition, int32_t object, const plat::UString& formula) {
  std::vector<TChartTextRecord*> texts;
  CollectChartRecords(definition.Records, texts);
  for (TChartTextRecord* text : texts) {
    const TChartObjectLinkRecord* link = text->FindObjectLink();
    if (link == nullptr || link->GetLinkObject() != object) continue;
    std::vector<TChartAIRecord*> links;
    CollectChartRecords(*text->Children, links);
    // ASSERT inside a void helper returns only from this helper, not from the calling test.
    ASSERT_FALSE(links.empty());
    links[0]->SetDefinition(&opened.Book, formula, true, 0, &definition.GetChartCache());
    return;
  }
  ADD_FAILURE() << "no text linked to " << object;
}

TEST(XlsChart, TextsOfAChartOnItsSecondSheetComeFromThatSheet) {
  TChartBook opened;
  // LibreOffice keeps the texts, not their cells: the links are made here,
  // plain references on the chart's own sheet.
  opened.Book.SetActiveSheet(2);
  TChartDef& definition = opened.Definition(7);
  LinkText(opened, definition, 1, u"=$A$6");
  LinkText(opened, definition, 3, u"=$A$7");
  LinkText(opened, definition, 2, u"=$A$8");
  opened.Book.SetActiveSheet(1);
  TExcelChartRef chart = opened.Chart(2, 1);
  opened.Book.SetActiveSheet(1);
  // The stored link names its sheet, so it reads as Second!$A$6 whichever sheet is active.
  EXPECT_EQ(u"=Second!$A$6", chart->GetTitle()->GetLinkedFormula());
  EXPECT_EQ(u"Sales by month", TextOf(chart->GetTitle()));
  const std::vector<TChartAxisRef> axes = chart->GetChartAxis();
  ASSERT_EQ(1u, axes.size());
  EXPECT_EQ(u"Months", TextOf(axes[0]->GetCategoryAxis()->Title));
  EXPECT_EQ(u"Units", TextOf(axes[0]->GetValueAxis()->Title));
  const std::vector<TDataLabelRef> labels = chart->GetDataLabels();
  ASSERT_FALSE(labels.empty());
  EXPECT_TRUE(labels[0]->GetLabelOptions()->ShowValue);
  // The cells of the chart's own sheet, also when another sheet is active.
  opened.Book.SetActiveSheet(1);
  EXPECT_EQ(u"Sales by month", TextOf(chart->GetTitle()));
  EXPECT_EQ("Second!$B$2:$B$4", Formula(chart->GetSeries(1, true, true, false)->GetValuesFormula()));
}

TEST(XlsChart, ErrorsNameTheirParameterOrOperation) {
  TChartBook opened;
  TExcelChartRef bar = opened.Chart(1, 1);
  // Series numbers run from 1 to the count (2 here), so both 0 and 3 are out of range and fail
  // with code 5.
  EXPECT_EQ(5, CoreErrorOf([&] { bar->GetSeries(0, true, true, true); }));
  EXPECT_NE(std::u16string::npos, MessageOf([&] { bar->GetSeries(0, true, true, true); }).find(u"\"SeriesIndex\""));
  EXPECT_EQ(5, CoreErrorOf([&] { bar->GetSeries(3, true, true, true); }));
  EXPECT_EQ(u"SetTitle not yet implemented for xls files.", MessageOf([&] { bar->SetTitle(nullptr); }));
  // Series 2 is deleted before series 1, so each index is still valid when it is used.
  bar->DeleteSeries(2);
  bar->DeleteSeries(1);
  EXPECT_EQ(0, bar->GetSeriesCount());
  // An empty chart gives code 6 instead of the out-of-range code 5.
  EXPECT_EQ(6, CoreErrorOf([&] { bar->GetSeries(1, true, true, true); }));

  opened.Book.SetActiveSheet(1);
  EXPECT_EQ(5, CoreErrorOf([&] { opened.Book.GetChart(0, u""); }));
  EXPECT_NE(std::u16string::npos, MessageOf([&] { opened.Book.GetChart(0, u""); }).find(u"\"ObjectIndex\""));

  // The chart's drawing object deleted: no chart section any more.
  TExcelChartRef pie = opened.Chart(1, 4);
  opened.Book.SetActiveSheet(1);
  // Object 4 on Sheet1 is the pie chart's drawing object. Without it, the pie's chart object fails
  // with code 2 on each call shown here.
  opened.Book.DeleteObject(4);
  EXPECT_EQ(2, CoreErrorOf([&] { pie->GetSeries(1, true, true, true); }));
  EXPECT_EQ(2, CoreErrorOf([&] { pie->GetObjectCount(); }));
}

TEST(XlsChart, AChartWhoseSheetIsDeletedReadsRefErrors) {
  TChartBook opened;
  TExcelChartRef chart = opened.Chart(2, 1);
  ASSERT_EQ(1, chart->GetSeriesCount());
  // Deleting the Second sheet leaves the chart object alive, but every reference it has now reads
  // #REF!.
  opened.Book.DeleteSheet(2, 1);
  const TChartSeriesRef series = chart->GetSeries(1, true, true, true);
  EXPECT_TRUE(series->GetTitleValue().IsError());
  EXPECT_EQ(ErrRef, series->GetTitleValue().GetAsError());
  ASSERT_EQ(1u, series->GetValues().size());
  EXPECT_EQ(ErrRef, series->GetValues()[0].GetAsError());
  ASSERT_EQ(1u, series->GetCategories().size());
  EXPECT_EQ(ErrRef, series->GetCategories()[0].GetAsError());
  EXPECT_TRUE(series->GetValuesFormula().empty());
  // The series count stays 1, so series 2 is still out of range with code 5.
  EXPECT_EQ(5, CoreErrorOf([&] { chart->GetSeries(2, true, true, true); }));
}

TEST(XlsChart, AChartUsedAfterItsWorkbookIsFreedHasNoOpenFile) {
  auto opened = std::make_unique<TChartBook>();
  TExcelChartRef chart = opened->Chart(1, 1);
  opened.reset();
  // Once the workbook is freed, each call on the surviving chart object fails with code 2, the
  // same code as a chart whose drawing object is gone.
  EXPECT_EQ(2, CoreErrorOf([&] { chart->GetSeriesCount(); }));
  EXPECT_EQ(2, CoreErrorOf([&] { chart->GetChartOptions(); }));
  EXPECT_EQ(2, CoreErrorOf([&] { chart->GetSeries(1, true, true, true); }));
}

}  // namespace
}  // namespace dzv::biff8test::xls_chart_test
