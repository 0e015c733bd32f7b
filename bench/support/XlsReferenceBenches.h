#pragma once
// The references the .xls load benches run beside their own, in the same
// run: FreeXL and xlrd reading every cell of the 65,536 x 10 xlwt file.
// Included by one source of each bench program that compares with them.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "FreeXLReadAll.h"
#include "XlsLoadFiles.h"

namespace benchsupport {

inline void BM_FreeXLReadsEveryCell(benchmark::State& state) {
  const std::string path = XlwtCellsFile(65536, 10).string();
  long cells = 0;
  double sum = 0;
  for (auto _ : state)
    if (!FreeXLReadEveryCell(path.c_str(), cells, sum)) state.SkipWithError("freexl_open failed");
  benchmark::DoNotOptimize(cells);
}

inline void BM_XlrdReadsEveryCell(benchmark::State& state) {
  const std::filesystem::path file = XlwtCellsFile(65536, 10);
  for (auto _ : state) {
    double seconds = 0;
    long cells = 0;
    if (!XlrdReadsEveryCell(file, seconds, cells)) state.SkipWithError("xlrd failed");
    state.SetIterationTime(seconds);
  }
}

}  // namespace benchsupport

BENCHMARK(benchsupport::BM_FreeXLReadsEveryCell)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(benchsupport::BM_XlrdReadsEveryCell)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
