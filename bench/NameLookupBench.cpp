// bench-libs: dzv
// Looking up defined names the way formulas do (text and sheet, falling back
// to the workbook), among 10^3, 10^4 and 10^5 names; and filling the list up
// to its first lookup, which sorts the cache.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/biff8/NameRecordList.h"

namespace {

plat::UString NameText(int32_t i) { return u"Name_" + plat::IntToStr(i * 7919 % 1000003); }

// Every fourth name is local to one of four sheets.
void Fill(dzv::TNameRecordList& names, int32_t count) {
  for (int32_t i = 0; i < count; ++i) names.Add(dzv::TNameRecord::CreateEmpty(NameText(i), i % 4 == 0 ? i % 16 / 4 : -1));
}

void BM_NameLookupForFormula(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  dzv::TNameRecordList names;
  Fill(names, count);
  std::vector<plat::UString> probes;
  for (int32_t i = 0; i < 1024; ++i) probes.push_back(NameText((i * 104729) % count));
  size_t next = 0;
  // The first lookup sorts the names that came in; the loop times lookups only.
  int64_t found = names.FindNameForFormula(probes[0], 2, true) >= 0;
  for (auto _ : state) {
    found += names.FindNameForFormula(probes[next], 2, true) >= 0;
    next = (next + 1) % probes.size();
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_NameLookupForFormula)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_NameListFill(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    dzv::TNameRecordList names;
    Fill(names, count);
    benchmark::DoNotOptimize(names.FindNameForFormula(NameText(0), 1, true));
  }
}
BENCHMARK(BM_NameListFill)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
