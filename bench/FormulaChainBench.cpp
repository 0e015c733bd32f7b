// bench-libs: dzv
// A chain of 100,000 formulas in column A of the test workbook, evaluated in
// dependency order: row i computes =A(i-1)*1.000001+1, every tenth row
// =(A(i-10):A(i-1) A(i-1))+1, an area of the ten rows before it intersected
// with the last of them. Each result is stored before the next
// formula reads it. Reports the time per formula and the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "../tests/engine/formulas/FormulaTestWorkbook.h"
#include "../tests/engine/formulas/TokenLists.h"

namespace {

using namespace dzv;
using namespace dzvtest;

constexpr int32_t kFormulas = 100000;

TTokenPtr Cell(int32_t row) { return MakeToken<TRefToken>(0x44, row - 1, 0, false, false); }

std::vector<TParsedTokenList> Chain() {
  std::vector<TParsedTokenList> lists;
  lists.reserve(kFormulas);
  for (int32_t row = 2; row <= kFormulas + 1; ++row) {
    if (row % 10 == 0 && row > 10)
      lists.emplace_back(Tokens(MakeToken<TAreaToken>(0x25, row - 11, 0, row - 2, 0, false, false, false, false),
                                Cell(row - 1), Op(0x0F), Paren(), Num(1), Op(0x03)));
    else
      lists.emplace_back(Tokens(Cell(row - 1), Num(1.000001), Op(0x05), Num(1), Op(0x03)));
  }
  return lists;
}

void BM_FormulaChain(benchmark::State& state) {
  formulas::initialize();
  {
    std::vector<TParsedTokenList> lists = Chain();
    for (auto _ : state) {
      TTestWorkbook book({u"Sheet1"});
      book.Set(1, 1, 1, TCellValue::FromNumber(1));
      TCalcState calc;
      double last = 0;
      for (int32_t i = 0; i < kFormulas; ++i) {
        const int32_t row = i + 2;
        TWorkbookInfo info(&book, 1, row - 1, 0, 0, 0, 0, 0, false);
        const TFormulaValue v = lists[static_cast<size_t>(i)].Evaluate(info, EmptyCalcFlags(), calc);
        if (!v.IsNumber()) state.SkipWithError(("row " + std::to_string(row) + ": " + plat::ToUtf8(v.ToString())).c_str());
        if (!v.IsNumber()) break;
        last = v.GetAsNumber();
        book.Set(1, row, 1, TCellValue::FromNumber(last));
      }
      benchmark::DoNotOptimize(last);
    }
  }
  formulas::finalize();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.SetItemsProcessed(state.iterations() * kFormulas);
  state.counters["ns_per_formula"] =
      benchmark::Counter(static_cast<double>(kFormulas), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_FormulaChain)->Unit(benchmark::kMillisecond);

}  // namespace
