// bench-libs: dzv
// Parses and tokenises a realistic mix of formula texts (references, areas,
// 3-D references, nested functions, strings, numbers, arrays, names; about
// 40 characters on average) on the test workbook. Each list is dropped
// after parsing, so the peak memory shows what parsing itself keeps.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "../tests/engine/formulas/FormulaTestWorkbook.h"
#include "../tests/engine/formulas/TokenLists.h"
#include "engine/formulas/TextToTokens.h"
#include "FormulaMix.h"

namespace {

using namespace dzv;
using namespace dzvtest;

void BM_ParseFormulas(benchmark::State& state) {
  formulas::initialize();
  {
    const std::vector<plat::UString> texts = dzvbench::Mix(static_cast<size_t>(state.range(0)));
    size_t characters = 0;
    for (const auto& t : texts) characters += t.size();
    TTestWorkbook book;
    book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
    book.AddName(u"Rate", Tokens(Num(0.25)));
    for (auto _ : state) {
      size_t tokens = 0;
      for (const auto& text : texts) {
        TFormulaConvertTextToInternal parser(&book, text, 1);
        parser.Parse();
        tokens += static_cast<size_t>(parser.TakeParsedTokens()->Count());
      }
      benchmark::DoNotOptimize(tokens);
    }
    state.counters["avg_chars"] = static_cast<double>(characters) / static_cast<double>(texts.size());
  }
  formulas::finalize();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["ns_per_formula"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ParseFormulas)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
