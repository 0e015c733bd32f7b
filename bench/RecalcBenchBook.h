#pragma once
// The frame of a recalculation benchmark over a book of one sheet held in
// the cell table, shared by the recalc benchmark programs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "../tests/engine/functions/CalcTestWorkbook.h"
#include "engine/formulas/FormulaModule.h"
#include "engine/functions/FunctionsModule.h"

// `build` fills the book; each iteration recalculates it and reads the cell
// `watched`; `report` adds the benchmark's counters from the book. The
// process's peak memory is reported as "peak_MiB".
template <typename TBuild, typename TReport>
void TimeRecalculation(benchmark::State& state, const char* watched, TBuild&& build, TReport&& report) {
  dzv::formulas::initialize();
  dzv::functions::initialize();
  {
    dzvtest::TCalcTestWorkbook book({u"Sheet1"});
    build(book);
    for (auto _ : state) {
      book.Recalc();
      benchmark::DoNotOptimize(book.Result(watched));
    }
    report(book);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  dzv::functions::finalize();
  dzv::formulas::finalize();
}
