// bench-libs: dzv
// SUMPRODUCT of two columns and FREQUENCY of one column into 1,000 bins, over
// 10^5 and 10^6 rows held in the cell table. Reports the time per evaluation
// and the process's peak memory; run one case per process
// (--benchmark_filter) for the peak of that case alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "../tests/engine/functions/CalcTestWorkbook.h"
#include "engine/formulas/FormulaModule.h"
#include "engine/functions/FunctionsModule.h"

namespace {

using namespace dzv;
using namespace dzvtest;

constexpr int32_t kBins = 1000;

void Build(TCalcTestWorkbook& book, int32_t rows) {
  for (int32_t i = 1; i <= rows; ++i) {
    book.SetValue(1, i, 1, TCellValue::FromNumber((i * 7919 % 100000) / 100.0));
    book.SetValue(1, i, 2, TCellValue::FromNumber((i * 104729 % 1000) / 10.0));
  }
  for (int32_t i = 1; i <= kBins; ++i) book.SetValue(1, i, 3, TCellValue::FromNumber(i));
}

void Run(benchmark::State& state, const std::string& formula) {
  formulas::initialize();
  functions::initialize();
  {
    const auto rows = static_cast<int32_t>(state.range(0));
    TCalcTestWorkbook book({u"Sheet1"});
    Build(book, rows);
    const std::string text = formula + "(A1:A" + std::to_string(rows) +
                             (formula == "SUMPRODUCT" ? ",B1:B" + std::to_string(rows) : ",C1:C1000") + ")";
    TFormulaValue v;
    for (auto _ : state) {
      v = book.Eval(text);
      benchmark::DoNotOptimize(v);
    }
    state.counters["array"] = v.IsArray() ? 1 : 0;
    if (v.IsNumber()) state.counters["result"] = v.GetAsNumber();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  functions::finalize();
  formulas::finalize();
}

void BM_SumProductOfTwoColumns(benchmark::State& state) { Run(state, "SUMPRODUCT"); }
void BM_FrequencyIntoThousandBins(benchmark::State& state) { Run(state, "FREQUENCY"); }
BENCHMARK(BM_SumProductOfTwoColumns)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FrequencyIntoThousandBins)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
