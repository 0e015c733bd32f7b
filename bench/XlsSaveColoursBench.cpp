// bench-libs: dzv
// Saving as .xls a workbook of 20,000 cells whose fills take N distinct RGB
// colours (N = 40, 200 and 3,000, near the most cell formats an .xls file
// holds), each used by 20,000 / N cells: the palette pass of the save
// (colours counted by cells, free entries given out, every other colour
// taken to the nearest of the file's 64) with the records it writes. The
// workbook is made once before the timing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellFormatParts.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/ExcelColor.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kCells = 20000;

void BM_XlsSaveOfDistinctColours(benchmark::State& state) {
  const auto colours = static_cast<int32_t>(state.range(0));
  dzv::TDzvSpreadsheet book;
  book.NewFile(1);
  uint32_t seed = 12345;
  std::vector<int32_t> formats;
  for (int32_t i = 0; i < colours; ++i) {
    seed = seed * 1103515245u + 12345u;
    dzv::TDzvFormat format = book.GetFormat(0);
    format.FillPattern.Pattern = dzv::TDzvPatternStyle::Solid;
    format.FillPattern.FgColor = dzv::TExcelColor::FromArgb(0xFF000000u | ((seed >> 8) & 0xFFFFFFu));
    formats.push_back(book.AddFormat(format));
  }
  for (int32_t i = 0; i < kCells; ++i)
    book.SetCellNumber(i / 10 + 1, i % 10 + 1, i, formats[static_cast<size_t>(i % colours)]);
  const fs::path file = fs::temp_directory_path() / ("dvx-bench-colours-" + std::to_string(colours) + ".xls");
  const plat::UString target = plat::FromUtf8(file.string());
  for (auto _ : state) {
    // A save does not write over a file.
    state.PauseTiming();
    fs::remove(file);
    state.ResumeTiming();
    book.SaveToFile(target, dzv::TFileFormats::Xls, u'\t', nullptr);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
  fs::remove(file);
}

BENCHMARK(BM_XlsSaveOfDistinctColours)->Arg(40)->Arg(200)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
