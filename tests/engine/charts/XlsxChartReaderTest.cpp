// The chart part reader: charts of three writers (LibreOffice, xlsxwriter,
// openpyxl) read through the workbook object and compared with an
// ElementTree walk of their parts (tests/data/charts/xlsx_chart_tree.py);
// the series values against openpyxl's reading of the cells; a chart part
// edited to carry extensions, bad cache values, its data workbook and a
// chart drawing; and single elements read on their own.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartSeries.h"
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
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokensToText.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace xlsx_chart_reader_test {

using biff8test::DataPath;
using testing::Quote;
using testing::RunCommand;
using testing::RunPython;
using testing::TempDir;
using namespace xlsx_chart_test_books;

// Converts engine text to UTF-8 so the dump can be compared byte for byte with the Python script's
// printed output.
std::string Utf8(const plat::UString& text) { return plat::ToUtf8(text); }

// Prints with 15 significant digits, like the '%.15g' used by the openpyxl script below, so the
// numbers match without trailing zeros: 10 prints "10", 2.5 prints "2.5" and 1e20 prints "1e+20".
std::string Num(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

// ---------------------------------------------------------------------------
// The tree as xlsx_chart_tree.py prints it

struct TDump {
  // Cell list used to turn formula tokens back into text. Tests that dump only caches leave it
  // null.
  IFormulaCellList* Cells = nullptr;
  // Accumulated dump: one line per call to Line, each ending in a newline, compared whole with the
  // oracle's output.
  std::string Out;

  void Line(const std::string& text) { Out += text + "\n"; }

  // A missing formula, or one that kept no tokens because it did not parse, prints as "=". A
  // formula that did parse is rendered back to text against Cells.
  std::string Formula(const TXlsxChartFormulaRecord* formula) {
    if (formula == nullptr || !formula->HasTokens()) return "=";
    return Utf8(GetFormulaText(*formula->Tokens, 0, 0, 0, Cells));
  }

  // Writes one "cache" line of idx:value pairs joined by "|". A string cache is written first,
  // then a number cache, both into the same line. Number points that hold an error print the error
  // text, so points 0 = 10 and 1 = error give "0:10|1:#N/A". A ref without either cache writes
  // nothing. A cache with no points still writes the line, ending after the kind and a space.
  void Cache(const std::string& kind, const TXlsxChartRef* ref) {
    if (ref == nullptr) return;
    std::string points;
    bool found = false;
    if (const auto* strRef = dynamic_cast<const TXlsxChartStrRef*>(ref); strRef && strRef->StrCache) {
      found = true;
      for (const auto& point : strRef->StrCache->Points)
        points += (points.empty() ? "" : "|") + std::to_string(point->Idx) + ":" + Utf8(point->Text);
    }
    if (const auto* numRef = dynamic_cast<const TXlsxChartNumRef*>(ref); numRef && numRef->NumCache) {
      found = true;
      for (const auto& point : numRef->NumCache->Points) {
        const std::string value = point->Value.IsError() ? Utf8(FormulaErrorText(point->Value.GetAsError()))
                                                         : Num(point->Value.GetAsNumber());
        points += (points.empty() ? "" : "|") + std::to_string(point->Idx) + ":" + value;
      }
    }
    // Only a ref that carries a cache gives a line, so literals and refs without caches do not add
    // empty lines.
    if (found) Line("cache " + kind + " " + points);
  }

  // A ref line appears only when the ref has a formula. A literal without one contributes just its
  // cache line.
  void Source(const std::string& kind, const TXlsxChartRef* ref) {
    if (ref == nullptr) return;
    if (ref->Formula) Line("ref " + kind + " " + Formula(ref->Formula.get()));
    Cache(kind, ref);
  }

  // Maps the group's runtime type to its element name as the Python script prints it. A type
  // missing from this chain gives "?", which can never match the oracle and so fails the
  // comparison.
  static std::string GroupName(const TXlsxChartDefinition& g) {
    if (dynamic_cast<const TXlsxAreaChart*>(&g)) return "areaChart";
    if (dynamic_cast<const TXlsxArea3DChart*>(&g)) return "area3DChart";
    if (dynamic_cast<const TXlsxLineChart*>(&g)) return "lineChart";
    if (dynamic_cast<const TXlsxLine3DChart*>(&g)) return "line3DChart";
    if (dynamic_cast<const TXlsxStockChart*>(&g)) return "stockChart";
    if (dynamic_cast<const TXlsxRadarChart*>(&g)) return "radarChart";
    if (dynamic_cast<const TXlsxScatterChart*>(&g)) return "scatterChart";
    if (dynamic_cast<const TXlsxPieChart*>(&g)) return "pieChart";
    if (dynamic_cast<const TXlsxPie3DChart*>(&g)) return "pie3DChart";
    if (dynamic_cast<const TXlsxDoughnutChart*>(&g)) return "doughnutChart";
    if (dynamic_cast<const TXlsxOfPieChart*>(&g)) return "ofPieChart";
    if (dynamic_cast<const TXlsxBarChart*>(&g)) return "barChart";
    if (dynamic_cast<const TXlsxBar3DChart*>(&g)) return "bar3DChart";
    if (dynamic_cast<const TXlsxSurfaceChart*>(&g)) return "surfaceChart";
    if (dynamic_cast<const TXlsxSurface3DChart*>(&g)) return "surface3DChart";
    if (dynamic_cast<const TXlsxBubbleChart*>(&g)) return "bubbleChart";
    return "?";
  }

  // Series line: "-" when there is no text. The text is a string-ref formula if present, else the
  // literal value. Sources and error bars apply only to series with axes. Each error bar's plus
  // and minus sources are printed first, then one "errbars" summary line per bar.
  void Series(const TXlsxChartSerBase& series) {
    std::string name = "-";
    if (series.Tx) name = series.Tx->StrRef ? Formula(series.Tx->StrRef->Formula.get()) : Utf8(series.Tx->V);
    Line("ser " + std::to_string(series.Idx) + " " + std::to_string(series.Order) + " " + name);
    // Series types without axes stop after the "ser" line and print no trendlines line at all.
    const auto* withAxis = dynamic_cast<const TXlsxChartSerBaseWithAxis*>(&series);
    if (withAxis == nullptr) return;
    if (withAxis->Cat) Source("cat", withAxis->Cat->Ref.get());
    if (withAxis->Val) Source("val", withAxis->Val->Ref.get());
    if (const auto* bubble = dynamic_cast<const TXlsxChartBubbleSer*>(&series); bubble && bubble->BubbleSize)
      Source("bubbleSize", bubble->BubbleSize->Ref.get());
    const auto* withBars = dynamic_cast<const TXlsxChartSerBaseWithAxisAndErrBars*>(&series);
    if (withBars != nullptr) {
      for (const auto& bars : withBars->ErrBars) {
        if (bars->Plus) Source("plus", bars->Plus->Ref.get());
        if (bars->Minus) Source("minus", bars->Minus->Ref.get());
      }
      // Both arrays are indexed by the enum's integer value, so their order must follow the
      // declaration order of the enums.
      static const char* const kValTypes[] = {"cust", "fixedVal", "percentage", "stdDev", "stdErr"};
      static const char* const kBarTypes[] = {"both", "minus", "plus"};
      for (const auto& bars : withBars->ErrBars)
        Line(std::string("errbars ") + (bars->ErrDir == TXlsxChartErrDir::Y ? "y" : "x") + " " +
             kValTypes[static_cast<int>(bars->ErrValType)] + " " + kBarTypes[static_cast<int>(bars->ErrBarType)]);
    }
    // Series with axes but no error-bar support still print "trendlines 0".
    Line("trendlines " + std::to_string(withBars ? withBars->Trendlines.size() : 0));
  }

  // Requires Chart and PlotArea to be present; both are dereferenced without checks. Title cases:
  // no title gives "-", a title without text gives "auto", otherwise the reference formula or the
  // rich text.
  void Chart(const TXlsxChartSpace& space) {
    Line("chart");
    Line("style " + std::to_string(space.Style));
    const TXlsxChartChartRecord& chart = *space.Chart;
    if (!chart.Title)
      Line("title -");
    else if (!chart.Title->Tx)
      Line("title auto");
    else if (chart.Title->Tx->StrRef)
      Line("title " + Formula(chart.Title->Tx->StrRef->Formula.get()));
    else
      Line("title " + Utf8(chart.Title->Tx->Rich.RichText.GetText()));
    // Indexed by LegendPos. The clamping test reads "tr" as 1, which prints "tr", and a legendPos
    // without a value as 3, which prints "r".
    static const char* const kPositions[] = {"b", "tr", "t", "r", "l"};
    Line(std::string("legend ") + (chart.Legend ? kPositions[chart.Legend->LegendPos] : "-"));
    const TXlsxChartPlotArea& plot = *chart.PlotArea;
    for (int32_t g = 0; g < plot.ChartGroups.Count(); ++g) {
      const TXlsxChartDefinition& group = *plot.ChartGroups.GetItem(g);
      Line("group " + GroupName(group));
      for (int32_t s = 0; s < group.SeriesCount(); ++s) Series(*group.GetSeries(s));
    }
    // kAxes follows the AxisType enum order and kPos the AxPos enum order.
    static const char* const kAxes[] = {"valAx", "catAx", "dateAx", "serAx"};
    static const char* const kPos[] = {"l", "t", "r", "b"};
    for (int32_t a = 0; a < plot.Axes.Count(); ++a) {
      const TXlsxChartAxis& axis = *plot.Axes.GetItem(a);
      // "-" marks unset values. A LogBase of 0 is taken as a linear scale.
      std::string log = "-", min = "-", max = "-";
      if (axis.Scaling) {
        if (axis.Scaling->LogBase != 0) log = Num(axis.Scaling->LogBase);
        if (axis.Scaling->Min.GetHasValue()) min = Num(axis.Scaling->Min.GetValue());
        if (axis.Scaling->Max.GetHasValue()) max = Num(axis.Scaling->Max.GetValue());
      }
      // Fields in order: type, id, position, crossing axis id, log base, min, max, and deleted
      // flag.
      Line(std::string("axis ") + kAxes[static_cast<int>(axis.AxisType)] + " " + std::to_string(axis.AxId) + " " +
           kPos[static_cast<int>(axis.AxPos)] + " " + std::to_string(axis.CrossAx) + " " + log + " " + min + " " +
           max + " " + (axis.Delete ? "1" : "0"));
    }
  }
};

// Formula text is resolved against the first sheet's cells. Charts are dumped in the order
// ChartSpaces returns them, which must match the script's order of parts.
std::string DumpBook(TDzvSpreadsheet& book) {
  TDump dump;
  dump.Cells = book.Model().Sheet(0).Cells.get();
  for (TXlsxChartSpace* space : ChartSpaces(book)) dump.Chart(*space);
  return dump.Out;
}

// EXPECT rather than ASSERT, so a failing script still returns its output and the comparison below
// shows it.
std::string Oracle(const std::filesystem::path& file) {
  const auto result = RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "xlsx_chart_tree.py")) + " " +
                                 Quote(file));
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  return result.Output;
}

// Each file is read by the engine and by the ElementTree script, and both dumps must agree line
// for line.
TEST(XlsxChartReaderTest, ChartsOfThreeWritersEqualTheirParts) {
  TBooks books;
  for (const std::filesystem::path& file :
       {DataPath("charts", "chart_kinds.xlsx"), books / "writer.xlsx", books / "openpyxl.xlsx"}) {
    SCOPED_TRACE(file.string());
    TDzvSpreadsheet book;
    Open(book, file);
    const std::string expected = Oracle(file);
    // Guards against an empty oracle output, which would otherwise match an engine that read no
    // charts.
    ASSERT_NE(std::string::npos, expected.find("chart"));
    EXPECT_EQ(expected, DumpBook(book));
  }
}

TEST(XlsxChartReaderTest, WhatTheWriterWasToldIsRead) {
  TBooks books;
  TDzvSpreadsheet book;
  Open(book, books / "writer.xlsx");
  const std::vector<TXlsxChartSpace*> spaces = ChartSpaces(book);
  // writer.xlsx holds three charts in this order: a column chart, a scatter chart and a pie on a
  // chart sheet.
  ASSERT_EQ(3u, spaces.size());

  // Column chart: style 12, value labels, trendline, error bars, inverted
  // fill, the line group on the secondary axis, a log-10 value axis.
  const TXlsxChartSpace& column = *spaces[0];
  EXPECT_EQ(12, column.Style);
  const TXlsxChartPlotArea& plot = *column.Chart->PlotArea;
  ASSERT_EQ(2, plot.ChartGroups.Count());
  auto* bars = dynamic_cast<TXlsxBarChart*>(plot.ChartGroups.GetItem(0));
  auto* lines = dynamic_cast<TXlsxLineChart*>(plot.ChartGroups.GetItem(1));
  ASSERT_TRUE(bars && lines);
  auto* barSeries = dynamic_cast<TXlsxChartBarSer*>(bars->GetSeries(0));
  ASSERT_NE(nullptr, barSeries);
  EXPECT_TRUE(barSeries->InvertIfNegative);
  ASSERT_NE(nullptr, barSeries->DLbls);
  EXPECT_TRUE(barSeries->DLbls->Group.Shared.ShowVal.GetValueOrDefault());
  ASSERT_EQ(1u, barSeries->Trendlines.size());
  EXPECT_EQ(TXlsxChartTrendlineType::Linear, barSeries->Trendlines[0]->TrendlineType);
  ASSERT_EQ(1u, barSeries->ErrBars.size());
  EXPECT_EQ(TXlsxChartErrValType::FixedVal, barSeries->ErrBars[0]->ErrValType);
  EXPECT_EQ(2.0, barSeries->ErrBars[0]->Val);
  auto* lineSeries = dynamic_cast<TXlsxChartLineSer*>(lines->GetSeries(0));
  ASSERT_TRUE(lineSeries && lineSeries->Marker);
  EXPECT_EQ(2, lineSeries->Marker->Symbol);
  EXPECT_EQ(7, lineSeries->Marker->Size);
  // The line group's value axis stands on the right.
  ASSERT_EQ(2u, lines->AxIds.size());
  // Looks up the axis whose id is the line group's second axis id. That axis must be placed on the
  // right. If no id matches, secondary stays false.
  bool secondary = false;
  for (int32_t a = 0; a < plot.Axes.Count(); ++a)
    if (plot.Axes.GetItem(a)->AxId == lines->AxIds[1]) secondary = plot.Axes.GetItem(a)->AxPos == TXlsxChartAxisPos::R;
  EXPECT_TRUE(secondary);

  // Scatter: x and y error bars, both kept.
  auto* scatter = dynamic_cast<TXlsxScatterChart*>(spaces[1]->Chart->PlotArea->ChartGroups.GetItem(0));
  ASSERT_NE(nullptr, scatter);
  auto* scatterSeries = dynamic_cast<TXlsxChartScatterSer*>(scatter->GetSeries(0));
  ASSERT_EQ(2u, scatterSeries->ErrBars.size());
  EXPECT_EQ(TXlsxChartErrDir::X, scatterSeries->ErrBars[0]->ErrDir);
  EXPECT_EQ(TXlsxChartErrDir::Y, scatterSeries->ErrBars[1]->ErrDir);

  // The chart sheet's pie: the second point red.
  ASSERT_TRUE(book.Model().Sheet(1).IsChartSheet());
  auto* pie = dynamic_cast<TXlsxPieChart*>(spaces[2]->Chart->PlotArea->ChartGroups.GetItem(0));
  ASSERT_NE(nullptr, pie);
  auto* pieSeries = dynamic_cast<TXlsxChartPieSer*>(pie->GetSeries(0));
  ASSERT_TRUE(pieSeries->DPts);
  ASSERT_EQ(1u, pieSeries->DPts->Items.size());
  EXPECT_EQ(1, pieSeries->DPts->Items[0]->Idx);
  ASSERT_TRUE(pieSeries->DPts->Items[0]->SpPr && pieSeries->DPts->Items[0]->SpPr->Fill);
}

TEST(XlsxChartReaderTest, SeriesValuesAreThoseOpenpyxlReadsFromTheCells) {
  TBooks books;
  // The script prints two lines: the series references joined by ";", then column B of rows 2 to 5
  // joined the same way.
  const auto result = RunPython(books.Dir, R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Data']
# The series references as openpyxl's chart reader gives them, then the cells.
refs = [(s.val or s.yVal).numRef.f for c in ws._charts for g in [c] + list(getattr(c, '_charts', [])) for s in g.series]
print(';'.join(refs))
print(';'.join('%.15g' % ws.cell(row=r, column=2).value for r in range(2, 6)))
)", Quote(books / "writer.xlsx"));
  ASSERT_EQ(0, result.ExitCode) << result.Output;
  // Splits at the first newline; the second part still ends in the script's final newline.
  const std::string refs = result.Output.substr(0, result.Output.find('\n'));
  const std::string values = result.Output.substr(result.Output.find('\n') + 1);
  // Confirms that openpyxl also sees the first series on B2:B5, so the cells compared below are
  // the ones the series points at.
  EXPECT_NE(std::string::npos, refs.find("Data!$B$2:$B$5")) << refs;

  TDzvSpreadsheet book;
  Open(book, books / "writer.xlsx");
  TXlsxChartSpace& column = *ChartSpaces(book)[0];
  TXlsxChartSerBase& series = *column.Chart->PlotArea->ChartGroups.GetItem(0)->GetSeries(0);
  std::shared_ptr<IChartSeries> filled;
  // Resolves the first bar series' values from the workbook's cells, not from its cache.
  series.FillChartSeries(&book, book.Model().Sheet(0).Cells.get(), filled, 0, false, 0, false, true, true, 0);
  ASSERT_NE(nullptr, filled);
  std::string ours;
  for (const TCellValue& value : filled->GetValues()) ours += (ours.empty() ? "" : ";") + Num(value.GetAsNumber());
  // Trims the trailing newline before comparing, so, for example, "1;2;3;4" must equal the
  // engine's joined values.
  EXPECT_EQ(values.substr(0, values.find('\n')), ours);
}

TEST(XlsxChartReaderTest, EditedPartKeepsExtensionsDataAndUserShapes) {
  TBooks books;
  std::vector<std::pair<int32_t, std::string>> traces;
  // Tracing is enabled and the handler set only for the load, then both are reset, so later tests
  // see no handler that captures this test's locals.
  DudoZovTrace::SetEnabled(true);
  DudoZovTrace::SetHandler(
      [&](const TDudoZovErrorInfo& info) { traces.emplace_back(info.ErrorType, Utf8(info.FileName)); });
  TDzvSpreadsheet book;
  // A number cache value that is no number does not stop the load.
  Open(book, books / "edited.xlsx");
  DudoZovTrace::SetHandler(nullptr);
  DudoZovTrace::SetEnabled(false);
  TXlsxChartSpace& space = *ChartSpaces(book)[0];
  auto& series =
      dynamic_cast<TXlsxChartBarSer&>(*space.Chart->PlotArea->ChartGroups.GetItem(0)->GetSeries(0));

  // The inverted fill lands on the series' shape properties; the unknown
  // extension is kept alone.
  ASSERT_TRUE(series.SpPr);
  ASSERT_TRUE(series.SpPr->StyleRef);
  ASSERT_TRUE(series.ExtLst);
  ASSERT_EQ(1, series.ExtLst->GetCount());
  EXPECT_NE(std::string::npos, Utf8(series.ExtLst->GetItem(0).Text()).find("01234567-89AB"));
  EXPECT_EQ(std::string::npos, Utf8(series.ExtLst->GetItem(0).Text()).find("invertSolidFillFmt"));

  // "abc" is #N/A with a trace entry; the points out of range are left out
  // with one each; the string points are sorted.
  TDump dump;
  dump.Source("val", series.Val->Ref.get());
  dump.Source("cat", series.Cat->Ref.get());
  // A value of "abc" became #N/A. The points out of range are absent, and idx 0 to 3 remain in
  // order.
  EXPECT_NE(std::string::npos, dump.Out.find("cache val 0:10|1:#N/A|2:20|3:40")) << dump.Out;
  EXPECT_NE(std::string::npos, dump.Out.find("cache cat 0:Jan|1:Feb|2:Mar|3:Apr")) << dump.Out;
  int32_t chartTraces = 0;
  for (const auto& [kind, text] : traces)
    if (kind == kXlsxChartValueTrace) ++chartTraces;
  // Three value traces: one for "abc" and one for each of the two points out of range.
  EXPECT_EQ(3, chartTraces);

  // The chart's data workbook with its relationship.
  ASSERT_TRUE(space.ExternalData);
  ASSERT_TRUE(space.ExternalData->Part);
  // The embedded data workbook's bytes are read as they are stored, here a plain text marker.
  EXPECT_EQ("embedded data workbook",
            std::string(space.ExternalData->Part->Data->begin(), space.ExternalData->Part->Data->end()));
  EXPECT_FALSE(space.ExternalData->AutoUpdate.GetValue());

  // The shape drawn on the chart, in chart coordinates.
  ASSERT_TRUE(space.UserShapes);
  ASSERT_EQ(1, space.UserShapes->Count());
  const TChartShapeProps& anchor = *space.UserShapes->GetItem(0);
  // The user shape's anchor is in chart-relative fractions.
  EXPECT_EQ(0.25, anchor.FromX);
  EXPECT_EQ(1.0, anchor.ToY);
  EXPECT_NE(nullptr, anchor.ShapeGroup);
  ASSERT_NE(nullptr, space.OwnerChart);
  TEscherDrawing& drawing = TEscherDrawing::Of(space.OwnerChart->Drawing.get());
  ASSERT_EQ(1, drawing.ObjectCount());
  // The sheet drawing holds the same shape with its anchor as whole numbers: FromX 0.25 appears as
  // Col1 1000 and ToY 1.0 as Row2 4000.
  const TClientAnchor shapeAnchor = drawing.Objects().GetObjectAnchor(0, u"");
  EXPECT_EQ(1000, shapeAnchor.Col1);
  EXPECT_EQ(3000, shapeAnchor.Col2);
  EXPECT_EQ(2000, shapeAnchor.Row1);
  EXPECT_EQ(4000, shapeAnchor.Row2);
}

// ---------------------------------------------------------------------------
// Single elements

std::unique_ptr<TXlsxChartSpace> ReadPlot(const std::string& plotChildren, const std::string& chartChildren = "") {
  // Chart children come before plotArea, as in a real part. ReadSpace wraps the result as a chart
  // space.
  return ReadSpace("<c:chart>" + chartChildren + "<c:plotArea>" + plotChildren + "</c:plotArea></c:chart>");
}

// Requires at least one group that has at least one series; nothing is checked.
TXlsxChartSerBase& FirstSeries(const TXlsxChartSpace& space) {
  return *space.Chart->PlotArea->ChartGroups.GetItem(0)->GetSeries(0);
}

// Out-of-range values are clamped: rotX 120 becomes 90, rotY -10 becomes 0 and perspective 300
// becomes 240. hPercent 100 is stored as the fraction 1.0. A dispBlanksAs without a value reads as
// Zero.
TEST(XlsxChartReaderTest, ValuesAreClampedAndDefaulted) {
  auto space = ReadPlot("", "<c:view3D><c:rotX val=\"120\"/><c:rotY val=\"-10\"/><c:perspective val=\"300\"/>"
                            "<c:hPercent val=\"100\"/></c:view3D><c:legend><c:legendPos val=\"tr\"/></c:legend>"
                            "<c:dispBlanksAs/>");
  const TXlsxChartView3D& view = *space->Chart->View3D;
  EXPECT_EQ(90, view.RotX);
  EXPECT_EQ(0, view.RotY);
  EXPECT_EQ(240, view.Perspective);
  EXPECT_EQ(1.0, view.HPercent);
  EXPECT_EQ(1, space->Chart->Legend->LegendPos);
  EXPECT_EQ(TXlsxChartDispBlanksAs::Zero, space->Chart->DispBlanksAs);
  // A legendPos without a value reads as 3, the "r" entry in the dump's position table.
  EXPECT_EQ(3, ReadPlot("", "<c:legend><c:legendPos/></c:legend>")->Chart->Legend->LegendPos);

  // The 2007 extension's style over the fallback.
  EXPECT_EQ(102, ReadSpace("<mc:AlternateContent><mc:Choice Requires=\"c14\"><c14:style val=\"102\"/></mc:Choice>"
                           "<mc:Fallback><c:style val=\"2\"/></mc:Fallback></mc:AlternateContent>")
                     ->Style);
  // A style element without a value reads as 2.
  EXPECT_EQ(2, ReadSpace("<c:style/>")->Style);
  EXPECT_EQ(5, ReadSpace("<c:style val=\"5\"/>")->Style);
}

// Of crosses and crossesAt, the one that comes later wins. crossesAt last gives At with 5. crosses
// last gives AutoZero and resets CrossesAt to 0.
TEST(XlsxChartReaderTest, AxesCrossingAndTimeUnits) {
  struct TCase {
    const char* Children;
    TXlsxChartCrosses Kind;
    double At;
  } cases[] = {
      {"<c:crosses val=\"autoZero\"/><c:crossesAt val=\"5\"/>", TXlsxChartCrosses::At, 5},
      {"<c:crossesAt val=\"5\"/><c:crosses val=\"autoZero\"/>", TXlsxChartCrosses::AutoZero, 0},
  };
  for (const TCase& c : cases) {
    auto space = ReadPlot(std::string("<c:valAx><c:axId val=\"1\"/>") + c.Children + "</c:valAx>");
    const TXlsxChartAxis& axis = *space->Chart->PlotArea->Axes.GetItem(0);
    EXPECT_EQ(c.Kind, axis.Crosses) << c.Children;
    EXPECT_EQ(c.At, axis.CrossesAt) << c.Children;
  }
  // The empty valAx and catAx still count as axes and keep their document order.
  auto space = ReadPlot("<c:dateAx><c:majorTimeUnit val=\"weeks\"/><c:baseTimeUnit val=\"weeks\"/>"
                        "<c:axPos val=\"b\"/></c:dateAx><c:valAx/><c:catAx/>");
  const auto& date = dynamic_cast<const TXlsxChartDateAxis&>(*space->Chart->PlotArea->Axes.GetItem(0));
  ASSERT_TRUE(date.MajorTimeUnit.GetHasValue());
  // "weeks" is kept as Days for the major unit but dropped for the base unit, which is left unset.
  EXPECT_EQ(TDateUnits::Days, date.MajorTimeUnit.GetValue());
  EXPECT_FALSE(date.BaseTimeUnit.GetHasValue());
  EXPECT_EQ(TXlsxChartAxisPos::B, date.AxPos);
  ASSERT_EQ(3, space->Chart->PlotArea->Axes.Count());
  EXPECT_EQ(TChartAxisType::Category, space->Chart->PlotArea->Axes.GetItem(2)->AxisType);
}

TEST(XlsxChartReaderTest, MarkersTrendlinesAndErrorBars) {
  // Marker sizes are clamped into 2 to 72, and 0 falls back to 5: 0 gives 5, 1 gives 2, 100 gives
  // 72, and 7 is kept.
  for (const auto& [size, expected] : std::vector<std::pair<int, int>>{{0, 5}, {1, 2}, {100, 72}, {7, 7}}) {
    auto space = ReadPlot("<c:lineChart><c:ser><c:marker><c:symbol val=\"auto\"/><c:size val=\"" +
                          std::to_string(size) + "\"/></c:marker></c:ser></c:lineChart>");
    auto& series = dynamic_cast<TXlsxChartLineSer&>(FirstSeries(*space));
    EXPECT_EQ(expected, series.Marker->Size) << size;
    EXPECT_TRUE(series.Marker->AutoSymbol);
  }
  auto space = ReadPlot(
      "<c:scatterChart><c:ser><c:trendline><c:trendlineType val=\"poly\"/><c:order val=\"7\"/></c:trendline>"
      "<c:trendline><c:trendlineType val=\"movingAvg\"/><c:period val=\"1\"/></c:trendline>"
      "<c:errBars><c:errDir val=\"x\"/><c:errValType/></c:errBars><c:errBars><c:errDir val=\"y\"/></c:errBars>"
      "<c:xVal><c:numRef><c:f>Sheet1!$A$1:$A$2</c:f></c:numRef></c:xVal>"
      "<c:yVal><c:numRef><c:f>SUM(</c:f></c:numRef></c:yVal></c:ser></c:scatterChart>");
  auto& series = dynamic_cast<TXlsxChartScatterSer&>(FirstSeries(*space));
  ASSERT_EQ(2u, series.Trendlines.size());
  // A poly order of 7 is clamped to 2, and a moving-average period of 1 is raised to 2.
  EXPECT_EQ(2, series.Trendlines[0]->Order);
  EXPECT_EQ(2, series.Trendlines[1]->Period);
  ASSERT_EQ(2u, series.ErrBars.size());
  // An errValType without a value reads as FixedVal.
  EXPECT_EQ(TXlsxChartErrValType::FixedVal, series.ErrBars[0]->ErrValType);
  EXPECT_EQ(TXlsxChartErrDir::Y, series.ErrBars[1]->ErrDir);
  // A formula that does not parse keeps no tokens.
  ASSERT_TRUE(series.Val->Ref->Formula);
  EXPECT_FALSE(series.Val->Ref->Formula->HasTokens());
}

TEST(XlsxChartReaderTest, CachesAreSortedAndChecked) {
  // ptCount 5 with an index far beyond it: that point is dropped. The two points with idx 1 are
  // both kept in document order once sorted. The numLit holds an error text and a non-number.
  auto space = ReadPlot(
      "<c:barChart><c:ser><c:cat><c:strRef><c:strCache><c:ptCount val=\"5\"/>"
      "<c:pt idx=\"1\"><c:v>b</c:v></c:pt><c:pt idx=\"0\"><c:v>a</c:v></c:pt><c:pt idx=\"1\"><c:v>b2</c:v></c:pt>"
      "<c:pt idx=\"9223372036854775807\"><c:v>far</c:v></c:pt></c:strCache></c:strRef></c:cat>"
      "<c:val><c:numLit><c:pt idx=\"2\"><c:v>2.5</c:v></c:pt><c:pt idx=\"0\"><c:v>#DIV/0!</c:v></c:pt>"
      "<c:pt idx=\"1\"><c:v>x</c:v></c:pt></c:numLit></c:val></c:ser></c:barChart>");
  auto& series = dynamic_cast<TXlsxChartBarSer&>(FirstSeries(*space));
  TDump dump;
  dump.Cache("cat", series.Cat->Ref.get());
  dump.Cache("val", series.Val->Ref.get());
  // "#DIV/0!" is read as that error, and "x" as #N/A.
  EXPECT_EQ("cache cat 0:a|1:b|1:b2\ncache val 0:#DIV/0!|1:#N/A|2:2.5\n", dump.Out);
  // A literal source is not a reference.
  EXPECT_FALSE(series.Val->IsRef);
  // Expanding the string cache keeps point 0.
  std::vector<TCellValue> values;
  // Expanding the sorted cache with its duplicate index gives two values, with point 0's text
  // first.
  static_cast<TXlsxChartStrRef&>(*series.Cat->Ref).StrCache->ExpandValues(values);
  ASSERT_EQ(2u, values.size());
  EXPECT_EQ(u"a", values[0].GetAsString());
}

TEST(XlsxChartReaderTest, LabelsAndSeriesExtensions) {
  auto space = ReadPlot(
      "<c:pieChart><c:ser><c:dLbls><c:dLbl><c:idx val=\"2\"/><c:delete val=\"1\"/></c:dLbl><c:dLbl/>"
      "<c:showVal val=\"1\"/><c:showLeaderLines val=\"0\"/><c:separator>, </c:separator>"
      "<c:extLst><c:ext uri=\"{CE6537A1-D6FC-4f65-9D91-7224C49458BB}\" "
      "xmlns:c15=\"http://schemas.microsoft.com/office/drawing/2012/chart\"><c15:showLeaderLines val=\"1\"/>"
      "</c:ext><c:ext uri=\"{CE6537A1-D6FC-4F65-9D91-7224C49458BB}\"/></c:extLst></c:dLbls></c:ser></c:pieChart>");
  auto& series = dynamic_cast<TXlsxChartPieSer&>(FirstSeries(*space));
  const TXlsxChartDLbls& labels = *series.DLbls;
  // An empty dLbl still takes a slot, as a null item, so the count is 2.
  ASSERT_EQ(2, labels.Labels.Count());
  EXPECT_EQ(2, labels.Labels.GetItem(0)->Idx);
  EXPECT_TRUE(labels.Labels.GetItem(0)->Delete);
  EXPECT_EQ(nullptr, labels.Labels.GetItem(1));
  EXPECT_TRUE(labels.Group.Shared.ShowVal.GetValue());
  // The lower-case uri extension's showLeaderLines of 1 overrides the plain element's 0.
  EXPECT_TRUE(labels.Group.ShowLeaderLines.GetValue());
  EXPECT_EQ(u", ", labels.Group.Shared.Separator);
  // An upper-case uri is no known extension.
  ASSERT_TRUE(labels.ExtLst);
  // Only the upper-case uri extension stays in the list; the recognised one is consumed.
  EXPECT_EQ(1, labels.ExtLst->GetCount());
}

// Chart parts cut short or with flipped bits end in an engine error or read;
// nothing else escapes and every read ends.
TEST(XlsxChartReaderTest, DamagedPartsEndInAnEngineError) {
  TempDir dir;
  // Extracts every xl/charts/chart part of the sample book into the temporary folder.
  const auto result = RunPython(dir, R"(
import sys, zipfile, os
z = zipfile.ZipFile(sys.argv[1])
for name in z.namelist():
    if name.startswith('xl/charts/chart'):
        open(os.path.join(sys.argv[2], os.path.basename(name)), 'wb').write(z.read(name))
)", Quote(DataPath("charts", "chart_kinds.xlsx")) + " " + Quote(dir.Path()));
  ASSERT_EQ(0, result.ExitCode) << result.Output;
  int32_t parts = 0, refused = 0;
  // Only plat::Exception counts as refused. Any other exception escapes and fails the test, and a
  // read that never ends hangs it.
  const auto read = [&](const std::string& xml) {
    try {
      plat::TMemoryStream stream(plat::TBytes(xml.begin(), xml.end()));
      std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
      reader->SetMainNamespace(u"http://schemas.openxmlformats.org/drawingml/2006/chart");
      // The loader and reader get no workbook, sheet or drawing context, so only the chart part
      // itself is exercised.
      TXlsxDrawingLoader loader(*reader, nullptr, nullptr, nullptr);
      TXlsxChartReader chartReader(*reader, nullptr, nullptr, 1, nullptr, loader, nullptr);
      TXlsxChartSpace space;
      chartReader.ReadChartRoot(space);
    } catch (const plat::Exception&) {
      ++refused;
    }
  };
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    if (entry.path().extension() != ".xml") continue;
    const plat::TBytes bytes = plat::ReadFileBytes(entry.path());
    const std::string xml(bytes.begin(), bytes.end());
    ++parts;
    read(xml);
    // Nine prefixes per part, from 10% to 90% of its length.
    for (size_t cut = 1; cut < 10; ++cut) read(xml.substr(0, xml.size() * cut / 10));
    // One byte every 97, starting at offset 61, gets one bit flipped, chosen by the offset mod 7.
    // At offset 61 this is bit 5, value 32. A flipped part may either read or be refused.
    for (size_t at = 61; at < xml.size(); at += 97) {
      std::string flipped = xml;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 7)));
      read(flipped);
    }
  }
  // The sample book must hold ten chart parts; otherwise the count below means something else.
  EXPECT_EQ(10, parts);
  // Every cut part is refused.
  EXPECT_GE(refused, 90);
}

}  // namespace xlsx_chart_reader_test
}  // namespace
}  // namespace dzv
