// bench-libs: dzv
// Element-wise choices nested under INDEX, through the workbook object: the
// files of tests/data/recalc/make_nested_choices.py hold =SUM(e(d)) with
// e(0) = {1,2} and e(k+1) = INDEX(CHOOSE(e(k),1,2),1,0), or the same with
// IF(e(k)=1,1,2) in place of the CHOOSE, at depths 10, 20 and 40. Each file
// is opened once and Recalc(true) is timed. Evaluating each level's index
// once makes the time grow in step with the depth; a level that evaluates
// it twice doubles it. Reports the peak resident size so far and B2's result.
//
//   make_nested_choices.py /tmp/dzv_nested_choices 10 20 40
//   bench_NestedChoiceBench [--benchmark_filter=...]   (files in $DVX_NESTED_CHOICE_DIR or /tmp/dzv_nested_choices)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellValue.h"
#include "support/PeakMemory.h"

namespace {

std::string BenchFile(const std::string& form, int64_t depth) {
  const char* dir = std::getenv("DVX_NESTED_CHOICE_DIR");
  return std::string(dir ? dir : "/tmp/dzv_nested_choices") + "/nested_" + form + "_" + std::to_string(depth) +
         ".xlsx";
}

void Recalculate(benchmark::State& state, const std::string& form) {
  const std::string path = BenchFile(form, state.range(0));
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("run tests/data/recalc/make_nested_choices.py first: " + path + " is missing").c_str());
    return;
  }
  dzv::TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(path));
  for (auto _ : state) book.Recalc(true);
  int32_t xf = -1;
  const dzv::TCellValue v = book.GetCellValue(2, 2, xf);
  state.counters["B2"] = v.IsFormula() ? dzv::TCellValue::FromSingleFormulaValue(v.FormulaResult).GetAsNumber() : -1;
  state.counters["peak_MiB"] = benchsupport::PeakMegabytes();
}

void BM_NestedChoose(benchmark::State& state) { Recalculate(state, "choose"); }
void BM_NestedIf(benchmark::State& state) { Recalculate(state, "if"); }

BENCHMARK(BM_NestedChoose)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedIf)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
