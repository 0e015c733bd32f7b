// bench-libs: dzv
// Recalculating 100,000 formulas of one sheet held in the cell table: 10,000
// numbers in column A; 60,000 running balances in B:G (row i adds A(i) times
// 1..6 to the row above); 40,000 aggregates in H:K - SUM and COUNT over
// A1:A1000 .. A1:A10000 (ten ranges, repeated), AVERAGE and SUM over sliding
// windows of 1,000 rows. bench/make_recalc_bench.py writes the same sheet
// as .xlsx and times LibreOffice's calculateAll() on it. Reports the time
// per recalculation and the peak memory.
#include <benchmark/benchmark.h>

#include <string>

#include "RecalcBenchBook.h"

namespace {

using namespace dzv;
using namespace dzvtest;

constexpr int32_t kRows = 10000;

double NumberAt(int32_t i) { return (i * 7919 % 1000) / 10.0; }

void Build(TCalcTestWorkbook& book) {
  const char* balances = "BCDEFG";
  for (int32_t i = 1; i <= kRows; ++i) {
    const std::string row = std::to_string(i);
    book.SetValue(1, i, 1, TCellValue::FromNumber(NumberAt(i)));
    for (int32_t j = 0; j < 6; ++j) {
      const std::string col(1, balances[j]);
      const std::string k = std::to_string(j + 1);
      book.SetFormulaText(col + row, i == 1 ? "A1*" + k : col + std::to_string(i - 1) + "+A" + row + "*" + k);
    }
    const std::string last = std::to_string(1000 * (1 + i % 10));
    const int32_t start = 1 + (i - 1) % (kRows - 999);
    const std::string window = "A" + std::to_string(start) + ":A" + std::to_string(start + 999);
    book.SetFormulaText("H" + row, "SUM($A$1:$A$" + last + ")");
    book.SetFormulaText("I" + row, "COUNT($A$1:$A$" + last + ")");
    book.SetFormulaText("J" + row, "AVERAGE(" + window + ")");
    book.SetFormulaText("K" + row, "SUM(" + window + ")");
  }
}

void BM_Recalculate100kFormulas(benchmark::State& state) {
  TimeRecalculation(state, "B10000", Build, [&](TCalcTestWorkbook& book) {
    state.counters["B10000"] = book.Result("B10000").Number;
    state.counters["H1"] = book.Result("H1").Number;
    state.counters["J5"] = book.Result("J5").Number;
    state.counters["formulas"] = 100000;
  });
}
BENCHMARK(BM_Recalculate100kFormulas)->Unit(benchmark::kMillisecond);

// Functions asked for a reference and then for a value, nested: one formula
// =SUM(e(d)) with e(0) = {1,2} and e(k+1) = INDEX(INDEX(CHOOSE(e(k),1,2),1,0),1,0),
// or e(k+1) = TRANSPOSE(INDEX(CHOOSE(e(k),2,1),0,0)), at depths 10, 20 and 40.
// Each level evaluating its argument once keeps the time in step with the
// depth; a level that evaluates it twice doubles it.
std::string NestedReferenceCallers(int64_t depth, bool transposed) {
  std::string e = "{1,2}";
  for (int64_t k = 0; k < depth; ++k)
    e = transposed ? "TRANSPOSE(INDEX(CHOOSE(" + e + ",2,1),0,0))" : "INDEX(INDEX(CHOOSE(" + e + ",1,2),1,0),1,0)";
  return "SUM(" + e + ")";
}

void RecalculateNested(benchmark::State& state, bool transposed) {
  TimeRecalculation(
      state, "A1",
      [&](TCalcTestWorkbook& book) { book.SetFormulaText("A1", NestedReferenceCallers(state.range(0), transposed)); },
      [&](TCalcTestWorkbook& book) { state.counters["A1"] = book.Result("A1").Number; });
}

void BM_NestedIndexOfIndex(benchmark::State& state) { RecalculateNested(state, false); }
void BM_NestedTransposeOfIndex(benchmark::State& state) { RecalculateNested(state, true); }
BENCHMARK(BM_NestedIndexOfIndex)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedTransposeOfIndex)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
