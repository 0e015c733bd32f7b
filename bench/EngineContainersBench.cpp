// bench-libs: dzv
// Dictionary insert and find, and the string switch hash, over 10^6 short
// strings such as element and attribute names.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Hashing.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/StringComparers.h"

namespace {

// Built once on the first call and shared by all four benchmarks, each of which calls it before
// its timed loop.
const std::vector<plat::UString>& Keys() {
  static const std::vector<plat::UString> keys = [] {
    std::vector<plat::UString> k;
    k.reserve(1000000);
    // 1,000,003 is prime and 7919 isn't a multiple of it, so the million products are distinct and
    // scattered: i = 1 gives "cell7919", and i = 127 gives 1,005,713 % 1,000,003, so "cell5710".
    // The int64 cast keeps 999,999 × 7919 from overflowing int32.
    for (int i = 0; i < 1000000; ++i) k.push_back(u"cell" + plat::IntToStr(static_cast<int64_t>(i) * 7919 % 1000003));
    return k;
  }();
  return keys;
}

void BM_StrSwitchHash(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    int32_t acc = 0;
    // XOR keeps each hash in acc, so none of the calls can be dropped.
    for (const auto& k : keys) acc ^= dzv::StrSwitchHash(k);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_StrSwitchHash)->Unit(benchmark::kMillisecond);

void BM_DictionaryInsert(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    // A new dictionary on each iteration, so growing it from empty is part of the time.
    dzv::TuDictionary<plat::UString, int32_t> d;
    for (int32_t i = 0; i < static_cast<int32_t>(keys.size()); ++i) d.SetItem(keys[static_cast<size_t>(i)], i);
    benchmark::DoNotOptimize(d.Count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_DictionaryInsert)->Unit(benchmark::kMillisecond);

void BM_DictionaryFind(benchmark::State& state) {
  const auto& keys = Keys();
  dzv::TuDictionary<plat::UString, int32_t> d;
  for (int32_t i = 0; i < static_cast<int32_t>(keys.size()); ++i) d.SetItem(keys[static_cast<size_t>(i)], i);
  for (auto _ : state) {
    int64_t sum = 0;
    int32_t v = 0;
    // Every key was inserted, so every lookup hits; sum reaches 0 + 1 + … + 999,999 =
    // 499,999,500,000, beyond int32.
    for (const auto& k : keys)
      if (d.TryGetValue(k, v)) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_DictionaryFind)->Unit(benchmark::kMillisecond);

void BM_DictionaryIntKeys(benchmark::State& state) {
  for (auto _ : state) {
    dzv::TuDictionary<int32_t, int32_t> d;
    // Keys are multiples of 31 up to 30,999,969, within int32; Find is then called only for keys
    // inserted just above.
    for (int32_t i = 0; i < 1000000; ++i) d.SetItem(i * 31, i);
    int64_t sum = 0;
    for (int32_t i = 0; i < 1000000; ++i) sum += *d.Find(i * 31);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_DictionaryIntKeys)->Unit(benchmark::kMillisecond);

}  // namespace
