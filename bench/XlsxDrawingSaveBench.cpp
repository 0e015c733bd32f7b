// bench-libs: dzv
// Saving pictures as .xlsx: n pictures (40 distinct PNGs, each stored
// once) on 10 worksheets, added through the workbook object, saved with
// their drawing parts and media parts; beside the libxlsxwriter program
// xlsxwriter_pictures inserting the same pictures at the same cells, in
// one run. 400 and 4,000 pictures give the growth; each figure carries the
// peak resident size of the process that did it (ours: the 400 form runs
// first, so its peak is its own).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/ClientAnchor.h"
#include "engine/drawing/ImageProperties.h"
#include "platform/rtl/Stream.h"
#include "support/DrawingWorkbooks.h"
#include "support/XlsxwriterReference.h"

namespace {

constexpr int kSheets = 10;

using benchsupport::PeakMegabytes;
const auto& Pictures = benchsupport::FortyPictures;

// Picture i goes on sheet i mod 10, its own cell (3 rows by 2 columns).
void AddPictures(dzv::TDzvSpreadsheet& book, int n) {
  const auto& pictures = Pictures();
  for (int i = 0; i < n; ++i) {
    const int perSheet = i / kSheets;
    const int row = (perSheet / 10) * 3 + 1;
    const int col = (perSheet % 10) * 2 + 1;
    book.SetActiveSheet(i % kSheets + 1);
    book.AddImage(pictures[static_cast<size_t>(i) % pictures.size()], dzv::TXlsImgType::Png,
                  *dzv::TImageProperties::CreateIntf(
                      dzv::TClientAnchor::CreateChecked(0, row, 0, col, 0, row + 1, 0, col + 1, 0), u"", u""));
  }
}

void BM_SavePicturesAsXlsx(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  dzv::TDzvSpreadsheet book;
  book.NewFile(kSheets);
  AddPictures(book, n);
  book.AllowOverwritingFiles = true;
  const auto saved =
      std::filesystem::temp_directory_path() / ("dravix_bench_pictures_" + std::to_string(::getpid()) + ".xlsx");
  for (auto _ : state) book.SaveToFile(plat::FromUtf8(saved.string()), dzv::TFileFormats::Xlsx, u'\t', nullptr);
  state.counters["pictures"] = n;
  state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(saved)) / 1024.0;
  state.counters["peak_MB"] = PeakMegabytes();
  std::filesystem::remove(saved);
}
BENCHMARK(BM_SavePicturesAsXlsx)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibXlsxWriterPictures(benchmark::State& state) {
  if (!benchsupport::XlsxwriterReferenceBuilt(state, "xlsxwriter_pictures")) return;
  const auto dir = std::filesystem::temp_directory_path() / ("dravix_bench_pictures_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto& pictures = Pictures();
  for (size_t i = 0; i < pictures.size(); ++i)
    std::ofstream(dir / ("picture" + std::to_string(i) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(pictures[i].data()), static_cast<std::streamsize>(pictures[i].size()));
  benchsupport::RunXlsxwriterReference(state, "xlsxwriter_pictures",
                                       std::to_string(state.range(0)) + " '" + dir.string() + "'", dir / "saved.xlsx",
                                       dir / "peak.txt");
  state.counters["pictures"] = static_cast<double>(state.range(0));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LibXlsxWriterPictures)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
