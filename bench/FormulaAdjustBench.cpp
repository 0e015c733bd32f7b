// bench-libs: dzv
// One row inserted above a million formulas of the parser bench's mix: every
// list is adjusted in place, as a workbook holding them would be. Peak memory
// includes the lists themselves (and the input texts).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <vector>

#include "../tests/engine/formulas/FormulaTestWorkbook.h"
#include "FormulaMix.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokenManipulator.h"

namespace {

using namespace dzv;
using namespace dzvtest;
using Clock = std::chrono::steady_clock;

// Only the formula's own sheet changes; 3-D references name another.
class TBenchReferences final : public IAdjustReferences {
 public:
  bool IsLocalSheet(int32_t) override { return true; }
  bool GetLocalSheets(int32_t, int32_t& first, int32_t& last) override {
    first = last = 1;
    return true;
  }
  int32_t FindOrAddLocalSheet(int32_t sheet) override { return sheet; }
  int32_t TranslateFrom(IAdjustReferences&, int32_t externSheet) override { return externSheet; }
  int32_t InvalidSheetEntry() override { return -1; }
  bool TranslateNameFrom(IAdjustReferences&, int32_t, int32_t, int32_t&, int32_t&) override { return false; }
};

void BM_InsertRowAdjustment(benchmark::State& state) {
  formulas::initialize();
  double adjustNs = 0;
  const size_t count = static_cast<size_t>(state.range(0));
  {
    // The workbook's function cache owns the lists' function tokens.
    TTestWorkbook book;
    book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
    book.AddName(u"Rate", {});
    std::vector<std::unique_ptr<TParsedTokenList>> lists;
    {
      const std::vector<plat::UString> texts = dzvbench::Mix(count);
      lists.reserve(count);
      for (const plat::UString& text : texts) {
        TFormulaConvertTextToInternal parser(&book, text, 1);
        parser.Parse();
        lists.push_back(parser.TakeParsedTokens());
      }
    }
    TBenchReferences references;
    TSheetInfo info;
    info.SourceReferences = info.DestReferences = &references;
    const TXlsCellRange inserted = TXlsCellRange::Create(4, 0, 4, DzvConsts::MaxColumn());
    for (auto _ : state) {
      const auto t0 = Clock::now();
      for (size_t i = 0; i < lists.size(); ++i)
        TTokenManipulator::ArrangeInsertRange(*lists[i], inserted, static_cast<int32_t>(i % 1000), nullptr, false, info,
                                              0, 0, 0, 1, 0);
      adjustNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
  }
  formulas::finalize();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(count);
  state.counters["adjust_ns"] = adjustNs / n;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_InsertRowAdjustment)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
