// bench-libs: dzv
// Writing xlsx chart parts: 200 parts of a bar chart with 4 series of 5,000
// points each, once with every cache computed again from the cells (sheet
// Data, columns A to D, rows 1 to 5,000), once from literal data (the same
// numbers as numLit). The second is the reference of the first: both run
// side by side in one program. Each run reports the peak resident size of
// the process so far and the bytes written per part; run each case alone
// (--benchmark_filter) for its own peak.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/XlsxChartReader.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/charts/XlsxChartWriter.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "platform/rtl/Stream.h"
#include "support/PeakMemory.h"

namespace {

constexpr int32_t kParts = 200;
constexpr int32_t kSeries = 4;
constexpr int32_t kPoints = 5000;

double Value(int32_t series, int32_t point) { return series * 1000.0 + point * 0.25; }

dzv::TDzvSpreadsheet& Book() {
  static std::unique_ptr<dzv::TDzvSpreadsheet> book = [] {
    auto made = std::make_unique<dzv::TDzvSpreadsheet>();
    made->NewFile(1);
    made->SetActiveSheetName(u"Data");
    for (int32_t s = 0; s < kSeries; ++s)
      for (int32_t p = 0; p < kPoints; ++p) made->SetCellValue(p + 1, s + 1, dzv::TCellValue::FromNumber(Value(s, p)), -1);
    return made;
  }();
  return *book;
}

std::unique_ptr<dzv::TXlsxChartSpace> Space(bool literal) {
  std::string xml =
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:plotArea><c:barChart>";
  for (int32_t s = 0; s < kSeries; ++s) {
    const std::string col(1, static_cast<char>('A' + s));
    xml += "<c:ser><c:idx val=\"" + std::to_string(s) + "\"/><c:order val=\"" + std::to_string(s) + "\"/><c:val>";
    if (literal) {
      xml += "<c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"" + std::to_string(kPoints) + "\"/>";
      for (int32_t p = 0; p < kPoints; ++p) {
        char text[64];
        std::snprintf(text, sizeof text, "<c:pt idx=\"%d\"><c:v>%.15g</c:v></c:pt>", p, Value(s, p));
        xml += text;
      }
      xml += "</c:numLit>";
    } else {
      xml += "<c:numRef><c:f>Data!$" + col + "$1:$" + col + "$" + std::to_string(kPoints) + "</c:f></c:numRef>";
    }
    xml += "</c:val></c:ser>";
  }
  xml += "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart></c:plotArea></c:chart></c:chartSpace>";
  plat::TMemoryStream stream(plat::TBytes(xml.begin(), xml.end()));
  std::unique_ptr<dzv::TOpenXmlReader> reader = dzv::TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(u"http://schemas.openxmlformats.org/drawingml/2006/chart");
  dzv::TXlsxDrawingLoader loader(*reader, nullptr, nullptr, nullptr);
  dzv::TXlsxChartReader chartReader(*reader, &Book(), nullptr, 1, nullptr, loader, nullptr);
  auto space = std::make_unique<dzv::TXlsxChartSpace>();
  chartReader.ReadChartRoot(*space);
  return space;
}

void WriteParts(benchmark::State& state, bool literal) {
  dzv::TDzvSpreadsheet& book = Book();
  const std::unique_ptr<dzv::TXlsxChartSpace> space = Space(literal);
  dzv::TXlsxChartHost host;
  host.Workbook = &book;
  host.Cells = book.Model().Sheet(0).Cells.get();
  size_t bytes = 0;
  for (auto _ : state) {
    for (int32_t i = 1; i <= kParts; ++i) {
      const dzv::TXlsxChartPartOutput out =
          dzv::WriteXlsxChartPart(*space, host, u"/xl/charts/chart" + plat::IntToStr(i) + u".xml", i);
      bytes = out.Bytes.size();
      benchmark::DoNotOptimize(out.Bytes.data());
    }
  }
  state.counters["part_bytes"] = static_cast<double>(bytes);
  state.counters["peak_MB"] = benchsupport::PeakMegabytes();
}

void BM_ChartPartsFromCells(benchmark::State& state) { WriteParts(state, false); }
void BM_ChartPartsFromLiterals(benchmark::State& state) { WriteParts(state, true); }

BENCHMARK(BM_ChartPartsFromCells)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChartPartsFromLiterals)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
