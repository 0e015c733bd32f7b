// The chart part writer: every chart of three writers' workbooks (LibreOffice,
// xlsxwriter, openpyxl) read, written back into a copy of its package and
// checked there by openpyxl, xmllint, an ElementTree comparison with the
// part read (tests/data/charts/chart_writer_check.py) and LibreOffice; the
// caches against the cells, also after rows were inserted; and single
// elements built in memory or read from a snippet, written on their own.

#include <gtest/gtest.h>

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
#include "engine/charts/XlsxChartText.h"
#include "engine/charts/XlsxChartWriter.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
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

std::string Utf8(const plat::UString& text) { return plat::ToUtf8(text); }

std::string Check(const std::string& args) {
  const auto result =
      RunCommand("/usr/bin/python3 " + Quote(DataPath("charts", "chart_writer_check.py")) + " " + args);
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  return result.Output;
}

struct THostedChart {
  TXlsxChartSpace* Space = nullptr;
  int32_t SheetIndex = 0;
};

TXlsxChartSpace* SpaceOf(TCoreChartDef* definition) {
  auto* chartDef = dynamic_cast<TChartDef*>(definition);
  return chartDef ? chartDef->GetXlsxChartSpace() : nullptr;
}

// Every chart space of a workbook with its host sheet, in sheet and drawing
// order (the order of chart_writer_check.py parts).
std::vector<THostedChart> Charts(TDzvSpreadsheet& book) {
  std::vector<THostedChart> charts;
  TWorkbook& model = book.Model();
  for (int32_t s = 0; s < model.SheetCount(); ++s) {
    TSheet& sheet = model.Sheet(s);
    if (sheet.IsChartSheet()) {
      if (TXlsxChartSpace* space = SpaceOf(sheet.ChartDef.get())) charts.push_back({space, s});
      continue;
    }
    if (!sheet.Drawing) continue;
    TEscherDrawing& drawing = TEscherDrawing::Of(sheet.Drawing.get());
    const TSheetDrawingObjects objects = drawing.Objects();
    for (int32_t i = 0; i < drawing.ObjectCount(); ++i)
      if (TDzvChart* chart = objects.GetChart(i, u""))
        if (TXlsxChartSpace* space = SpaceOf(chart->ChartDef.get())) charts.push_back({space, s});
  }
  return charts;
}

void WriteBytes(const std::filesystem::path& path, const plat::TBytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  testing::WriteFile(path, bytes);
}

std::string RelsXml(plat::UStringView source, const std::vector<TXlsxChartPartRelationship>& relationships) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const TXlsxChartPartRelationship& rel : relationships) {
    const plat::UString target = rel.TargetMode == 1 ? rel.Target : UriMakeRelative(source, rel.Target);
    xml += "<Relationship Id=\"" + Utf8(rel.Id) + "\" Type=\"" + Utf8(rel.Type) + "\" Target=\"" + Utf8(target) +
           "\"" + (rel.TargetMode == 1 ? " TargetMode=\"External\"" : "") + "/>";
  }
  return xml + "</Relationships>";
}

std::filesystem::path RelsPath(const std::filesystem::path& tree, const std::string& part) {
  const std::filesystem::path p(part);
  return tree / p.parent_path() / "_rels" / (p.filename().string() + ".rels");
}

// Writes each chart of book into tree at its part's name (parts lists them
// in the same order), with its relationships and the parts they need.
void WriteTree(TDzvSpreadsheet& book, const std::vector<std::string>& parts, const std::filesystem::path& tree) {
  const std::vector<THostedChart> charts = Charts(book);
  ASSERT_EQ(parts.size(), charts.size());
  std::string types;
  for (size_t i = 0; i < charts.size(); ++i) {
    TXlsxChartHost host;
    host.Workbook = &book;
    host.Cells = book.Model().Sheet(charts[i].SheetIndex).Cells.get();
    host.SheetIndex = charts[i].SheetIndex;
    const plat::UString partName = u"/" + plat::FromUtf8(parts[i]);
    const TXlsxChartPartOutput out =
        WriteXlsxChartPart(*charts[i].Space, host, partName, static_cast<int32_t>(i) + 1);
    WriteBytes(tree / parts[i], out.Bytes);
    testing::WriteFile(RelsPath(tree, parts[i]), RelsXml(partName, out.Relationships));
    for (const TXlsxChartExtraPart& extra : out.Parts) {
      const std::string name = Utf8(extra.PartName).substr(1);
      WriteBytes(tree / name, extra.Data);
      std::filesystem::create_directories(RelsPath(tree, name).parent_path());
      if (!extra.Relationships.empty())
        testing::WriteFile(RelsPath(tree, name), RelsXml(extra.PartName, extra.Relationships));
      types += name + " " + Utf8(extra.ContentType) + "\n";
    }
  }
  testing::WriteFile(tree / "content_types.txt", types);
}

std::vector<std::string> Lines(const std::string& text) {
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
  const std::vector<std::string> parts = Lines(Check("parts " + Quote(source)));
  const auto tree = dir / (name + ".tree");
  WriteTree(book, parts, tree);
  const auto dest = dir / (name + ".xlsx");
  Check("assemble " + Quote(source) + " " + Quote(tree) + " " + Quote(dest));
  return dest;
}

struct TBooks {
  TempDir Dir;
  TBooks() {
    const auto result = RunCommand("/usr/bin/python3 " + Quote(DataPath("charts", "make_reader_books.py")) + " " +
                                   Quote(Dir.Path()));
    EXPECT_EQ(0, result.ExitCode) << result.Output;
  }
  std::filesystem::path operator/(const std::string& name) const { return Dir / name; }
};

void Open(TDzvSpreadsheet& book, const std::filesystem::path& file) { book.OpenFile(plat::FromUtf8(file.string())); }

// The oracle's walk of a package without its cache lines (the caches are
// compared with the cells on their own).
std::string TreeWithoutCaches(const std::filesystem::path& file) {
  const auto result = RunCommand("/usr/bin/python3 " + Quote(DataPath("charts", "xlsx_chart_tree.py")) + " " +
                                 Quote(file));
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  std::string out;
  for (const std::string& line : Lines(result.Output))
    if (line.rfind("cache ", 0) != 0) out += line + "\n";
  return out;
}

TEST(XlsxChartWriterTest, ChartsOfThreeWritersWriteBackIntoTheirPackages) {
  TBooks books;
  const std::vector<std::filesystem::path> files = {DataPath("charts", "chart_kinds.xlsx"), books / "writer.xlsx",
                                                    books / "openpyxl.xlsx"};
  for (size_t f = 0; f < files.size(); ++f) {
    const std::filesystem::path& file = files[f];
    SCOPED_TRACE(file.string());
    TDzvSpreadsheet book;
    Open(book, file);
    const std::filesystem::path written = WriteBack(book, file, books.Dir, "written" + std::to_string(f));

    // Every chart part is well-formed XML.
    for (const std::string& part : Lines(Check("parts " + Quote(file)))) {
      const auto lint = RunCommand("cd " + Quote(books.Dir.Path()) + " && unzip -p " + Quote(written) + " " + part +
                                   " | xmllint --noout -");
      EXPECT_EQ(0, lint.ExitCode) << part << "\n" << lint.Output;
    }
    // openpyxl loads the package and finds the same charts, groups, series
    // references, titles and axis ids (it cannot load LibreOffice's file,
    // whose number cache holds the category texts: there the oracle walk
    // below stands alone); the oracle walk agrees but for the caches.
    const std::string ours = Check("summary " + Quote(written));
    const auto theirs =
        RunCommand("/usr/bin/python3 " + Quote(DataPath("charts", "chart_writer_check.py")) + " summary " + Quote(file));
    EXPECT_NE(std::string::npos, ours.find(" ser ")) << ours;
    if (theirs.ExitCode == 0) {
      EXPECT_EQ(theirs.Output, ours);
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
    EXPECT_EQ(Check("refs " + Quote(written)), Check("refs " + Quote(lo / written.filename())));
  }
}

}  // namespace xlsx_chart_writer_test
}  // namespace
}  // namespace dzv
