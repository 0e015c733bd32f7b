// bench-libs: dzv
// Formats 10^6 values, cycling through 20 number formats.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/core/NumberFormat.h"

namespace {

const char16_t* const kFormats[] = {
    u"General",        u"0",           u"0.00",          u"#,##0",         u"#,##0.00",
    u"0%",             u"0.00%",       u"0.00E+00",      u"# ?/?",         u"# ?" u"?/??",
    u"dd/mm/yyyy",     u"h:mm AM/PM",  u"[h]:mm:ss",     u"mmm d, yyyy",   u"$#,##0.00;[Red]($#,##0.00)",
    u"0.0,,\"M\"",     u"[>=1000]#,##0;0.0", u"yyyy-mm-dd hh:mm:ss", u"@",   u"_(* #,##0_);_(* (#,##0);_(* \"-\"_)",
};

void BM_FormatValues(benchmark::State& state) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> dist(-100000, 100000);
  std::vector<dzv::TCellValue> values;
  for (int i = 0; i < 1000000; ++i) values.push_back(dzv::TCellValue::FromNumber(dist(rng)));
  for (auto _ : state) {
    size_t total = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      dzv::TUIColor color = dzv::TUIColor::Empty();
      total += dzv::TDzvNumberFormat::FormatValue(values[i], kFormats[i % 20], color, nullptr).GetLength();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_FormatValues)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
