// bench-libs: dzv freexl
// Loading and saving whole .xls files. The load file comes from xlwt
// (bench/make_workbook_load_bench.py): 65,536 rows x 10 columns, 655,360
// cells of whole numbers, decimals and texts from 20,000 distinct strings.
// It is read into the full workbook model, beside FreeXL opening the same
// file and reading every cell, and xlrd doing the same (its own time, taken
// by the script, the interpreter's start-up left out). The workbook should
// take at most 6 times FreeXL's time and a tenth of xlrd's. The load is timed
// with the model freed inside the time and, like xlrd's, without it.
// Saving: files of 10^5 and 10^6 cells loaded once and written to memory,
// each run reporting the peak resident size of the process so far.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/SaveData.h"
#include "engine/core/WorkbookApi.h"
#include "platform/rtl/Stream.h"
#include "support/XlsLoadFiles.h"
#include "support/XlsReferenceBenches.h"
#include "support/WorkbookBench.h"

namespace {

using benchsupport::PeakMegabytes;
constexpr auto Load = benchsupport::LoadWorkbook;

namespace fs = std::filesystem;

class TBenchWorkbook final : public dzv::IWorkbookApi {
 public:
  dzv::TDzvFont GetFont(int32_t) override { return dzv::TDzvFont::Init(); }
  int32_t AddFont(const dzv::TDzvFont&) override { return 0; }
};

const auto& BenchFile = benchsupport::XlwtCellsFile;

void BM_WorkbookLoadsFile(benchmark::State& state) {
  const plat::TBytes bytes = plat::ReadFileBytes(BenchFile(65536, 10));
  for (auto _ : state) {
    TBenchWorkbook api;
    dzv::TWorkbook book(&api);
    Load(book, bytes);
    benchmark::DoNotOptimize(book.Sheet(0).Cells->Count());
  }
}
BENCHMARK(BM_WorkbookLoadsFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The load alone: freeing the model is left out of the time, as xlrd's time
// leaves out freeing its book.
void BM_WorkbookLoadsFileWithoutFree(benchmark::State& state) {
  const plat::TBytes bytes = plat::ReadFileBytes(BenchFile(65536, 10));
  for (auto _ : state) {
    auto api = std::make_unique<TBenchWorkbook>();
    auto book = std::make_unique<dzv::TWorkbook>(api.get());
    Load(*book, bytes);
    benchmark::DoNotOptimize(book->Sheet(0).Cells->Count());
    state.PauseTiming();
    book.reset();
    api.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorkbookLoadsFileWithoutFree)->Unit(benchmark::kMillisecond)->Iterations(5);

// Saving a loaded workbook of rows x cols cells into memory.
void BM_WorkbookSaves(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const plat::TBytes bytes = plat::ReadFileBytes(BenchFile(rows, cols));
  TBenchWorkbook api;
  dzv::TWorkbook book(&api);
  Load(book, bytes);
  for (auto _ : state) {
    plat::TMemoryStream input(bytes);
    dzv::TOle2File target(input);
    plat::TMemoryStream output;
    dzv::TSaveData save;
    book.SaveToOle(target, output, &save);
    benchmark::DoNotOptimize(output.Size());
  }
  state.counters["cells"] = static_cast<double>(rows) * cols;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_WorkbookSaves)->Args({10000, 10})->Args({62500, 16})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
