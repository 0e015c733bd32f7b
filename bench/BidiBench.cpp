// bench-libs: dzv
// The bidirectional algorithm over 100,000 cell texts of 10 to 200 code
// units: mixed Hebrew, Arabic, Latin, digits, brackets, spaces and
// punctuation, and for comparison plain Latin. Each text gets its levels
// (paragraph level from the text) and its visual order for one line.
// Reports the time per text and the process's peak resident set.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/drawing/BidiReference.h"
#include "platform/rtl/UString.h"
#include "support/PeakMemory.h"

namespace {

using namespace dzv;

constexpr size_t kTexts = 100000;

std::vector<plat::UString> MakeTexts(bool mixed) {
  plat::UString pool = u"abcdefghijklmnopqrstuvwxyz     0123456789.,;:!?()[]-+%$";
  if (mixed) {
    for (char16_t c = 0x05D0; c <= 0x05EA; ++c) pool += c;
    for (char16_t c = 0x0627; c <= 0x063A; ++c) pool += c;
    pool += u"\u0660\u0661\u0662\u0663     ";
  }
  std::mt19937 random(42);
  std::uniform_int_distribution<size_t> length(10, 200), pick(0, pool.size() - 1);
  std::vector<plat::UString> texts(kTexts);
  for (plat::UString& text : texts)
    for (size_t n = length(random); n > 0; --n) text += pool[pick(random)];
  return texts;
}

void LevelsAndOrder(benchmark::State& state, bool mixed) {
  const std::vector<plat::UString> texts = MakeTexts(mixed);
  int64_t units = 0;
  for (auto _ : state) {
    for (const plat::UString& text : texts) {
      const BidiReference bidi = BidiReference::Create(text, BidiReference::kImplicitLevel);
      const std::vector<int32_t> breaks = {static_cast<int32_t>(text.size())};
      benchmark::DoNotOptimize(bidi.GetLevels(breaks));
      benchmark::DoNotOptimize(bidi.GetReordering(breaks));
      units += static_cast<int64_t>(text.size());
    }
  }
  const double handled = static_cast<double>(state.iterations()) * kTexts;
  state.counters["time_per_text"] =
      benchmark::Counter(handled, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["code_units"] = static_cast<double>(units);
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
}

void BM_BidiMixedCellTexts(benchmark::State& state) { LevelsAndOrder(state, true); }
void BM_BidiLatinCellTexts(benchmark::State& state) { LevelsAndOrder(state, false); }

BENCHMARK(BM_BidiMixedCellTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BidiLatinCellTexts)->Unit(benchmark::kMillisecond);

}  // namespace
