// The 20 number formats and 10^6 values that the number format benches of
// both engines render, and the main engine's run over them.
#pragma once

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/core/NumberFormat.h"

namespace bench_numfmt {

inline const char16_t* const kFormats[] = {
    u"General",        u"0",           u"0.00",          u"#,##0",         u"#,##0.00",
    u"0%",             u"0.00%",       u"0.00E+00",      u"# ?/?",         u"# ?" u"?/??",
    u"dd/mm/yyyy",     u"h:mm AM/PM",  u"[h]:mm:ss",     u"mmm d, yyyy",   u"$#,##0.00;[Red]($#,##0.00)",
    u"0.0,,\"M\"",     u"[>=1000]#,##0;0.0", u"yyyy-mm-dd hh:mm:ss", u"@",   u"_(* #,##0_);_(* (#,##0);_(* \"-\"_)",
};

inline std::vector<double> Values() {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> dist(-100000, 100000);
  std::vector<double> values;
  values.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) values.push_back(dist(rng));
  return values;
}

// The main engine formats every value with the formats in turn.
inline void MainEngineFormatValues(benchmark::State& state) {
  std::vector<dzv::TCellValue> values;
  for (double v : Values()) values.push_back(dzv::TCellValue::FromNumber(v));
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

}  // namespace bench_numfmt
