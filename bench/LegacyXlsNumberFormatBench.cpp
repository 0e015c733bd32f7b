// bench-libs: dzv legacyxls
// The older engine's number format renderer over 10^6 values cycling
// through 20 formats, beside the main engine's renderer on the same values
// and formats (the body of NumberFormatBench). Compare items_per_second.
#include <benchmark/benchmark.h>

#include "NumberFormatCases.h"
#include "legacyxls/XlsFormatValue.h"

namespace {

void BM_LegacyXlsFormatValues(benchmark::State& state) {
  const std::vector<double> values = bench_numfmt::Values();
  for (auto _ : state) {
    size_t total = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      int32_t color = -1;
      total += legacyxls::XlsFormatValue(values[i], bench_numfmt::kFormats[i % 20], false, nullptr, color).size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_LegacyXlsFormatValues)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MainEngineFormatValues(benchmark::State& state) { bench_numfmt::MainEngineFormatValues(state); }
BENCHMARK(BM_MainEngineFormatValues)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
