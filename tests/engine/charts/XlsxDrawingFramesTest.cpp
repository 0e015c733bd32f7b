// Chart frames of .xlsx drawing parts and the chart parts they refer to:
// embedded charts and chart sheets of a loaded package and of a workbook
// built through the workbook object, checked with openpyxl (charts, their
// types, series formulas and axis ids; the drawing parts' own reader),
// xmllint against the schema subset, the package lint, LibreOffice and our
// own reader of the saved package.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartSeries.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/charts/XlsxChartTestBooks.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellValue.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"
#include "platform/rtl/Stream.h"
#include "support/Office.h"

namespace dzv {
namespace {
namespace xlsx_drawing_frames_test {

using biff8test::DataPath;
using testing::Quote;
using testing::RunCommand;
using testing::RunPython;
using testing::TempDir;

const std::string kSchemaDir = DataPath("charts", "drawing_schema").string();

void SaveAs(TDzvSpreadsheet& book, const std::filesystem::path& file) {
  book.AllowOverwritingFiles = true;
  book.SaveToFile(plat::FromUtf8(file.string()), TFileFormats::Xlsx, u'\t', nullptr);
}

void MakeFrameBooks(const TempDir& dir) {
  const auto made = RunCommand("/usr/bin/python3 " + Quote(DataPath("charts", "make_frame_books.py")) + " " +
                               Quote(dir.Path()) + " 2>&1");
  ASSERT_EQ(0, made.ExitCode) << made.Output;
}

// openpyxl's view of every chart, one line each: "sheet type | series
// formulas | axis ids"; then the chart sheets with their zoom.
constexpr char kListCharts[] = R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def describe(title, chart):
    series = ' '.join(s.val.numRef.f for s in chart.series)
    axes = []
    for name in ('x_axis', 'y_axis'):
        axis = getattr(chart, name, None)
        if axis is not None and axis.axId is not None:
            axes.append(str(axis.axId))
    print(title, type(chart).__name__, '|', series, '|', ' '.join(axes))
for ws in wb.worksheets:
    for chart in ws._charts:
        describe(ws.title, chart)
    for im in ws._images:
        print(ws.title, 'picture')
for cs in wb.chartsheets:
    for chart in cs._charts:
        describe(cs.title, chart)
    v = cs.sheetViews.sheetView[0]
    print(cs.title, 'chartsheet zoom', v.zoomScale, 'fit', v.zoomToFit)
)";

// Every drawing part against the schema subset and openpyxl's reader of
// drawing parts, every chart part against the chart subset; the chart and
// chart drawing parts with the relationships that name them.
constexpr char kCheckParts[] = R"(import sys, zipfile, subprocess, tempfile, os
from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing
from openpyxl.xml.functions import fromstring
path, schemas = sys.argv[1], sys.argv[2]
z = zipfile.ZipFile(path)
tmp = tempfile.mkdtemp()
def check(name, schema):
    data = z.read(name)
    part = os.path.join(tmp, name.replace('/', '_'))
    open(part, 'wb').write(data)
    r = subprocess.run(['xmllint', '--noout', '--schema', os.path.join(schemas, schema), part],
                       capture_output=True, text=True)
    if r.returncode != 0:
        print('SCHEMA', name, r.stderr)
    return data
for n in sorted(z.namelist()):
    if n.startswith('xl/drawings/drawing') and n.endswith('.xml'):
        SpreadsheetDrawing.from_tree(fromstring(check(n, 'sdr.xsd')))
        print('drawing', n)
    elif n.startswith('xl/charts/chart') and n.endswith('.xml'):
        check(n, 'chart.xsd')
        print('chart', n)
    elif n.startswith('xl/drawings/chartdrawing'):
        print('chartdrawing', n)
for n in sorted(z.namelist()):
    if n.startswith('xl/drawings/_rels/') or n.startswith('xl/charts/_rels/'):
        rels = fromstring(z.read(n))
        targets = sorted(r.get('Type').rsplit('/', 1)[1] + ':' + r.get('Target') for r in rels)
        print('rels', n, ' '.join(targets))
)";

std::string Lint(const std::filesystem::path& file) {
  const auto r = RunCommand("/usr/bin/python3 " + Quote(DataPath("xlsx", "lint_xlsx.py")) + " " + Quote(file));
  return r.ExitCode == 0 ? r.Output : "exit " + std::to_string(r.ExitCode) + ": " + r.Output;
}

// The chart frames of a package as written (each anchor holding a graphic
// frame, whole), then the chart parts and the drawing relationships.
std::string ChartFrames(const TempDir& dir, const std::filesystem::path& file) {
  constexpr char kFrames[] = R"(import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
for n in sorted(z.namelist()):
    text = z.read(n).decode('utf-8-sig') if n.endswith('.xml') or n.endswith('.rels') else ''
    if n.startswith('xl/drawings/drawing'):
        for anchor in re.findall(r'<xdr:(?:twoCellAnchor|oneCellAnchor|absoluteAnchor)[ >].*?</xdr:(?:twoCellAnchor|oneCellAnchor|absoluteAnchor)>', text, re.S):
            if '<xdr:graphicFrame' in anchor:
                print(n, anchor)
    elif n.startswith('xl/charts/') or n.startswith('xl/drawings/_rels/'):
        print(n, text)
)";
  const auto r = RunPython(dir, kFrames, Quote(file));
  EXPECT_EQ(0, r.ExitCode) << r.Output;
  return r.Output;
}

// The embedded chart and the chart sheet of an xlsxwriter package are
// written back from the model: the same charts for openpyxl, valid parts,
// the chart sheet with its zoom, and LibreOffice reads them.
TEST(XlsxDrawingFrames, ChartsOfALoadedPackageAreWrittenFromTheModel) {
  TempDir dir;
  MakeFrameBooks(dir);
  const auto source = dir / "frames.xlsx";
  const auto saved = dir / "saved.xlsx";
  const auto again = dir / "again.xlsx";
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(source.string()));
    SaveAs(book, saved);
  }
  const auto theirs = RunPython(dir, kListCharts, Quote(source));
  ASSERT_EQ(0, theirs.ExitCode) << theirs.Output;
  const auto ours = RunPython(dir, kListCharts, Quote(saved));
  ASSERT_EQ(0, ours.ExitCode) << ours.Output;
  EXPECT_EQ(theirs.Output, ours.Output);
  EXPECT_NE(std::string::npos, ours.Output.find("Chart1 chartsheet zoom 80 fit True")) << ours.Output;
  EXPECT_EQ("", Lint(saved));
  const auto parts = RunPython(dir, kCheckParts, Quote(saved) + " " + Quote(kSchemaDir));
  ASSERT_EQ(0, parts.ExitCode) << parts.Output;
  EXPECT_EQ(std::string::npos, parts.Output.find("SCHEMA")) << parts.Output;

  // The column chart's user shapes: one of its two anchors holds a shape,
  // and the chart drawing numbered as the chart part's reference to it.
  constexpr char kUserShapes[] = R"py(import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
chart = z.read('xl/charts/chart1.xml').decode('utf-8-sig')
rid = re.search(r'<c:userShapes r:id="([A-Za-z]+)(\d+)"', chart)
rels = z.read('xl/charts/_rels/chart1.xml.rels').decode('utf-8-sig')
target = re.search(r'Id="%s%s"[^>]*Target="([^"]+)"' % (rid.group(1), rid.group(2)), rels).group(1)
drawing = z.read('xl/drawings/chartdrawing%s.xml' % rid.group(2)).decode('utf-8-sig')
print(target == '../drawings/chartdrawing%s.xml' % rid.group(2), drawing.count('<cdr:relSizeAnchor'),
      re.findall(r'<cdr:x>([^<]*)</cdr:x>', drawing), re.findall(r'name="([^"]*)"', drawing))
)py";
  const auto shapes = RunPython(dir, kUserShapes, Quote(saved));
  ASSERT_EQ(0, shapes.ExitCode) << shapes.Output;
  EXPECT_EQ("True 1 ['0.25', '0.75'] ['Note']\n", shapes.Output);

  // Read back and saved again: the same package.
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(saved.string()));
    SaveAs(book, again);
  }
  const auto second = RunPython(dir, kListCharts, Quote(again));
  EXPECT_EQ(ours.Output, second.Output);
  EXPECT_EQ(ChartFrames(dir, saved), ChartFrames(dir, again));

  // LibreOffice reads both charts (it keeps no chart sheets: the line chart
  // comes back on a sheet of the chart sheet's name).
  const auto converted = RunCommand(testsupport::OfficeHeadless(dir / "profile") + " --convert-to xlsx --outdir " +
                                    Quote(dir / "lo") + " " + Quote(saved) + " 2>&1");
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  const auto lo = RunPython(dir, kListCharts, Quote(dir / "lo" / "saved.xlsx"));
  ASSERT_EQ(0, lo.ExitCode) << lo.Output;
  EXPECT_NE(std::string::npos, lo.Output.find("Sheet1 BarChart | Sheet1!$B$2:$B$4 Sheet1!$C$2:$C$4 |")) << lo.Output;
  EXPECT_NE(std::string::npos, lo.Output.find("Chart1 LineChart | Sheet1!$B$2:$B$4 |")) << lo.Output;
}


// A chart formula of Sheet1.
std::unique_ptr<TXlsxChartFormulaRecord> Formula(TDzvSpreadsheet& book, const char16_t* text) {
  TFormulaConvertTextToInternal parser(&book, plat::UString(u"=") + text, 0, 1, false);
  parser.Parse();
  return std::make_unique<TXlsxChartFormulaRecord>(parser.TakeParsedTokens());
}

// A clustered column chart of two series over Sheet1!B2:C4 with its two
// axes, built with the chart model.
std::shared_ptr<TXlsxChartSpace> BarChart(TDzvSpreadsheet& book) {
  auto space = std::make_shared<TXlsxChartSpace>();
  space->Style = 2;
  space->Chart = std::make_unique<TXlsxChartChartRecord>();
  space->Chart->PlotVisOnly = true;
  auto plot = std::make_unique<TXlsxChartPlotArea>();
  auto bar = std::make_unique<TXlsxBarChart>();
  bar->Ser = std::make_unique<TXlsxChartSerList<TXlsxChartBarSer>>();
  const char16_t* const values[] = {u"Sheet1!$B$2:$B$4", u"Sheet1!$C$2:$C$4"};
  for (int32_t i = 0; i < 2; ++i) {
    auto series = std::make_unique<TXlsxChartBarSer>();
    series->Idx = i;
    series->Order = i;
    series->Val = std::make_unique<TXlsxChartNumDataSource>();
    series->Val->IsRef = true;
    series->Val->Ref = std::make_unique<TXlsxChartNumRef>();
    series->Val->Ref->Formula = Formula(book, values[i]);
    bar->Ser->Items.Add(std::move(series));
  }
  bar->AxIds = {500, 501};
  plot->ChartGroups.Add(std::move(bar));
  auto categories = std::make_unique<TXlsxChartCategoryAxis>();
  categories->AxId = 500;
  categories->CrossAx = 501;
  categories->AxPos = TXlsxChartAxisPos::B;
  categories->Scaling = std::make_unique<TXlsxChartScaling>();
  auto amounts = std::make_unique<TXlsxChartValueAxis>();
  amounts->AxId = 501;
  amounts->CrossAx = 500;
  amounts->AxPos = TXlsxChartAxisPos::L;
  amounts->Scaling = std::make_unique<TXlsxChartScaling>();
  plot->Axes.Add(std::move(categories));
  plot->Axes.Add(std::move(amounts));
  space->Chart->PlotArea = std::move(plot);
  return space;
}

// A workbook made through the workbook object: a picture, a rectangle with
// text, a check box, a comment and an embedded bar chart of the chart
// model, with the chart sheet of an xlsxwriter package copied in beside it.
TEST(XlsxDrawingFrames, AWorkbookMadeThroughTheWorkbookObject) {
  TempDir dir;
  const auto saved = dir / "made.xlsx";
  const auto again = dir / "made-again.xlsx";
  {
    TDzvSpreadsheet book;
    book.NewFile(1);
    const char16_t* const header[] = {u"", u"Alpha", u"Beta"};
    for (int32_t c = 0; c < 3; ++c) book.SetCellValue(1, c + 1, TCellValue::FromString(header[c]), -1);
    for (int32_t r = 0; r < 3; ++r) {
      book.SetCellValue(r + 2, 1, TCellValue::FromString(plat::UString(1, static_cast<char16_t>(u'x' + r))), -1);
      book.SetCellValue(r + 2, 2, TCellValue::FromNumber(r + 1), -1);
      book.SetCellValue(r + 2, 3, TCellValue::FromNumber(r + 4), -1);
    }
    const plat::TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
    book.AddImage(png, TXlsImgType::Png,
                  *TImageProperties::CreateIntf(TClientAnchor::CreateChecked(0, 8, 0, 1, 0, 12, 0, 3, 0), u"Logo", u""));
    TShapePropertiesRef box = TShapeProperties::CreateIntf();
    box->ShapeType = 1;
    box->ShapeName = u"Box";
    box->ClientAnchor = TClientAnchor::CreateChecked(0, 14, 0, 1, 0, 18, 0, 4, 0);
    box->ShapeGeomXml = u"<shapeGeom><prstGeom prst=\"rect\"/></shapeGeom>";
    book.AddAutoShape(box.get());
    book.AddCheckbox(TClientAnchor::CreateChecked(2, 20, 0, 1, 0, 21, 0, 3, 0), TRichString(u"Tick"), u"",
                     TCellAddress(), 1);
    book.SetComment(2, 2, false, nullptr, u"Tester", TRichString(u"A note"));
    // The chart, anchored E2:L16.
    TSheet& sheet = book.Model().Sheet(0);
    TClientAnchor anchor = TClientAnchor::CreateChecked(0, 2, 0, 5, 0, 16, 0, 12, 0).Dec();
    anchor.ExtraValue = 2;
    TObjectPropertiesRef chart = TObjectProperties::CreateIntf(anchor, u"Sales");
    chart->ShapeProperties = TShapeProperties::CreateIntf();
    chart->Extension = BarChart(book);
    const TSheetAnchorSizes sizes(sheet);
    TEscherDrawing::Of(sheet.Drawing.get()).AddObject(&book, &sizes, nullptr, true, nullptr, chart.get(), 0);
    SaveAs(book, saved);
  }
  const auto listed = RunPython(dir, kListCharts, Quote(saved));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  EXPECT_EQ("Sheet1 BarChart | Sheet1!$B$2:$B$4 Sheet1!$C$2:$C$4 | 500 501\nSheet1 picture\n", listed.Output);
  EXPECT_EQ("", Lint(saved));
  const auto parts = RunPython(dir, kCheckParts, Quote(saved) + " " + Quote(kSchemaDir));
  ASSERT_EQ(0, parts.ExitCode) << parts.Output;
  EXPECT_EQ(std::string::npos, parts.Output.find("SCHEMA")) << parts.Output;
  EXPECT_NE(std::string::npos, parts.Output.find("rels xl/drawings/_rels/drawing1.xml.rels chart:../charts/chart1.xml "
                                                 "image:../media/image1.png"))
      << parts.Output;

  // Our reader finds the chart with its series and axes.
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(saved.string()));
    const std::vector<xlsx_chart_test_books::THostedChart> charts = xlsx_chart_test_books::HostedCharts(book);
    ASSERT_EQ(1u, charts.size());
    const TXlsxChartPlotArea& plot = *charts[0].Space->Chart->PlotArea;
    EXPECT_EQ(1, plot.ChartGroups.Count());
    EXPECT_EQ(2, plot.ChartGroups[0]->SeriesCount());
    EXPECT_EQ(2, plot.Axes.Count());
    SaveAs(book, again);
  }
  // The reader numbers the shapes its own way: from the copy it read on,
  // the frames and chart parts stay as they are.
  const auto third = dir / "made-third.xlsx";
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(again.string()));
    SaveAs(book, third);
  }
  const std::string frames = ChartFrames(dir, again);
  EXPECT_NE(std::string::npos, frames.find("xl/charts/chart1.xml <?xml")) << frames;
  EXPECT_EQ(frames, ChartFrames(dir, third));

  // LibreOffice reads the package: its own copy holds the picture and the
  // chart.
  const auto converted = RunCommand(testsupport::OfficeHeadless(dir / "profile") + " --convert-to xlsx --outdir " +
                                    Quote(dir / "lo") + " " + Quote(saved) + " 2>&1");
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  const auto theirs = RunPython(dir, kListCharts, Quote(dir / "lo" / "made.xlsx"));
  ASSERT_EQ(0, theirs.ExitCode) << theirs.Output;
  EXPECT_NE(std::string::npos, theirs.Output.find("Sheet1 BarChart | Sheet1!$B$2:$B$4 Sheet1!$C$2:$C$4 |"))
      << theirs.Output;
  EXPECT_NE(std::string::npos, theirs.Output.find("Sheet1 picture")) << theirs.Output;
}

// The charts of an .xls file hold chart records, no chart space: they are
// left out of the drawing parts, each with a trace, and the package stays
// sound.
TEST(XlsxDrawingFrames, ChartsOfAnXlsFileAreLeftOutWithATrace) {
  TempDir dir;
  const auto saved = dir / "xls-charts.xlsx";
  std::vector<std::string> traced;
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(DataPath("charts", "xls_charts.xls").string()));
    DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) {
      if (info.ErrorType == kXlsxDrawingWriterTrace) traced.push_back(plat::ToUtf8(info.FileName));
    });
    DudoZovTrace::SetEnabled(true);
    SaveAs(book, saved);
    DudoZovTrace::SetEnabled(false);
    DudoZovTrace::SetHandler(nullptr);
  }
  // The pie and line charts of "Data" and the bar chart LibreOffice put on
  // a worksheet.
  ASSERT_EQ(3u, traced.size());
  for (const std::string& text : traced) EXPECT_NE(std::string::npos, text.find("no chart space")) << text;
  EXPECT_EQ("", Lint(saved));
  const auto listed = RunPython(dir, kListCharts, Quote(saved));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  EXPECT_EQ("", listed.Output);
}

}  // namespace xlsx_drawing_frames_test
}  // namespace
}  // namespace dzv
