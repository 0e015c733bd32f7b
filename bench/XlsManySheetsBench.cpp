// bench-libs: dzv
// Opening .xls files of many one-cell sheets, each with several DIMENSIONS
// records (made once by tests/data/biff8/make_dimensions_books.py): 12,000
// sheets of 3, 5,000 of 60 and 40,000 of 5. The time a sheet should not grow
// with the sheets, which it does when each DIMENSIONS record looks through
// every sheet for the end of its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/api/DzvSpreadsheet.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::filesystem::path Book(int64_t sheets, int64_t dimensions) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("dravix_bench_sheets_" + std::to_string(sheets) + "_" + std::to_string(dimensions) + ".xls");
  if (!std::filesystem::exists(path)) {
    const std::string command = "/usr/bin/python3 '" DVX_SHARE_DIR
                                "/../../tests/data/biff8/make_dimensions_books.py' '" +
                                path.string() + "' " + std::to_string(sheets) + " --dimensions " +
                                std::to_string(dimensions);
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the book script failed\n");
  }
  return path;
}

void BM_OpenSheetsOfManyDimensions(benchmark::State& state) {
  const auto path = Book(state.range(0), state.range(1));
  int32_t sheets = 0;
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(path.string()));
    sheets = book.GetSheetCount();
  }
  if (sheets != state.range(0)) state.SkipWithError("not every sheet was read");
  state.counters["us_per_sheet"] = benchmark::Counter(
      static_cast<double>(state.range(0)) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_OpenSheetsOfManyDimensions)
    ->Args({12000, 3})
    ->Args({5000, 60})
    ->Args({40000, 5})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
