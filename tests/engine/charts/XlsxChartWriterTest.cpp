// The chart part writer: every chart of three writers' workbooks (LibreOffice,
// xlsxwriter, openpyxl) read, written back into a copy of its package and
// checked there by openpyxl, xmllint, an ElementTree comparison with the
// part read (tests/data/charts/chart_writer_check.py) and LibreOffice; the
// caches against the cells, also after rows were inserted; and single
// elements built in memory or read from a snippet, written on their own.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartData.h"
#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartLegend.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartReader.h"
#include "engine/charts/XlsxChartSeries.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/charts/XlsxChartTestBooks.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/charts/XlsxChartWriter.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/formulas/TextToTokens.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace xlsx_chart_writer_test {

using biff8test::DataPath;
using testing::Quote;
using testing::RunCommand;
using testing::RunPython;
using testing::TempDir;
using namespace xlsx_chart_test_books;

std::string Utf8(const plat::UString& text) { return plat::ToUtf8(text); }

// Runs one subcommand of chart_writer_check.py; a non-zero exit is recorded with the output, which
// is still returned so the caller's checks also run.
std::string Check(const std::string& args) {
  const auto result =
      RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "chart_writer_check.py")) + " " + args);
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  return result.Output;
}

void WriteBytes(const std::filesystem::path& path, const plat::TBytes& bytes) {
  // Part paths reach into folders such as xl/charts, which are made first.
  std::filesystem::create_directories(path.parent_path());
  testing::WriteFile(path, bytes);
}

std::string RelsXml(plat::UStringView source, const std::vector<TXlsxChartPartRelationship>& relationships) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const TXlsxChartPartRelationship& rel : relationships) {
    // Target mode 1 is written as External with the target as given; other targets are made
    // relative to the source part, as package relationships are read from the part's own folder.
    const plat::UString target = rel.TargetMode == 1 ? rel.Target : UriMakeRelative(source, rel.Target);
    xml += "<Relationship Id=\"" + Utf8(rel.Id) + "\" Type=\"" + Utf8(rel.Type) + "\" Target=\"" + Utf8(target) +
           "\"" + (rel.TargetMode == 1 ? " TargetMode=\"External\"" : "") + "/>";
  }
  return xml + "</Relationships>";
}

std::filesystem::path RelsPath(const std::filesystem::path& tree, const std::string& part) {
  // E.g. part xl/charts/chart1.xml gives tree/xl/charts/_rels/chart1.xml.rels.
  const std::filesystem::path p(part);
  return tree / p.parent_path() / "_rels" / (p.filename().string() + ".rels");
}

// Writes each chart of book into tree at its part's name (parts lists them
// in the same order), with its relationships and the parts they need.
void WriteTree(TDzvSpreadsheet& book, const std::vector<std::string>& parts, const std::filesystem::path& tree) {
  // HostedCharts lists the charts in sheet and drawing order, the order the "parts" subcommand is
  // assumed to list the part names in; the ASSERT returns early on a count mismatch.
  const std::vector<THostedChart> charts = HostedCharts(book);
  ASSERT_EQ(parts.size(), charts.size());
  std::string types;
  for (size_t i = 0; i < charts.size(); ++i) {
    // Each chart is written with its own host sheet, so its formulas and caches are read from that
    // sheet's cells.
    TXlsxChartHost host;
    host.Workbook = &book;
    host.Cells = book.Model().Sheet(charts[i].SheetIndex).Cells.get();
    host.SheetIndex = charts[i].SheetIndex;
    // Part names start with "/", as WriteXlsxChartPart takes them; the tree path drops it.
    const plat::UString partName = u"/" + plat::FromUtf8(parts[i]);
    const TXlsxChartPartOutput out =
        WriteXlsxChartPart(*charts[i].Space, host, partName, static_cast<int32_t>(i) + 1);
    WriteBytes(tree / parts[i], out.Bytes);
    testing::WriteFile(RelsPath(tree, parts[i]), RelsXml(partName, out.Relationships));
    for (const TXlsxChartExtraPart& extra : out.Parts) {
      // substr(1) drops the leading "/" to get a path inside the tree.
      const std::string name = Utf8(extra.PartName).substr(1);
      WriteBytes(tree / name, extra.Data);
      // The _rels folder is made for every extra part, also when it has no relationships.
      std::filesystem::create_directories(RelsPath(tree, name).parent_path());
      if (!extra.Relationships.empty())
        testing::WriteFile(RelsPath(tree, name), RelsXml(extra.PartName, extra.Relationships));
      // Each extra part's name and content type go on one line of content_types.txt in the tree.
      types += name + " " + Utf8(extra.ContentType) + "\n";
    }
  }
  testing::WriteFile(tree / "content_types.txt", types);
}

std::vector<std::string> Lines(const std::string& text) {
  // Splits on '\n', keeping a last line without a newline and dropping empty lines: "a\n\nb" gives
  // {"a", "b"}.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The package file with every chart part replaced by the one we write.
std::filesystem::path WriteBack(TDzvSpreadsheet& book, const std::filesystem::path& source, const TempDir& dir,
                                const std::string& name) {
  // The part names come from the source package, one a line, in the order WriteTree expects.
  const std::vector<std::string> parts = Lines(Check("parts " + Quote(source)));
  const auto tree = dir / (name + ".tree");
  WriteTree(book, parts, tree);
  const auto dest = dir / (name + ".xlsx");
  // "assemble" builds dest from the source package and the written tree, as the test comments
  // describe the result: the package with its chart parts replaced.
  Check("assemble " + Quote(source) + " " + Quote(tree) + " " + Quote(dest));
  return dest;
}

// The oracle's walk of a package without its cache lines (the caches are
// compared with the cells on their own).
std::string TreeWithoutCaches(const std::filesystem::path& file) {
  const auto result = RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "xlsx_chart_tree.py")) + " " +
                                 Quote(file));
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  std::string out;
  for (const std::string& line : Lines(result.Output))
    if (line.rfind("cache ", 0) != 0) out += line + "\n";
  return out;
}

TEST(XlsxChartWriterTest, ChartsOfThreeWritersWriteBackIntoTheirPackages) {
  TBooks books;
  // edited.xlsx: writer.xlsx with kept extensions, a data workbook and user
  // shapes on its first chart. openpyxl reads no chart with a data workbook
  // (it looks for its relationship id without namespace).
  const std::vector<std::pair<std::filesystem::path, bool>> files = {{DataPath("charts", "chart_kinds.xlsx"), true},
                                                                     {books / "writer.xlsx", true},
                                                                     {books / "openpyxl.xlsx", true},
                                                                     {books / "edited.xlsx", false}};
  // The flag says whether openpyxl can read the file's charts; edited.xlsx is compared without
  // openpyxl for the reason given above.
  for (size_t f = 0; f < files.size(); ++f) {
    const std::filesystem::path& file = files[f].first;
    const bool openpyxlReadsCharts = files[f].second;
    SCOPED_TRACE(file.string());
    TDzvSpreadsheet book;
    Open(book, file);
    // Each file gets its own names (written0, written1, …) in the shared folder, so later files do
    // not overwrite earlier ones.
    const std::filesystem::path written = WriteBack(book, file, books.Dir, "written" + std::to_string(f));

    // Every chart part is well-formed XML.
    for (const std::string& part : Lines(Check("parts " + Quote(file)))) {
      // unzip -p writes the part to standard output and xmllint reads it from standard input
      // ("-"), checking only that it parses.
      const auto lint = RunCommand("cd " + Quote(books.Dir.Path()) + " && unzip -p " + Quote(written) + " " + part +
                                   " | xmllint --noout -");
      EXPECT_EQ(0, lint.ExitCode) << part << "\n" << lint.Output;
    }
    // openpyxl loads the package and finds the same charts, groups, series
    // references, titles and axis ids (it cannot load LibreOffice's file,
    // whose number cache holds the category texts: there the oracle walk
    // below stands alone); the oracle walk agrees but for the caches.
    if (openpyxlReadsCharts) {
      const std::string ours = Check("summary " + Quote(written));
      const auto theirs = RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "chart_writer_check.py")) +
                                     " summary " + Quote(file));
      // The summary must mention at least one series, so an empty summary cannot pass by matching
      // an empty summary of the source.
      EXPECT_NE(std::string::npos, ours.find(" ser ")) << ours;
      // The source's summary counts only when openpyxl could load the source; otherwise the oracle
      // walk below stands alone.
      if (theirs.ExitCode == 0) {
        EXPECT_EQ(theirs.Output, ours);
      }
    }
    EXPECT_EQ(TreeWithoutCaches(file), TreeWithoutCaches(written));
    // The parts differ from the parts read only as listed in the script.
    EXPECT_EQ("ok\n", Check("compare " + Quote(file) + " " + Quote(written)));
    // Every cache holds the cells.
    EXPECT_EQ(0u, Check("caches " + Quote(written)).rfind("ok ", 0)) << Check("caches " + Quote(written));

    // LibreOffice reads the package we wrote and writes as many charts with
    // the same series references (it turns a surface chart into 3-D bars,
    // and writes number caches openpyxl cannot load: ElementTree reads them).
    const auto lo = books.Dir / ("lo" + std::to_string(f));
    const auto converted = RunCommand("soffice --headless -env:UserInstallation=file://" +
                                      (books.Dir / "profile").string() + " --convert-to xlsx --outdir " + Quote(lo) +
                                      " " + Quote(written));
    ASSERT_EQ(0, converted.ExitCode) << converted.Output;
    // LibreOffice writes its file under the input's name into lo, so both packages are compared by
    // their series references.
    EXPECT_EQ(Check("refs " + Quote(written)), Check("refs " + Quote(lo / written.filename())));
  }
}

// The series formulas of every chart part of a package with their caches,
// one reference a line: "formula|value;value;..." ("-" for no point).
std::string FormulasAndCaches(const TempDir& dir, const std::filesystem::path& file) {
  // The numRef references of a part are printed before its strRef references; multi-level
  // references are not printed.
  const auto result = RunPython(dir, R"(import sys, zipfile, xml.etree.ElementTree as ET
sys.path.insert(0, sys.argv[2])
import chart_writer_check as k
z = zipfile.ZipFile(sys.argv[1])
for part in k.chart_parts(z):
    for ref in list(ET.fromstring(z.read(part)).iter(k.C + 'numRef')) + \
               list(ET.fromstring(z.read(part)).iter(k.C + 'strRef')):
        f = ref.find(k.C + 'f').text
        cache = ref.find(k.C + 'numCache')
        cache = cache if cache is not None else ref.find(k.C + 'strCache')
        n = int(cache.find(k.C + 'ptCount').get('val'))
        pts = {int(p.get('idx')): p.find(k.C + 'v').text for p in cache.iter(k.C + 'pt')}
        print(f + '|' + ';'.join(pts.get(i, '-') for i in range(n)))
)", Quote(file) + " " + Quote(DataPath("charts", "")));
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  return result.Output;
}

// The row numbers of a formula text moved down by rows.
std::string ShiftRows(const std::string& formula, int32_t rows) {
  // Rows are moved only where a '$' is followed by digits; column letters and rows without '$'
  // stay as they are.
  std::string out;
  for (size_t i = 0; i < formula.size(); ++i) {
    out += formula[i];
    if (formula[i] == '$' && i + 1 < formula.size() && std::isdigit(static_cast<unsigned char>(formula[i + 1]))) {
      size_t end = i + 1;
      while (end < formula.size() && std::isdigit(static_cast<unsigned char>(formula[end]))) ++end;
      // E.g. "Data!$B$2:$B$5" moved by 3 gives "Data!$B$5:$B$8".
      out += std::to_string(std::stoi(formula.substr(i + 1, end - i - 1)) + rows);
      i = end - 1;
    }
  }
  return out;
}

TEST(XlsxChartWriterTest, InsertedRowsMoveTheFormulasAndKeepTheCaches) {
  TBooks books;
  TDzvSpreadsheet book;
  Open(book, books / "writer.xlsx");
  const std::string before = FormulasAndCaches(books.Dir, WriteBack(book, books / "writer.xlsx", books.Dir, "before"));
  // A known series of the workbook: B2:B5 of sheet Data with its four cached values.
  ASSERT_NE(std::string::npos, before.find("Data!$B$2:$B$5|10;-5;20;40")) << before;

  // Three rows go in above the data of sheet Data.
  book.SetActiveSheet(1);
  // Sheet index 1 is taken here to be the sheet Data, as the comment above says; the formulas
  // written after this must point three rows lower.
  book.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 3, 1), 1, 1, 1, 2, 2, nullptr, 0, 0);
  const std::string after = FormulasAndCaches(books.Dir, WriteBack(book, books / "writer.xlsx", books.Dir, "after"));
  std::string expected;
  for (const std::string& line : Lines(before))
    expected += ShiftRows(line.substr(0, line.find('|')), 3) + line.substr(line.find('|')) + "\n";
  EXPECT_EQ(expected, after);
}

// ---------------------------------------------------------------------------
// Single elements

TXlsxChartPartOutput WriteSpaceOutput(const TXlsxChartSpace& space, TDzvSpreadsheet* book = nullptr,
                                      int32_t chartNumber = 1) {
  // Without a workbook the host has no cells, so formulas are not evaluated and no caches come
  // from cells.
  TXlsxChartHost host;
  host.Workbook = book;
  host.Cells = book ? book->Model().Sheet(0).Cells.get() : nullptr;
  // The part name follows the chart number: chart 3 is written as /xl/charts/chart3.xml.
  return WriteXlsxChartPart(space, host, u"/xl/charts/chart" + plat::IntToStr(chartNumber) + u".xml", chartNumber);
}

// The part's text, empty elements written "<x/>".
std::string Compact(const plat::TBytes& bytes) {
  std::string xml(bytes.begin(), bytes.end());
  // The search restarts at the same place since erase moved the text left: "<c:layout />" becomes
  // "<c:layout/>".
  for (size_t at = xml.find(" />"); at != std::string::npos; at = xml.find(" />", at)) xml.erase(at, 1);
  return xml;
}

std::string WriteSpace(const TXlsxChartSpace& space, TDzvSpreadsheet* book = nullptr) {
  return Compact(WriteSpaceOutput(space, book).Bytes);
}

std::string Plot(const std::string& plotChildren, TDzvSpreadsheet* book = nullptr) {
  // Wraps the plot area's children in a chart, reads them as a chart space and writes it back, so
  // each case shows what the writer makes of the parsed values.
  return WriteSpace(*ReadSpace("<c:chart><c:plotArea>" + plotChildren + "</c:plotArea></c:chart>", book), book);
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  // The search moves one character at a time, so overlapping occurrences count too.
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(XlsxChartWriterTest, ChartSpaceStyleDateSystemAndLanguage) {
  TXlsxChartSpace space;
  space.Style = 2;
  // Style 2 is written once as a plain c:style, without any AlternateContent around it.
  std::string xml = WriteSpace(space);
  EXPECT_EQ(1u, Count(xml, "<c:style val=\"2\"/>")) << xml;
  EXPECT_EQ(std::string::npos, xml.find("AlternateContent"));
  // False is written; an empty language is not.
  EXPECT_NE(std::string::npos, xml.find("<c:date1904 val=\"0\"/>")) << xml;
  // Only the language and the print settings are left out; date1904 is written even when false.
  EXPECT_EQ(std::string::npos, xml.find("c:lang"));
  EXPECT_EQ(std::string::npos, xml.find("printSettings"));

  space.Style = 102;
  xml = WriteSpace(space);
  // Style 102 goes into a c14 choice with a fallback of c:style 2, so a reader that does not know
  // c14 still gets a style.
  EXPECT_NE(std::string::npos,
            xml.find("<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
                     "<mc:Choice xmlns:c14=\"http://schemas.microsoft.com/office/drawing/2007/8/2/chart\" "
                     "Requires=\"c14\"><c14:style val=\"102\"/></mc:Choice><mc:Fallback><c:style val=\"2\"/>"
                     "</mc:Fallback></mc:AlternateContent>"))
      << xml;
}

TEST(XlsxChartWriterTest, ChartPlotAreaAndViewValues) {
  TXlsxChartSpace space;
  space.Chart = std::make_unique<TXlsxChartChartRecord>();
  space.Chart->PlotArea = std::make_unique<TXlsxChartPlotArea>();
  // The value 7 is written as "zero" in the output below.
  space.Chart->DispBlanksAs = static_cast<TXlsxChartDispBlanksAs>(7);
  space.Chart->View3D = std::make_unique<TXlsxChartView3D>();
  // A rotation of -120 is written as -90 and a perspective of 300 as 240: both values are brought
  // into range, not copied.
  space.Chart->View3D->RotX = -120;
  std::string xml = WriteSpace(space);
  // A plot area without layout holds an empty layout.
  EXPECT_NE(std::string::npos, xml.find("<c:plotArea><c:layout/></c:plotArea>")) << xml;
  // An empty layout element is written for a plot area that has none.
  EXPECT_NE(std::string::npos, xml.find("<c:dispBlanksAs val=\"zero\"/>")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<c:rotX val=\"-90\"/>")) << xml;
  // Perspective 30 is the default.
  EXPECT_EQ(std::string::npos, xml.find("perspective")) << xml;
  // Perspective 30 is left out as the default; 300 is set to see the upper bound.
  space.Chart->View3D->Perspective = 300;
  xml = WriteSpace(space);
  EXPECT_NE(std::string::npos, xml.find("<c:perspective val=\"240\"/>")) << xml;
}

TEST(XlsxChartWriterTest, GroupValuesByTheirFamily) {
  struct TCase {
    const char* Plot;
    const char* Expected;
    const char* Absent;
  };
  const TCase cases[] = {
      {"<c:barChart><c:grouping val=\"standard\"/></c:barChart>", "<c:grouping val=\"clustered\"/>", nullptr},
      {"<c:bar3DChart><c:grouping val=\"standard\"/><c:gapDepth val=\"150\"/></c:bar3DChart>",
       "<c:grouping val=\"standard\"/>", "gapDepth"},
      {"<c:bar3DChart><c:gapDepth val=\"219\"/></c:bar3DChart>", "<c:gapDepth val=\"219\"/>", nullptr},
      {"<c:lineChart><c:grouping val=\"clustered\"/></c:lineChart>", "<c:grouping val=\"standard\"/>", "c:marker"},
      {"<c:ofPieChart><c:splitType val=\"cust\"/></c:ofPieChart>", "<c:splitType val=\"cust\"/>", "custSplit"},
      {"<c:lineChart><c:dropLines/></c:lineChart>", "<c:dropLines/>", nullptr},
      {"<c:bubbleChart><c:bubble3D val=\"1\"/></c:bubbleChart>", "<c:bubble3D val=\"1\"/>", nullptr},
      {"<c:scatterChart><c:ser><c:marker><c:symbol val=\"none\"/><c:size val=\"9\"/></c:marker></c:ser>"
       "</c:scatterChart>",
       "<c:symbol val=\"none\"/>", "c:size"},
  };
  // Each case reads a group, writes it and looks for the expected element and, where given, a
  // piece that must be gone: a bar grouping standard becomes clustered, a line grouping clustered
  // becomes standard, a bar3D gapDepth of 150 is dropped while 219 stays, and a marker with symbol
  // none loses its size.
  for (const TCase& c : cases) {
    const std::string xml = Plot(c.Plot);
    EXPECT_NE(std::string::npos, xml.find(c.Expected)) << c.Plot << "\n" << xml;
    if (c.Absent) {
      EXPECT_EQ(std::string::npos, xml.find(c.Absent)) << c.Plot << "\n" << xml;
    }
  }
}

TEST(XlsxChartWriterTest, ValuesOutOfRangeAreBroughtIntoIt) {
  auto space = ReadSpace(
      "<c:chart><c:plotArea><c:scatterChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
      "<c:marker><c:symbol val=\"circle\"/></c:marker>"
      "<c:trendline><c:trendlineType val=\"poly\"/></c:trendline>"
      "<c:trendline><c:trendlineType val=\"movingAvg\"/></c:trendline>"
      "<c:trendline><c:trendlineType val=\"linear\"/></c:trendline>"
      "</c:ser></c:scatterChart>"
      "<c:valAx><c:axId val=\"1\"/><c:scaling><c:logBase val=\"10\"/></c:scaling><c:crossAx val=\"2\"/></c:valAx>"
      "<c:valAx><c:axId val=\"2\"/><c:scaling><c:logBase val=\"1\"/></c:scaling><c:crossAx val=\"1\"/></c:valAx>"
      "<c:catAx><c:axId val=\"3\"/><c:crossAx val=\"1\"/><c:lblOffset val=\"100\"/></c:catAx>"
      "</c:plotArea></c:chart>");
  // The values out of range are set on the parsed model, after reading, so the writer alone must
  // bring them into range.
  auto& series = dynamic_cast<TXlsxChartScatterSer&>(*space->Chart->PlotArea->ChartGroups.GetItem(0)->GetSeries(0));
  series.Marker->Size = 100;
  series.Trendlines[0]->Order = 9;
  series.Trendlines[1]->Period = 0;
  const std::string xml = WriteSpace(*space);
  // Marker size 100 is written as 72, the polynomial order 9 as 6 and the moving-average period 0
  // as 2.
  EXPECT_NE(std::string::npos, xml.find("<c:size val=\"72\"/>")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<c:order val=\"6\"/>")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<c:period val=\"2\"/>")) << xml;
  // Only the polynomial has an order, only the moving average a period.
  EXPECT_EQ(1u, Count(xml, "<c:order val=\"6\"/>"));
  // One period and one order of 6 only: the series' own c:order stays 0, so the polynomial is the
  // only trendline written with an order, and the linear one gets neither.
  EXPECT_EQ(1u, Count(xml, "c:period"));
  // The second axis' log base of 1 is dropped, so one logBase remains, the first axis' 10.
  EXPECT_EQ(1u, Count(xml, "c:logBase")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<c:logBase val=\"10\"/>"));
  EXPECT_NE(std::string::npos, xml.find("<c:lblOffset val=\"100\"/>"));
}

TEST(XlsxChartWriterTest, PercentsReadAreWrittenBackUnchanged) {
  for (int percent : {0, 1, 7, 55, 150, 219, 300, 500}) {
    const std::string value = std::to_string(percent);
    // Gap width and overlap are read and written as file percents, so each value must come back
    // unchanged.
    const std::string xml = Plot("<c:barChart><c:gapWidth val=\"" + value + "\"/><c:overlap val=\"-" + value +
                                 "\"/></c:barChart>");
    EXPECT_NE(std::string::npos, xml.find("<c:gapWidth val=\"" + value + "\"/>")) << xml;
    // For 0 the read text is "-0", whose written form is not checked.
    if (percent != 0) {
      EXPECT_NE(std::string::npos, xml.find("<c:overlap val=\"-" + value + "\"/>")) << xml;
    }
  }
}

TEST(XlsxChartWriterTest, CrossingKindOutsideItsRangeIsAnInternalError) {
  auto space = ReadSpace(
      "<c:chart><c:plotArea><c:valAx><c:axId val=\"1\"/><c:crossAx val=\"2\"/></c:valAx></c:plotArea></c:chart>");
  // 7 is set directly on the parsed axis; the writer rejects it with an exception of error code 0
  // rather than writing a value.
  space->Chart->PlotArea->Axes.GetItem(0)->Crosses = static_cast<TXlsxChartCrosses>(7);
  try {
    WriteSpace(*space);
    FAIL() << "no error";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(0, e.ErrorCode);
  }
}

TEST(XlsxChartWriterTest, UserShapesOfTheThirdChart) {
  auto space = ReadSpace("<c:chart/>");
  space->UserShapes = std::make_unique<TChartShapePropsList>();
  // An empty shape list writes no userShapes element; it is written only once the list holds a
  // shape.
  std::string xml = WriteSpace(*space);
  EXPECT_EQ(std::string::npos, xml.find("userShapes"));
  space->UserShapes->Add(std::make_unique<TChartShapeProps>());
  // Chart number 3: the relationship id and the drawing part name take that number, rId3 and
  // chartdrawing3.xml.
  const TXlsxChartPartOutput out = WriteSpaceOutput(*space, nullptr, 3);
  xml = Compact(out.Bytes);
  EXPECT_NE(std::string::npos, xml.find("<c:userShapes r:id=\"rId3\"/>")) << xml;
  ASSERT_EQ(1u, out.Relationships.size());
  EXPECT_EQ("rId3", Utf8(out.Relationships[0].Id));
  EXPECT_EQ("/xl/drawings/chartdrawing3.xml", Utf8(out.Relationships[0].Target));
  EXPECT_EQ("http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartUserShapes",
            Utf8(out.Relationships[0].Type));
}

TEST(XlsxChartWriterTest, LeaderLinesOfSeriesLabelsGoToTheExtension) {
  const std::string labels =
      "<c:dLbls><c:showVal val=\"1\"/><c:showLeaderLines val=\"1\"/><c:leaderLines/>"
      "<c:extLst><c:ext uri=\"{02D57815-91ED-43cb-92C2-25804820EDAC}\"><c15:showDataLabelsRange val=\"1\"/>"
      "</c:ext></c:extLst></c:dLbls>";
  std::string xml = Plot("<c:lineChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>" + labels +
                         "</c:ser></c:lineChart>");
  // A line series keeps plain showLeaderLines at 0 and puts the real value and the leader lines
  // into the c15 extension, followed by the kept cell-range extension.
  EXPECT_NE(std::string::npos,
            xml.find("<c:showLeaderLines val=\"0\"/><c:extLst><c:ext uri=\"{CE6537A1-D6FC-4f65-9D91-7224C49458BB}\" "
                     "xmlns:c15=\"http://schemas.microsoft.com/office/drawing/2012/chart\"><c15:showLeaderLines "
                     "val=\"1\"/><c15:leaderLines/></c:ext><c:ext xmlns:c15"))
      << xml;
  // A pie series writes its leader lines plainly.
  xml = Plot("<c:pieChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>" + labels + "</c:ser></c:pieChart>");
  // A pie series keeps showLeaderLines 1 and leaderLines in place, with no c15 copy.
  EXPECT_NE(std::string::npos, xml.find("<c:showLeaderLines val=\"1\"/><c:leaderLines/>")) << xml;
  // The kept cell-range extension stays in every form, also in a group's
  // labels.
  EXPECT_NE(std::string::npos, xml.find("showDataLabelsRange")) << xml;
  // The same labels on a bar group lose the leader lines entirely but keep their extension list.
  xml = Plot("<c:barChart>" + labels + "</c:barChart>");
  EXPECT_EQ(std::string::npos, xml.find("LeaderLines")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<c:extLst><c:ext xmlns:c15")) << xml;
}

// A workbook whose sheet Data holds in A1:A3 1, nothing, 3, in B1 #N/A, in
// B2 0.5 formatted "0%".
std::unique_ptr<TDzvSpreadsheet> CellsBook() {
  // NewFile(1) makes a one-sheet workbook; SetCellValue takes row then column, so (1, 2) is B1.
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  book->SetActiveSheetName(u"Data");
  book->SetCellValue(1, 1, TCellValue::FromNumber(1), -1);
  book->SetCellValue(3, 1, TCellValue::FromNumber(3), -1);
  book->SetCellValue(1, 2, TCellValue::FromFormula(TFormula::Create(u"=NA()")), -1);
  book->SetCellValue(2, 2, TCellValue::FromNumber(0.5), -1);
  // A copy of format 0 with a percent format is added, and its new index is set on B2.
  TDzvFormat percent = book->GetFormat(0);
  percent.Format = u"0%";
  book->SetCellFormat(2, 2, book->AddFormat(percent));
  // Recalculating gives B1's formula its #N/A result before any cache is computed from the cells.
  book->Recalc(true);
  return book;
}

std::string Ref(const std::string& kind, const std::string& formula, const std::string& cache = "") {
  // E.g. Ref("numRef", "Data!$A$1") gives "<c:numRef><c:f>Data!$A$1</c:f></c:numRef>", with an
  // optional cache after the formula.
  return "<c:" + kind + "><c:f>" + formula + "</c:f>" + cache + "</c:" + kind + ">";
}

TEST(XlsxChartWriterTest, CachesAreComputedFromTheCells) {
  auto book = CellsBook();
  // Series 0 has categories B1:B2 as texts and values A1:A3; series 1 reads B1:B2 as numbers, so
  // the same cells are cached both ways.
  const std::string xml = Plot("<c:lineChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
                               "<c:cat>" + Ref("strRef", "Data!$B$1:$B$2") + "</c:cat>"
                               "<c:val>" + Ref("numRef", "Data!$A$1:$A$3") + "</c:val></c:ser>"
                               "<c:ser><c:idx val=\"1\"/><c:order val=\"1\"/>"
                               "<c:val>" + Ref("numRef", "Data!$B$1:$B$2") + "</c:val></c:ser></c:lineChart>",
                               book.get());
  // 1, empty, 3: three points, the empty one left out.
  EXPECT_NE(std::string::npos,
            xml.find("<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"3\"/><c:pt idx=\"0\">"
                     "<c:v>1</c:v></c:pt><c:pt idx=\"2\"><c:v>3</c:v></c:pt></c:numCache>"))
      << xml;
  // An error stays an error in a number cache; texts show the format.
  EXPECT_NE(std::string::npos, xml.find("<c:pt idx=\"0\"><c:v>#N/A</c:v></c:pt><c:pt idx=\"1\"><c:v>0.5</c:v>"))
      << xml;
  // The same two cells as texts: B1's error as #N/A and B2 as "50%" through its format, while the
  // number cache above keeps 0.5.
  EXPECT_NE(std::string::npos,
            xml.find("<c:strCache><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>#N/A</c:v></c:pt><c:pt idx=\"1\">"
                     "<c:v>50%</c:v></c:pt></c:strCache>"))
      << xml;
  // The number cache takes the format of the range's first cell.
  const std::string percentFirst =
      Plot("<c:lineChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:val>" + Ref("numRef", "Data!$B$2") +
               "</c:val></c:ser></c:lineChart>",
           book.get());
  // A range of B2 alone takes B2's "0%" as its format code, and the value stays 0.5.
  EXPECT_NE(std::string::npos, percentFirst.find("<c:numCache><c:formatCode>0%</c:formatCode><c:ptCount val=\"1\"/>"
                                                 "<c:pt idx=\"0\"><c:v>0.5</c:v></c:pt></c:numCache>"))
      << percentFirst;
}

TEST(XlsxChartWriterTest, MultiLevelCategoriesHaveTheirInnermostLevelFirst) {
  auto book = CellsBook();
  // Builds a bar series with multi-level categories from the given range and returns the written
  // part.
  const auto categories = [&](const std::string& formula) {
    return Plot("<c:barChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:cat>" +
                    Ref("multiLvlStrRef", formula) + "</c:cat></c:ser></c:barChart>",
                book.get());
  };
  // Two rows, three columns: three points, the second row first.
  std::string xml = categories("Data!$A$1:$C$2");
  // A1:C2: the points run along the 3 columns, the levels are the rows; row 2 (empty, 50%, empty)
  // comes first with only point 1, then row 1 (1, #N/A, empty) with points 0 and 1.
  EXPECT_NE(std::string::npos, xml.find("<c:multiLvlStrCache><c:ptCount val=\"3\"/><c:lvl><c:pt idx=\"1\"><c:v>50%"
                                        "</c:v></c:pt></c:lvl><c:lvl><c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt "
                                        "idx=\"1\"><c:v>#N/A</c:v></c:pt></c:lvl></c:multiLvlStrCache>"))
      << xml;
  // Three rows, two columns: the levels stand in the columns, the last one
  // innermost.
  xml = categories("Data!$A$1:$B$3");
  // A1:B3: the points run along the 3 rows; column B (#N/A, 50%, empty) comes first, then column A
  // (1, empty, 3) with points 0 and 2.
  EXPECT_NE(std::string::npos, xml.find("<c:multiLvlStrCache><c:ptCount val=\"3\"/><c:lvl><c:pt idx=\"0\"><c:v>#N/A"
                                        "</c:v></c:pt><c:pt idx=\"1\"><c:v>50%</c:v></c:pt></c:lvl><c:lvl><c:pt "
                                        "idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"2\"><c:v>3</c:v></c:pt></c:lvl>"))
      << xml;
}

TEST(XlsxChartWriterTest, FormulaThatCannotBeEvaluatedKeepsItsStoredCache) {
  auto book = CellsBook();
  const std::string cache =
      "<c:numCache><c:formatCode>0.0</c:formatCode><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>4</c:v></c:pt>"
      "<c:pt idx=\"1\"><c:v>5.5</c:v></c:pt></c:numCache>";
  // [1] refers to an external workbook, so the cells cannot be read; the cache read from the file
  // is written back with its format 0.0 and its two points.
  const std::string xml = Plot("<c:lineChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:val>" +
                                   Ref("numRef", "[1]Other!$A$1:$A$2", cache) + "</c:val></c:ser></c:lineChart>",
                               book.get());
  EXPECT_NE(std::string::npos, xml.find("<c:numCache><c:formatCode>0.0</c:formatCode><c:ptCount val=\"2\"/>"
                                        "<c:pt idx=\"0\"><c:v>4</c:v></c:pt><c:pt idx=\"1\"><c:v>5.5</c:v></c:pt>"))
      << xml;
}

TEST(XlsxChartWriterTest, EverySetOfErrorBarsAndTrendlineIsWritten) {
  const std::string xml = Plot(
      "<c:scatterChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
      "<c:trendline><c:trendlineType val=\"linear\"/></c:trendline>"
      "<c:trendline><c:trendlineType val=\"exp\"/></c:trendline>"
      "<c:errBars><c:errDir val=\"x\"/><c:errValType val=\"percentage\"/><c:val val=\"5\"/></c:errBars>"
      "<c:errBars><c:errDir val=\"y\"/><c:errValType val=\"stdErr\"/></c:errBars>"
      "</c:ser></c:scatterChart><c:barChart><c:ser><c:idx val=\"1\"/><c:order val=\"1\"/>"
      "<c:errBars><c:errValType val=\"fixedVal\"/></c:errBars></c:ser></c:barChart>");
  // Both trendlines and all three sets of error bars are written, none merged or dropped.
  EXPECT_EQ(2u, Count(xml, "<c:trendline>")) << xml;
  EXPECT_EQ(3u, Count(xml, "<c:errBars>")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<c:errDir val=\"x\"/><c:errBarType val=\"both\"/>"
                                        "<c:errValType val=\"percentage\"/>"));
  // An x set gets an errBarType of both written after its direction, and the y set keeps its
  // direction.
  EXPECT_NE(std::string::npos, xml.find("<c:errDir val=\"y\"/>"));
  // A bar series' bars without direction stay without one.
  EXPECT_NE(std::string::npos, xml.find("<c:errBars><c:errBarType val=\"both\"/><c:errValType val=\"fixedVal\"/>"))
      << xml;
}

TEST(XlsxChartWriterTest, ChartDataWorkbookIsWrittenWithItsRelationship) {
  TBooks books;
  TDzvSpreadsheet book;
  Open(book, books / "edited.xlsx");
  const std::vector<THostedChart> charts = HostedCharts(book);
  ASSERT_FALSE(charts.empty());
  // The first chart of edited.xlsx carries a data workbook, read as ExternalData.
  ASSERT_TRUE(charts[0].Space->ExternalData);
  const TXlsxChartPartOutput out = WriteSpaceOutput(*charts[0].Space, &book, 1);
  const std::string xml = Compact(out.Bytes);
  // The user shapes keep rId1; the data workbook takes the next.
  EXPECT_NE(std::string::npos, xml.find("<c:externalData r:id=\"rId2\"><c:autoUpdate val=\"0\"/></c:externalData>"))
      << xml;
  // The data workbook relationship is listed first with rId2 although the user shapes keep rId1.
  ASSERT_EQ(2u, out.Relationships.size());
  EXPECT_EQ("rId2", Utf8(out.Relationships[0].Id));
  EXPECT_EQ("rId1", Utf8(out.Relationships[1].Id));
  ASSERT_EQ(1u, out.Parts.size());
  // The one extra part is the data workbook itself, at the name its relationship targets.
  EXPECT_EQ(Utf8(out.Relationships[0].Target), Utf8(out.Parts[0].PartName));
  EXPECT_EQ("embedded data workbook", std::string(out.Parts[0].Data.begin(), out.Parts[0].Data.end()));
}

TEST(XlsxChartWriterTest, ChartPartGoesIntoAPackageWithItsRelationships) {
  TBooks books;
  TDzvSpreadsheet book;
  Open(book, books / "edited.xlsx");
  const std::vector<THostedChart> charts = HostedCharts(book);
  ASSERT_FALSE(charts.empty());
  TXlsxChartHost host;
  host.Workbook = &book;
  host.Cells = book.Model().Sheet(charts[0].SheetIndex).Cells.get();
  plat::TMemoryStream stream;
  {
    TOpenXmlWriter writer(&stream, false, true);
    // The drawing writer shares the package writer, so the chart, its user shapes and its data
    // workbook go into the same package.
    TXlsxDrawingWriter drawing(writer, &book.Model());
    // The data workbook's name is taken already: it gets another.
    writer.WritePart(u"/xl/embeddings/data.bin", u"application/octet-stream", testing::ToBytes("other"));
    // data.bin is written first, so the chart's data workbook must take another name, data1.bin,
    // while data.bin keeps "other".
    WriteXlsxChartPackagePart(writer, drawing, *charts[0].Space, host, u"/xl/charts/chart2.xml", 2);
    // The writer is closed in its block before the stream's bytes are read.
    writer.Close();
  }
  const auto file = books / "package.zip";
  testing::WriteFile(file, stream.Bytes());
  // The script lists the part names without "[Content_Types].xml", prints the chart's
  // relationships and both binaries, and whether the content types mention a chart.
  const auto listed = RunPython(books.Dir, R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(sorted(n for n in z.namelist() if not n.startswith('[')))
print(z.read('xl/charts/_rels/chart2.xml.rels').decode())
print(z.read('xl/embeddings/data1.bin').decode(), z.read('xl/embeddings/data.bin').decode())
print('chart' in z.read('[Content_Types].xml').decode())
)", Quote(file));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  // Relationship targets are written relative to xl/charts: "../drawings/chartdrawing2.xml" for
  // chart 2.
  EXPECT_NE(std::string::npos, listed.Output.find("Target=\"../drawings/chartdrawing2.xml\"")) << listed.Output;
  EXPECT_NE(std::string::npos, listed.Output.find("Id=\"rId2\"")) << listed.Output;
  EXPECT_NE(std::string::npos, listed.Output.find("Target=\"../embeddings/data1.bin\"")) << listed.Output;
  // The chart's workbook was written to data1.bin and the part written first is unchanged.
  EXPECT_NE(std::string::npos, listed.Output.find("embedded data workbook other")) << listed.Output;
}

}  // namespace xlsx_chart_writer_test
}  // namespace
}  // namespace dzv
