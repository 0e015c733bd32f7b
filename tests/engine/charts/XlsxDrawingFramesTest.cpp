// Chart frames of .xlsx drawing parts and the chart parts they refer to:
// embedded charts and chart sheets of a loaded package and of a workbook
// built through the workbook object, checked with openpyxl (charts, their
// types, series formulas and axis ids; the drawing parts' own reader),
// xmllint against the schema subset, the package lint, LibreOffice and our
// own reader of the saved package.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/BarChartModel.h"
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
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/DrawingText.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokensToText.h"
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
  const auto made = RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "make_frame_books.py")) + " " +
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
  const auto r = RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("xlsx", "lint_xlsx.py")) + " " + Quote(file));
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

  // LibreOffice reads both charts. It keeps no chart sheets: the line chart
  // comes back on a worksheet of the chart sheet's name, from xlsxwriter's
  // package as from ours.
  std::string listings[2];
  const std::filesystem::path packages[2] = {source, saved};
  for (int i = 0; i < 2; ++i) {
    const auto converted = RunCommand(testsupport::OfficeHeadless(dir / "profile") + " --convert-to xlsx --outdir " +
                                      Quote(dir / ("lo" + std::to_string(i))) + " " + Quote(packages[i]) + " 2>&1");
    ASSERT_EQ(0, converted.ExitCode) << converted.Output;
    const auto lo = RunPython(dir, kListCharts, Quote(dir / ("lo" + std::to_string(i)) / packages[i].filename()));
    ASSERT_EQ(0, lo.ExitCode) << lo.Output;
    // LibreOffice numbers the axes anew each time: the lines without ids.
    std::istringstream lines(lo.Output);
    for (std::string line; std::getline(lines, line);)
      listings[i] += line.substr(0, line.rfind(" | ")) + "\n";
  }
  EXPECT_EQ(listings[0], listings[1]);
  EXPECT_NE(std::string::npos, listings[1].find("Sheet1 BarChart | Sheet1!$B$2:$B$4 Sheet1!$C$2:$C$4\n"))
      << listings[1];
  EXPECT_NE(std::string::npos, listings[1].find("Chart1 LineChart | Sheet1!$B$2:$B$4\n")) << listings[1];
  EXPECT_EQ(std::string::npos, listings[1].find("chartsheet")) << listings[1];
}

// A rectangle's text: a paragraph holding a bold red run and a plain one,
// then a centred paragraph.
TDrawingRichString BoxText() {
  TDrawingTextProperties red;
  red.Attributes.Bold = true;
  red.Fill = TSolidFill::CreateIntf(TDrawingColor::FromRgb(0xFF, 0, 0));
  TDrawingTextParagraphs paragraphs;
  paragraphs.emplace_back(TDrawingTextRuns{TDrawingTextRun::Create(u"Bold red", red),
                                           TDrawingTextRun::Create(u" and plain", TDrawingTextProperties())},
                          TDrawingParagraphProperties::Default(), TDrawingTextProperties());
  paragraphs.emplace_back(TDrawingTextRuns{TDrawingTextRun::Create(u"Centred", TDrawingTextProperties())},
                          TDrawingParagraphProperties::Aligned(TDrawingAlignment::Center), TDrawingTextProperties());
  return TDrawingRichString::Create(paragraphs);
}

// A group on F20:J24 of two rectangles joined by a straight connector, from
// site 3 of the first to site 1 of the second, through the drawing's object
// adders as the workbook object uses them.
void AddConnectedPair(TDzvSpreadsheet& book, TSheet& sheet) {
  TEscherDrawing& drawing = TEscherDrawing::Of(sheet.Drawing.get());
  const TSheetAnchorSizes sizes(sheet);
  const TObjectPropertiesRef group =
      TObjectProperties::CreateIntf(TClientAnchor::CreateChecked(0, 20, 0, 6, 0, 24, 0, 10, 0).Dec(), u"Pair");
  group->ShapeProperties = TShapeProperties::CreateIntf();
  group->ShapeProperties->ObjectType = 0;
  group->ChildFrame = TObjectFrame{0, 0, 3000, 1000};
  TEscherSpgrContainerRecord* made = drawing.AddGroup(&book, &sizes, false, nullptr, group.get(), 0);
  ASSERT_NE(nullptr, made);
  const auto member = [&](const char16_t* name, int32_t shapeType, TObjectFrame frame) {
    const TObjectPropertiesRef shape = TObjectProperties::CreateIntf(TClientAnchor::Null(), name);
    shape->ShapeProperties = TShapeProperties::CreateIntf();
    shape->ShapeProperties->ShapeType = shapeType;
    shape->Frame = frame;
    return shape;
  };
  const auto add = [&](const TObjectPropertiesRef& shape) {
    TEscherClientDataRecord* data = drawing.AddObject(&book, &sizes, nullptr, false, made, shape.get(), 0);
    EXPECT_NE(nullptr, data);
    return data != nullptr ? TEscherDrawing::ShapeRecordOf(*data->Parent)->GetShapeId() : 0;
  };
  const int64_t left = add(member(u"Left", 1, TObjectFrame{0, 0, 1000, 1000}));
  const int64_t right = add(member(u"Right", 1, TObjectFrame{2000, 0, 1000, 1000}));
  const TObjectPropertiesRef line = member(u"Joint", 32, TObjectFrame{1000, 500, 1000, 0});
  line->ShapeProperties->IsConnector = true;
  line->ShapeProperties->StartConnection = TShapeConnectionRef::Create(left, 3);
  line->ShapeProperties->EndConnection = TShapeConnectionRef::Create(right, 1);
  add(line);
  drawing.ResolveConnectorRules();
}

// The objects of the first sheet as the drawing reader gives them through
// the workbook object, one line each (members indented): name, object and
// shape type, anchor, connections by the names of the shapes they join,
// fill, and the paragraphs with their alignment and runs (text, bold, fill).
// Comment boxes come last, without their anchors: the reader adds them
// after the drawing, from the legacy drawing, whose anchors are in points.
std::string DescribeObjects(TDzvSpreadsheet& book) {
  book.SetActiveSheet(1);
  std::vector<TShapePropertiesRef> shapes, comments;
  for (int32_t i = 1; i <= book.GetObjectCount(); ++i) {
    TShapePropertiesRef shape;
    book.GetObjectProperties(i, u"", shape, true);
    (shape->ObjectType == 25 ? comments : shapes).push_back(shape);
  }
  shapes.insert(shapes.end(), comments.begin(), comments.end());
  std::map<int64_t, std::string> names;
  const std::function<void(const TShapeProperties&)> name = [&](const TShapeProperties& shape) {
    names[shape.ShapeId] = plat::ToUtf8(shape.ShapeName);
    for (int32_t i = 1; i <= shape.GetChildCount(); ++i) name(*shape.GetChild(i));
  };
  for (const TShapePropertiesRef& shape : shapes) name(*shape);
  const auto fill = [&](const TFillStyleRef& style) -> std::string {
    const auto* solid = dynamic_cast<const ISolidFill*>(style.get());
    if (solid == nullptr) return style ? "fill" : "-";
    uint8_t r = 0, g = 0, b = 0;
    solid->GetColor().ToRgbBytes(nullptr, r, g, b);
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", r, g, b);
    return text;
  };
  std::ostringstream out;
  const std::function<void(const TShapeProperties&, int)> describe = [&](const TShapeProperties& shape, int depth) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << plat::ToUtf8(shape.ShapeName) << " obj "
        << shape.ObjectType << " type " << shape.ShapeType;
    const TClientAnchor& a = shape.ClientAnchor;
    if (!a.IsNull() && shape.ObjectType != 25)
      out << " at " << a.Row1 << ',' << a.Col1 << ',' << a.Row2 << ',' << a.Col2 << " +" << a.Dy1 << ',' << a.Dx1
          << ',' << a.Dy2 << ',' << a.Dx2;
    if (shape.IsConnector)
      out << " joins " << names[shape.StartConnection.GetShapeId()] << ':' << shape.StartConnection.GetSite() << ' '
          << names[shape.EndConnection.GetShapeId()] << ':' << shape.EndConnection.GetSite();
    if (shape.ShapeFill) out << " fill " << (shape.ShapeFill->GetHasFill() ? fill(shape.ShapeFill->GetFillStyle()) : "off");
    for (int32_t p = 0; p < shape.Text.GetParagraphCount(); ++p) {
      const TDrawingTextParagraph& paragraph = shape.Text.GetParagraph(p);
      out << " |";
      if (!paragraph.Properties.Alignment.IsNull())
        out << " algn " << static_cast<int32_t>(paragraph.Properties.Alignment.GetValue());
      for (const TDrawingTextRun& run : paragraph.Runs()) {
        const Nullable<bool>& bold = run.Properties.Attributes.Bold;
        out << " [" << plat::ToUtf8(run.Text) << (bold.IsNull() ? "" : bold.GetValue() ? " b" : " nb")
            << (run.Properties.Fill ? " " + fill(run.Properties.Fill) : "") << ']';
      }
    }
    out << '\n';
    for (int32_t i = 1; i <= shape.GetChildCount(); ++i) describe(*shape.GetChild(i), depth + 1);
  };
  for (const TShapePropertiesRef& shape : shapes) describe(*shape, 0);
  return out.str();
}

// The values formula of a series, as the sheet shows it.
std::string ValuesFormula(TDzvSpreadsheet& book, int32_t sheet, const TXlsxChartSerBase* series) {
  const auto* plotted = dynamic_cast<const TXlsxChartSerBaseWithAxis*>(series);
  if (plotted == nullptr || !plotted->Val || !plotted->Val->Ref || !plotted->Val->Ref->Formula ||
      !plotted->Val->Ref->Formula->HasTokens())
    return "-";
  return plat::ToUtf8(GetFormulaText(*plotted->Val->Ref->Formula->Tokens, 0, 0, 0, book.Model().Sheet(sheet).Cells.get()));
}

// The charts of a workbook as our chart reader gives them: host sheet,
// chart groups with the series formulas, axes with their ids and the ids
// they cross.
std::string DescribeCharts(TDzvSpreadsheet& book) {
  std::ostringstream out;
  for (const xlsx_chart_test_books::THostedChart& chart : xlsx_chart_test_books::HostedCharts(book)) {
    const TXlsxChartPlotArea& plot = *chart.Space->Chart->PlotArea;
    out << "sheet " << chart.SheetIndex << ':';
    for (int32_t g = 0; g < plot.ChartGroups.Count(); ++g) {
      out << " group of " << plot.ChartGroups[g]->SeriesCount();
      for (int32_t s = 0; s < plot.ChartGroups[g]->SeriesCount(); ++s)
        out << ' ' << ValuesFormula(book, chart.SheetIndex, plot.ChartGroups[g]->GetSeries(s));
    }
    for (int32_t i = 0; i < plot.Axes.Count(); ++i) out << " axis " << plot.Axes[i]->AxId << '>' << plot.Axes[i]->CrossAx;
    out << '\n';
  }
  return out.str();
}

// The drawing, chart and chart drawing parts of a package with their
// relationships, each by its name and a digest of its canonical XML: the
// blanks that copied elements carry around their attributes' equals signs
// are no part of the content.
constexpr char kPartDigests[] = R"(import sys, zipfile, hashlib, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
for n in sorted(z.namelist()):
    if n.startswith(('xl/drawings/drawing', 'xl/drawings/chartdrawing', 'xl/drawings/_rels/', 'xl/charts/')):
        canonical = ET.canonicalize(z.read(n).decode('utf-8'))
        print(n, hashlib.sha256(canonical.encode('utf-8')).hexdigest())
)";

// The shapes of the first drawing part as ElementTree reads them: each
// group with its members, each connector with the names of the shapes its
// ends name and their sites, each text body's paragraphs with alignment
// and runs (bold, fill colour).
constexpr char kShapeTree[] = R"(import sys, zipfile, xml.etree.ElementTree as ET
X = '{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/drawings/drawing1.xml'))
names = {c.get('id'): c.get('name') for c in root.iter(X + 'cNvPr')}
def name(e):
    return e.find('.//' + X + 'cNvPr').get('name')
for g in root.iter(X + 'grpSp'):
    print('group', name(g), [c.tag[len(X):] + ' ' + name(c) for c in g if c.tag in (X + 'sp', X + 'cxnSp', X + 'grpSp')])
for c in root.iter(X + 'cxnSp'):
    st, en = c.find('.//' + A + 'stCxn'), c.find('.//' + A + 'endCxn')
    print('connector', name(c), names[st.get('id')], st.get('idx'), names[en.get('id')], en.get('idx'))
for s in root.iter(X + 'sp'):
    body = s.find(X + 'txBody')
    if body is None or not ''.join(t.text or '' for t in body.iter(A + 't')):
        continue
    paragraphs = []
    for p in body.findall(A + 'p'):
        ppr = p.find(A + 'pPr')
        runs = []
        for r in p.findall(A + 'r'):
            rpr = r.find(A + 'rPr')
            colour = rpr.find(A + 'solidFill/' + A + 'srgbClr') if rpr is not None else None
            runs.append((r.find(A + 't').text, rpr.get('b') if rpr is not None else None,
                         colour.get('val') if colour is not None else None))
        paragraphs.append((ppr.get('algn') if ppr is not None else None, runs))
    print('text', name(s), paragraphs)
)";

// A workbook made through the workbook object: a picture, a rectangle with
// two paragraphs, a group of two shapes joined by a connector, a check box,
// a comment and an embedded bar chart of the chart model, with the chart
// sheet of an xlsxwriter package copied in beside it.
TEST(XlsxDrawingFrames, AWorkbookMadeThroughTheWorkbookObject) {
  TempDir dir;
  MakeFrameBooks(dir);
  const auto saved = dir / "made.xlsx";
  const auto again = dir / "made-again.xlsx";
  std::string made;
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
    box->Text = BoxText();
    book.AddAutoShape(box.get());
    book.AddCheckbox(TClientAnchor::CreateChecked(2, 20, 0, 1, 0, 21, 0, 3, 0), TRichString(u"Tick"), u"Tick box",
                     TCellAddress(), 1);
    book.SetComment(2, 2, false, nullptr, u"Tester", TRichString(u"A note"));
    TSheet& sheet = book.Model().Sheet(0);
    AddConnectedPair(book, sheet);
    // The chart, anchored E2:L16.
    bar_chart_model::AddChart(book, 0, TClientAnchor::CreateChecked(0, 2, 0, 5, 0, 16, 0, 12, 0).Dec(), u"Sales",
                              bar_chart_model::BarChart(book, u"Sheet1!$B$2:$B$4", u"Sheet1!$C$2:$C$4"));
    // The chart sheet of the xlsxwriter package.
    TDzvSpreadsheet frames;
    frames.OpenFile(plat::FromUtf8((dir / "frames.xlsx").string()));
    book.InsertSheetsFromWorkbook({2}, 2, &frames);
    made = DescribeObjects(book);
    SaveAs(book, saved);
  }
  const auto listed = RunPython(dir, kListCharts, Quote(saved));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  EXPECT_EQ("Sheet1 BarChart | Sheet1!$B$2:$B$4 Sheet1!$C$2:$C$4 | 500 501\nSheet1 picture\n"
            "Chart1 LineChart | Sheet1!$B$2:$B$4 | 50020001 50020002\nChart1 chartsheet zoom 80 fit True\n",
            listed.Output);
  EXPECT_EQ("", Lint(saved));
  const auto parts = RunPython(dir, kCheckParts, Quote(saved) + " " + Quote(kSchemaDir));
  ASSERT_EQ(0, parts.ExitCode) << parts.Output;
  EXPECT_EQ(std::string::npos, parts.Output.find("SCHEMA")) << parts.Output;
  EXPECT_NE(std::string::npos, parts.Output.find("rels xl/drawings/_rels/drawing1.xml.rels chart:../charts/chart1.xml "
                                                 "image:../media/image1.png"))
      << parts.Output;
  const auto tree = RunPython(dir, kShapeTree, Quote(saved));
  ASSERT_EQ(0, tree.ExitCode) << tree.Output;
  EXPECT_EQ("group Pair ['sp Left', 'sp Right', 'cxnSp Joint']\n"
            "connector Joint Left 3 Right 1\n"
            "text Box [(None, [('Bold red', '1', 'FF0000'), (' and plain', None, None)]), "
            "('ctr', [('Centred', None, None)])]\n"
            "text Tick box [('l', [('Tick', '0', '000000')])]\n",
            tree.Output);

  // Our readers read back what was made, and saving what they read writes
  // the same drawing and chart parts.
  std::string charts;
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(saved.string()));
    EXPECT_EQ(made, DescribeObjects(book));
    charts = DescribeCharts(book);
    SaveAs(book, again);
  }
  EXPECT_EQ("sheet 0: group of 2 =Sheet1!$B$2:$B$4 =Sheet1!$C$2:$C$4 axis 500>501 axis 501>500\n"
            "sheet 1: group of 1 =Sheet1!$B$2:$B$4 axis 50020001>50020002 axis 50020002>50020001\n",
            charts);
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(again.string()));
    EXPECT_EQ(made, DescribeObjects(book));
    EXPECT_EQ(charts, DescribeCharts(book));
  }
  const auto first = RunPython(dir, kPartDigests, Quote(saved));
  const auto second = RunPython(dir, kPartDigests, Quote(again));
  ASSERT_EQ(0, first.ExitCode) << first.Output;
  EXPECT_EQ(first.Output, second.Output);
  EXPECT_EQ(6, std::count(first.Output.begin(), first.Output.end(), '\n')) << first.Output;

  // LibreOffice reads the package: its own copy holds the picture and both
  // charts, the line chart on a worksheet of the chart sheet's name (it
  // keeps no chart sheets, see the test above).
  const auto converted = RunCommand(testsupport::OfficeHeadless(dir / "profile") + " --convert-to xlsx --outdir " +
                                    Quote(dir / "lo") + " " + Quote(saved) + " 2>&1");
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  const auto theirs = RunPython(dir, kListCharts, Quote(dir / "lo" / "made.xlsx"));
  ASSERT_EQ(0, theirs.ExitCode) << theirs.Output;
  for (const char* found : {"Sheet1 BarChart | Sheet1!$B$2:$B$4 Sheet1!$C$2:$C$4 |", "Sheet1 picture\n",
                            "Chart1 LineChart | Sheet1!$B$2:$B$4 |"})
    EXPECT_NE(std::string::npos, theirs.Output.find(found)) << theirs.Output;
  EXPECT_EQ(std::string::npos, theirs.Output.find("chartsheet")) << theirs.Output;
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
