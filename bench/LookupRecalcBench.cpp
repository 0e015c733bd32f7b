// bench-libs: dzv
// Recalculating lookups and conditional aggregates over one sheet held in
// the cell table: 10,000 keys in A beside their values in B and a category
// in C; 10,000 exact VLOOKUPs into A1:B10000 in D; 2,500 SUMIFS and 2,500
// COUNTIFS over the whole columns A to C in E and F. bench/make_lookup_bench.py
// writes the same sheet as .xlsx and times LibreOffice's calculateAll() on
// it. Reports the time per recalculation and the peak memory.
#include <benchmark/benchmark.h>

#include <string>

#include "RecalcBenchBook.h"

namespace {

using namespace dzv;
using namespace dzvtest;

constexpr int32_t kRows = 10000;
constexpr int32_t kAggregates = 2500;

double ValueAt(int32_t i) { return (i * 7919 % 1000) / 10.0; }

void Build(TCalcTestWorkbook& book) {
  for (int32_t i = 1; i <= kRows; ++i) {
    const std::string row = std::to_string(i);
    book.SetValue(1, i, 1, TCellValue::FromNumber(i));
    book.SetValue(1, i, 2, TCellValue::FromNumber(ValueAt(i)));
    book.SetValue(1, i, 3, TCellValue::FromString(U16("c" + std::to_string(i % 7))));
    const int32_t key = 1 + (i * 7919) % kRows;
    book.SetFormulaText("D" + row, "VLOOKUP(" + std::to_string(key) + ",$A$1:$B$10000,2,FALSE)");
    if (i <= kAggregates) {
      const std::string k = std::to_string(4 * i);
      book.SetFormulaText("E" + row, "SUMIFS($B:$B,$A:$A,\">=" + k + "\")");
      book.SetFormulaText("F" + row, "COUNTIFS($A:$A,\"<=" + k + "\",$C:$C,\"<>c3\")");
    }
  }
}

void BM_RecalculateLookupsAndConditionalAggregates(benchmark::State& state) {
  TimeRecalculation(state, "D1", Build, [&](TCalcTestWorkbook& book) {
    state.counters["D1"] = book.Result("D1").Number;
    state.counters["E1"] = book.Result("E1").Number;
    state.counters["F2500"] = book.Result("F2500").Number;
    state.counters["formulas"] = kRows + 2 * kAggregates;
  });
}
BENCHMARK(BM_RecalculateLookupsAndConditionalAggregates)->Unit(benchmark::kMillisecond)->Iterations(3);

// Lookups over whole columns in arithmetic: 20 cells of
// =VLOOKUP(9,$H:$I+0,2,FALSE) (argument 0) or of =MATCH(9,$H:$H*1,0)
// (argument 1) over ten rows of data in H1:I10. The columns' rows past the
// used ones are all alike. bench/make_whole_column_lookup_bench.py writes
// the same books and times LibreOffice's conversion of them.
void BM_RecalculateWholeColumnExpressionLookups(benchmark::State& state) {
  const auto build = [&](TCalcTestWorkbook& book) {
    const double h[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, i[] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8};
    for (int32_t r = 1; r <= 10; ++r) {
      book.SetValue(1, r, 8, TCellValue::FromNumber(h[r - 1]));
      book.SetValue(1, r, 9, TCellValue::FromNumber(i[r - 1]));
    }
    const char* formula = state.range(0) == 0 ? "VLOOKUP(9,$H:$I+0,2,FALSE)" : "MATCH(9,$H:$H*1,0)";
    for (int32_t r = 1; r <= 20; ++r) book.SetFormulaText("A" + std::to_string(r), formula);
  };
  TimeRecalculation(state, "A1", build,
                    [&](TCalcTestWorkbook& book) { state.counters["A1"] = book.Result("A1").Number; });
}
BENCHMARK(BM_RecalculateWholeColumnExpressionLookups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same lookups over a column with a header row: H1 "key", I1 "value",
// then keys 1..n in H and 10 times them in I down to row n + 1; 20 cells of
// =VLOOKUP(n-1,$H:$I+0,2,FALSE) (argument 1 = 0), of the same over the
// plain range $H$2:$I$(n+1) without arithmetic (1), or of
// =MATCH(n-1,$H:$H*1,0) (2). n = 1,048,575 fills the column to its last
// row.
void BM_RecalculateHeaderedColumnLookups(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::string key = std::to_string(n - 1), last = std::to_string(n + 1);
  const auto build = [&](TCalcTestWorkbook& book) {
    book.SetValue(1, 1, 8, TCellValue::FromString(u"key"));
    book.SetValue(1, 1, 9, TCellValue::FromString(u"value"));
    for (int32_t r = 1; r <= n; ++r) {
      book.SetValue(1, r + 1, 8, TCellValue::FromNumber(r));
      book.SetValue(1, r + 1, 9, TCellValue::FromNumber(10.0 * r));
    }
    const std::string formula = state.range(1) == 0   ? "VLOOKUP(" + key + ",$H:$I+0,2,FALSE)"
                                : state.range(1) == 1 ? "VLOOKUP(" + key + ",$H$2:$I$" + last + ",2,FALSE)"
                                                      : "MATCH(" + key + ",$H:$H*1,0)";
    for (int32_t r = 1; r <= 20; ++r) book.SetFormulaText("A" + std::to_string(r), formula);
  };
  TimeRecalculation(state, "A1", build,
                    [&](TCalcTestWorkbook& book) { state.counters["A1"] = book.Result("A1").Number; });
}
BENCHMARK(BM_RecalculateHeaderedColumnLookups)
    ->ArgsProduct({{10, 100000, 1048575}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
