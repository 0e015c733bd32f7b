// bench-libs: dzv legacyxls freexl
// The older engine's workbook through its file object, over the xlwt file of
// the workbook load bench (bench/make_workbook_load_bench.py: 65,536 rows x
// 10 columns, 655,360 cells of whole numbers, decimals and texts from 20,000
// distinct strings). The sheet chooser's road (connect, open the file by
// name, count the sheets and read each name, disconnect: the cells are
// checked, not built) and the whole load from memory (every sheet built),
// beside the main engine loading the same bytes, FreeXL opening
// the file and reading every cell, and xlrd opening it and reading every
// cell (its own time, taken by the script, interpreter start-up left out).
// The older engine should take at most a tenth of xlrd's time and 6 times
// FreeXL's. Saving: files of 10^5 and 10^6 cells loaded once and written to
// memory; peak_MB is the process's peak resident size so far (run the save
// benchmarks alone, --benchmark_filter=Saves, for their own peak) and
// grown_MB what the save leaves resident beyond the loaded model.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/biff8/Workbook.h"
#include "engine/core/WorkbookApi.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsWorkbook.h"
#include "platform/rtl/Stream.h"
#include "support/XlsLoadFiles.h"
#include "support/XlsReferenceBenches.h"
#include "support/PeakMemory.h"
#include "support/WorkbookBench.h"

namespace {

const auto& BenchFile = benchsupport::XlwtCellsFile;

void BM_LegacyOpensAndListsSheets(benchmark::State& state) {
  const plat::UString path = plat::FromUtf8(BenchFile(65536, 10).string());
  size_t chars = 0;
  for (auto _ : state) {
    legacyxls::TLegacyXlsFile f(nullptr);
    f.Connect();
    f.OpenFile(path);
    for (int32_t i = 1; i <= f.SheetCount(); ++i) {
      f.SetActiveSheet(i);
      chars += f.GetActiveSheetName().size();
    }
    f.CloseFile();
    f.Disconnect();
  }
  benchmark::DoNotOptimize(chars);
}
BENCHMARK(BM_LegacyOpensAndListsSheets)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LegacyLoadsFromMemory(benchmark::State& state) {
  const plat::TBytes bytes = plat::ReadFileBytes(BenchFile(65536, 10));
  for (auto _ : state) {
    legacyxls::TLegacyXlsFile f(nullptr);
    f.Connect();
    plat::TMemoryStream in(bytes);
    f.LoadFromStream(in);
    const legacyxls::TSheetList& sheets = f.GetTWorkbook().Sheets();
    for (int32_t i = 0; i < sheets.Count(); ++i) benchmark::DoNotOptimize(sheets.Items(i));
  }
}
BENCHMARK(BM_LegacyLoadsFromMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MainEngineLoads(benchmark::State& state) {
  const plat::TBytes bytes = plat::ReadFileBytes(BenchFile(65536, 10));
  for (auto _ : state) {
    benchsupport::TBenchWorkbook api;
    dzv::TWorkbook book(&api);
    benchsupport::LoadWorkbook(book, bytes);
    benchmark::DoNotOptimize(book.Sheet(0).Cells->Count());
  }
}
BENCHMARK(BM_MainEngineLoads)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LegacySaves(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const plat::TBytes bytes = plat::ReadFileBytes(BenchFile(rows, cols));
  legacyxls::TLegacyXlsFile f(nullptr);
  f.Connect();
  plat::TMemoryStream in(bytes);
  f.LoadFromStream(in);
  const int64_t loaded = benchsupport::ResidentBytesNow();
  int64_t size = 0;
  for (auto _ : state) {
    plat::TMemoryStream out;
    f.SaveAsXls(out);
    size = out.Size();
  }
  state.counters["cells"] = static_cast<double>(rows) * cols;
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["peak_MB"] = benchsupport::PeakMegabytes();
  state.counters["grown_MB"] = static_cast<double>(benchsupport::ResidentBytesNow() - loaded) / (1 << 20);
}
BENCHMARK(BM_LegacySaves)->Args({10000, 10})->Args({62500, 16})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
