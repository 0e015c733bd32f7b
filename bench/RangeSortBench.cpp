// bench-libs: dzv
// Sorting 10^5 rows of 5 columns through the workbook object (keys read,
// merge sort, every row moved through the scratch row), beside the key
// reading and merge sort alone, which is what the rearranging costs over.
// The first column holds shuffled numbers, the others numbers and texts.
// Reports the rate of rows and the process's peak resident set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/RangeSort.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "support/WorkbookBench.h"

namespace {

using namespace dzv;

constexpr int32_t kCols = 5;

void Fill(TDzvSpreadsheet& book, int32_t rows) {
  book.NewFile(1);
  std::vector<int32_t> keys(static_cast<size_t>(rows));
  std::iota(keys.begin(), keys.end(), 0);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(1000));
  for (int32_t row = 1; row <= rows; ++row) {
    const int32_t key = keys[static_cast<size_t>(row - 1)];
    book.SetCellValue(row, 1, TCellValue::FromNumber(key), -1);
    for (int32_t col = 2; col <= kCols; ++col) {
      if (col % 2 == 0) {
        book.SetCellValue(row, col, TCellValue::FromNumber(key * 0.5 + col), -1);
      } else {
        const std::string text = "item " + std::to_string(key % 977);
        book.SetCellValue(row, col, TCellValue::FromString(plat::UString(text.begin(), text.end())), -1);
      }
    }
  }
}

void Report(benchmark::State& state, int64_t rows) {
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peakMB"] = benchsupport::PeakMegabytes();
}

void BM_SortRange(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TDzvSpreadsheet book;
    Fill(book, rows);
    state.ResumeTiming();
    book.SortRange(TXlsCellRange::Create(1, 1, rows, kCols), true, false, nullptr, {TSortOrder::Ascending}, {1});
    state.PauseTiming();
    if (book.GetCellValue(rows, 1).GetAsNumber() != rows - 1) state.SkipWithError("not sorted");
    state.ResumeTiming();
  }
  Report(state, rows);
}

void BM_KeysAndMergeSortOnly(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  TDzvSpreadsheet book;
  Fill(book, rows);
  const TKeyItemComparer comparer(TCellComparer::Default(), {TSortOrder::Ascending});
  for (auto _ : state) {
    TKeyList list;
    list.reserve(static_cast<size_t>(rows));
    for (int32_t row = 1; row <= rows; ++row)
      list.push_back(std::make_unique<TKeyItem>(row, std::vector<TCellValue>{book.GetCellValue(row, 1)}));
    MergeSortKeyList(list, comparer);
    benchmark::DoNotOptimize(list.front()->Position);
  }
  Report(state, rows);
}

BENCHMARK(BM_SortRange)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KeysAndMergeSortOnly)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
