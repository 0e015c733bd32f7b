#pragma once
// What the xlsx chart reader and writer tests share: the workbooks of
// tests/data/charts/make_reader_books.py, the chart spaces of a workbook
// with their host sheets, and a chart space read from a snippet of its
// children.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/XlsxChartReader.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "platform/rtl/Stream.h"

namespace dzv::xlsx_chart_test_books {

// The workbooks of make_reader_books.py, made in a folder of their own.
struct TBooks {
  testing::TempDir Dir;
  TBooks() {
    const auto result = testing::RunCommand(DVX_TEST_PYTHON " " +
                                            testing::Quote(biff8test::DataPath("charts", "make_reader_books.py")) +
                                            " " + testing::Quote(Dir.Path()));
    EXPECT_EQ(0, result.ExitCode) << result.Output;
  }
  std::filesystem::path operator/(const std::string& name) const { return Dir / name; }
};

inline void Open(TDzvSpreadsheet& book, const std::filesystem::path& file) {
  book.OpenFile(plat::FromUtf8(file.string()));
}

struct THostedChart {
  TXlsxChartSpace* Space = nullptr;
  // 0-based.
  int32_t SheetIndex = 0;
};

inline TXlsxChartSpace* SpaceOf(TCoreChartDef* definition) {
  auto* chartDef = dynamic_cast<TChartDef*>(definition);
  return chartDef ? chartDef->GetXlsxChartSpace() : nullptr;
}

// Every chart space of a workbook with its host sheet, in sheet and drawing
// order (the order of xlsx_chart_tree.py).
inline std::vector<THostedChart> HostedCharts(TDzvSpreadsheet& book) {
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

inline std::vector<TXlsxChartSpace*> ChartSpaces(TDzvSpreadsheet& book) {
  std::vector<TXlsxChartSpace*> spaces;
  for (const THostedChart& chart : HostedCharts(book)) spaces.push_back(chart.Space);
  return spaces;
}

inline constexpr char kNamespaces[] =
    " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:c14=\"http://schemas.microsoft.com/office/drawing/2007/8/2/chart\""
    " xmlns:c15=\"http://schemas.microsoft.com/office/drawing/2012/chart\"";

// A chart space read from its children on their own, its formulas in the
// context of book (none: not parsed).
inline std::unique_ptr<TXlsxChartSpace> ReadSpace(const std::string& children, TDzvSpreadsheet* book = nullptr) {
  const std::string xml = std::string("<c:chartSpace") + kNamespaces + ">" + children + "</c:chartSpace>";
  plat::TMemoryStream stream(plat::TBytes(xml.begin(), xml.end()));
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(u"http://schemas.openxmlformats.org/drawingml/2006/chart");
  TXlsxDrawingLoader loader(*reader, nullptr, nullptr, nullptr);
  TXlsxChartReader chartReader(*reader, book, nullptr, 1, nullptr, loader, nullptr);
  auto space = std::make_unique<TXlsxChartSpace>();
  chartReader.ReadChartRoot(*space);
  return space;
}

}  // namespace dzv::xlsx_chart_test_books
