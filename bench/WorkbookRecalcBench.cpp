// bench-libs: dzv
// Full recalculation through the workbook object: the files of
// bench/make_workbook_recalc_bench.py (one sheet of SUM chains, IFs over
// them, exact VLOOKUPs into a 1,000-row table and an IF chain; 10^5 and 10^6
// formula cells, written by openpyxl without results) are opened once and
// Recalc(true) is timed. gnumeric's time on the same files (ssconvert
// --recalc less the plain conversion) is in bench/workbook_recalc_gnumeric.txt,
// written by the script. Each run reports the peak resident size so far and
// the last row's results, which match gnumeric's CSV.
//
//   bench_WorkbookRecalcBench [--benchmark_filter=...]   (files in $DVX_RECALC_BENCH_DIR or /tmp/dzv_recalc_bench)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellValue.h"
#include "support/WorkbookBench.h"

namespace {

using benchsupport::PeakMegabytes;

std::string BenchFile(const std::string& name) {
  const char* dir = std::getenv("DVX_RECALC_BENCH_DIR");
  return std::string(dir ? dir : "/tmp/dzv_recalc_bench") + "/workbook_recalc_" + name + ".xlsx";
}

double ResultAt(dzv::TDzvSpreadsheet& book, int32_t row, int32_t col) {
  int32_t xf = -1;
  const dzv::TCellValue v = book.GetCellValue(row, col, xf);
  return v.IsFormula() ? dzv::TCellValue::FromSingleFormulaValue(v.FormulaResult).GetAsNumber() : v.GetAsNumber();
}

void Recalculate(benchmark::State& state, const std::string& name, int32_t rows) {
  const std::string path = BenchFile(name);
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("run bench/make_workbook_recalc_bench.py first: " + path + " is missing").c_str());
    return;
  }
  dzv::TDzvSpreadsheet book;
  const auto start = std::chrono::steady_clock::now();
  book.OpenFile(plat::FromUtf8(path));
  // The open beside the recalculation, as gnumeric's figure holds its load.
  state.counters["open_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (auto _ : state) book.Recalc(true);
  state.counters["formulas"] = 4.0 * rows;
  state.counters["peak_MiB"] = PeakMegabytes();
  for (int32_t col = 2; col <= 5; ++col) state.counters[std::string(1, static_cast<char>('A' + col - 1))] =
      ResultAt(book, rows, col);
}

void BM_WorkbookRecalc100k(benchmark::State& state) { Recalculate(state, "100k", 25000); }
void BM_WorkbookRecalc1m(benchmark::State& state) { Recalculate(state, "1m", 250000); }

BENCHMARK(BM_WorkbookRecalc100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WorkbookRecalc1m)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
