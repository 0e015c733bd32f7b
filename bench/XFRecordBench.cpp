// bench-libs: dzv_core
// Makes N distinct cell formats into XF records (fonts, formats and pools
// shared) and finds each again through the XF list's value cache. Peak memory
// is the process's maximum resident set; run one size per process to read it.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

#include "../tests/engine/core/FormatHolder.h"

namespace {

using namespace dzv;

TDzvFormat Distinct(int32_t i) {
  TDzvFormat f = TDzvFormat::CreateStandard();
  f.Rotation = static_cast<uint8_t>(i % 181);
  f.Indent = static_cast<uint8_t>((i / 181) % 16);
  f.HAlignment = static_cast<THDzvAlignment>((i / 2896) % 8);
  f.VAlignment = static_cast<TVDzvAlignment>((i / 23168) % 5);
  if (i % 3 == 0) f.Font.Style = FsBold;
  if (i % 7 == 0) f.Format = u"0.00";
  return f;
}

void MakeAndFindXFs(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    TFormatHolder t;
    t.WithWorkbook = false;
    for (int32_t i = 0; i < n; ++i) t.Cells.Add(TXFRecord::CreateFromDzvFormat(Distinct(i), false, t, false));
    int32_t found = 0, index;
    for (int32_t i = 0; i < n; ++i) {
      const auto probe = TXFRecord::CreateFromDzvFormat(Distinct(i), false, t, false);
      found += t.Cells.FindXF(*probe, index) && index == i;
    }
    if (found != n) state.SkipWithError("an XF was not found again");
    benchmark::DoNotOptimize(found);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(MakeAndFindXFs)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace
