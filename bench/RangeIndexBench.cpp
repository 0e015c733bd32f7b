// bench-libs: dzv
// Lookups through a sheet's spatial indexes as a grid paints: merged areas
// (two-by-three blocks on a checkerboard of a sheet) asked for the area of
// every cell of a 100 x 100 window, and links asked for the link of the same
// cells, with 10^3, 10^4 and 10^5 areas or links. The time is per lookup;
// the index is built before timing starts. BM_MergeIndexRebuild times the
// rebuild after a change.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/biff8/HLinks.h"
#include "engine/biff8/MergedCells.h"

namespace {

using namespace dzv;

// Area i sits at rows 3 * (i / 100) .. + 1, columns 4 * (i % 100) .. + 2.
void FillMerged(TMergedCellList& list, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const auto row = static_cast<int32_t>(3 * (i / 100)), col = static_cast<int32_t>(4 * (i % 100));
    list.AddRange(TXlsCellRange::Create(row, col, row + 1, col + 2));
  }
}

void BM_CellMergedBounds(benchmark::State& state) {
  TMergedCellList list;
  FillMerged(list, state.range(0));
  const int32_t middle = static_cast<int32_t>(3 * (state.range(0) / 200));
  (void)list.CellMergedBounds(0, 0);
  int64_t lookups = 0;
  for (auto _ : state) {
    for (int32_t r = middle; r < middle + 100; ++r)
      for (int32_t c = 0; c < 100; ++c) benchmark::DoNotOptimize(list.CellMergedBounds(r, c));
    lookups += 100 * 100;
  }
  state.SetItemsProcessed(lookups);
}
BENCHMARK(BM_CellMergedBounds)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_MergeIndexRebuild(benchmark::State& state) {
  TMergedCellList list;
  FillMerged(list, state.range(0));
  const int32_t far = 1000000;
  list.AddRange(TXlsCellRange::Create(far, 0, far, 1));
  for (auto _ : state) {
    state.PauseTiming();
    list.UnmergeCells(far, 0, far, 1);  // marks the index out of date
    list.AddRange(TXlsCellRange::Create(far, 0, far, 1));
    state.ResumeTiming();
    benchmark::DoNotOptimize(list.CellMergedBounds(0, 0));
  }
}
BENCHMARK(BM_MergeIndexRebuild)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_LinkAt(benchmark::State& state) {
  THLinkList links;
  THyperLink link;
  link.Text = u"https://example.com/";
  for (int64_t i = 0; i < state.range(0); ++i) {
    const auto row = static_cast<int32_t>(3 * (i / 100)), col = static_cast<int32_t>(4 * (i % 100));
    links.AddRecord(THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(row, col, row, col + 1), link));
  }
  const int32_t middle = static_cast<int32_t>(3 * (state.range(0) / 200));
  (void)links.LinkAt(0, 0);
  int64_t lookups = 0;
  for (auto _ : state) {
    for (int32_t r = middle; r < middle + 100; ++r)
      for (int32_t c = 0; c < 100; ++c) benchmark::DoNotOptimize(links.LinkAt(r, c));
    lookups += 100 * 100;
  }
  state.SetItemsProcessed(lookups);
}
BENCHMARK(BM_LinkAt)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
