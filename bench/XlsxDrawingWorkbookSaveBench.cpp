// bench-libs: dzv
// Saving the drawing workbooks of support/DrawingWorkbooks.h as .xlsx
// through the workbook object (drawing parts written from the model, media
// parts of the stored pictures, chart parts): 2,000 shapes on one sheet (40
// stored pictures) and 20,000 on ten (440), for the growth, each sheet with
// ten column charts of two series built with the chart model (100 on the
// ten sheets); beside the libxlsxwriter program xlsxwriter_drawing_workbook
// writing the same numbers of pictures, images and charts, in one run. Each figure carries the peak
// resident size of the process that did it (ours: run each size alone with
// --benchmark_filter for its own peak).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/engine/charts/BarChartModel.h"
#include "engine/api/DzvSpreadsheet.h"
#include "platform/rtl/Stream.h"
#include "support/DrawingWorkbooks.h"
#include "support/XlsxwriterReference.h"

namespace {

using benchsupport::PeakMegabytes;

constexpr int32_t kChartsPerSheet = 10;
// The rows a chart takes, and the first column beside the pictures' grid.
constexpr int32_t kChartRows = 16, kChartColumn = 22;

std::filesystem::path BenchFolder() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("dravix_bench_drawing_workbook_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

void WriteBytes(const std::filesystem::path& file, const plat::TBytes& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// kChartsPerSheet charts down each sheet beside its pictures, of the values
// B2:B4 and C2:C4 of the first sheet.
void AddCharts(dzv::TDzvSpreadsheet& book) {
  namespace model = dzv::bar_chart_model;
  plat::UString first;
  book.GetSheetName(1, first);
  const plat::UString sheet = u"'" + first + u"'!";
  for (int32_t s = 0; s < book.GetSheetCount(); ++s)
    for (int32_t c = 0; c < kChartsPerSheet; ++c)
      model::AddChart(book, s,
                      dzv::TClientAnchor::CreateChecked(0, c * kChartRows + 1, 0, kChartColumn + 1, 0,
                                                        (c + 1) * kChartRows, 0, kChartColumn + 9, 0)
                          .Dec(),
                      u"Chart " + plat::IntToStr(s * kChartsPerSheet + c + 1),
                      model::BarChart(book, sheet + u"$B$2:$B$4", sheet + u"$C$2:$C$4"));
}

void BM_SaveDrawingWorkbookAsXlsx(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  const auto dir = BenchFolder();
  WriteBytes(dir / "source.xls", benchsupport::DrawingBenchFile(copies));
  dzv::TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8((dir / "source.xls").string()));
  AddCharts(book);
  book.AllowOverwritingFiles = true;
  const auto saved = dir / "saved.xlsx";
  for (auto _ : state) book.SaveToFile(plat::FromUtf8(saved.string()), dzv::TFileFormats::Xlsx, u'\t', nullptr);
  state.counters["shapes"] = 2000.0 * copies;
  state.counters["charts"] = kChartsPerSheet * copies;
  state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(saved)) / 1024.0;
  state.counters["peak_MB"] = PeakMegabytes();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveDrawingWorkbookAsXlsx)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibXlsxWriterDrawingWorkbook(benchmark::State& state) {
  if (!benchsupport::XlsxwriterReferenceBuilt(state, "xlsxwriter_drawing_workbook")) return;
  const int copies = static_cast<int>(state.range(0));
  const int own = copies == 10 ? 400 : 0;
  const auto dir = BenchFolder();
  const auto& pictures = benchsupport::FortyPictures();
  for (size_t i = 0; i < pictures.size(); ++i) WriteBytes(dir / ("picture" + std::to_string(i) + ".png"), pictures[i]);
  // The images of their own, made as the workbook's are.
  const plat::TBytes png = plat::ReadFileBytes(DVX_SHARE_DIR "/../../tests/data/drawingrecords/picture.png");
  for (int i = 0; i < own; ++i) {
    plat::TBytes bytes = png;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(i >> shift));
    WriteBytes(dir / ("picture" + std::to_string(pictures.size() + static_cast<size_t>(i)) + ".png"), bytes);
  }
  benchsupport::RunXlsxwriterReference(state, "xlsxwriter_drawing_workbook",
                                       std::to_string(copies) + " 2000 " + std::to_string(own) + " " +
                                           std::to_string(kChartsPerSheet) + " '" + dir.string() + "'",
                                       dir / "saved.xlsx", dir / "peak.txt");
  state.counters["shapes"] = 2000.0 * copies;
  state.counters["charts"] = kChartsPerSheet * copies;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LibXlsxWriterDrawingWorkbook)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
