// bench-libs: dzv
// Formats 10^6 values, cycling through 20 number formats.
#include <benchmark/benchmark.h>

#include "NumberFormatCases.h"

namespace {

void BM_FormatValues(benchmark::State& state) { bench_numfmt::MainEngineFormatValues(state); }
BENCHMARK(BM_FormatValues)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
