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

namespace {

using namespace dzv;
using namespace dzvtest;

std::vector<plat::UString> Mix(size_t count) {
  uint64_t seed = 42;
  auto next = [&seed](uint64_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int64_t>((seed >> 33) % n);
  };
  auto row = [&] { return plat::IntToStr(1 + next(60000)); };
  auto num = [&] { return plat::IntToStr(next(1000)); };
  std::vector<plat::UString> texts;
  texts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    switch (next(9)) {
      case 0: texts.push_back(u"=SUM(A" + row() + u":B" + row() + u")*" + num()); break;
      case 1: texts.push_back(u"=IF(Sheet2!C" + row() + u">" + num() + u",\"yes\",\"no\")"); break;
      case 2: texts.push_back(u"=VLOOKUP(A" + row() + u",$D$1:$F$100,2,FALSE)"); break;
      case 3: texts.push_back(u"=ROUND(AVERAGE(B" + row() + u":B" + row() + u"),2)+Rate"); break;
      case 4: texts.push_back(u"=A" + row() + u"*1.05+B" + row() + u"-C" + row() + u"/2+D" + row()); break;
      case 5: texts.push_back(u"=SUMPRODUCT({1,2,3},D" + row() + u":F" + row() + u")"); break;
      case 6: texts.push_back(u"=CONCATENATE(\"Item \",A" + row() + u",\" of \",Sheet2!B" + row() + u")"); break;
      case 7:
        texts.push_back(u"=IF(AND(A" + row() + u">0,B" + row() + u"<100),SUM(C" + row() + u":C" + row() +
                        u"),\"none\")");
        break;
      default: texts.push_back(u"=MAX(Sheet1:Sheet2!A" + row() + u",MIN(B1:B" + row() + u"))"); break;
    }
  }
  return texts;
}

void BM_ParseFormulas(benchmark::State& state) {
  formulas::initialize();
  {
    const std::vector<plat::UString> texts = Mix(static_cast<size_t>(state.range(0)));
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
