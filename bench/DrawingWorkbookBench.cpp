// bench-libs: dzv
// Loading and saving workbooks with many drawing objects: the 2,000-shape
// workbook and the 20,000-shape one of support/DrawingWorkbooks.h. Each run
// reports the peak resident size of the process so far and the file's size.
#include <benchmark/benchmark.h>

#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "support/DrawingWorkbooks.h"

namespace {

using benchsupport::PeakMegabytes;
using benchsupport::TBenchWorkbook;
constexpr auto Load = benchsupport::LoadWorkbook;
constexpr auto Save = benchsupport::SaveWorkbook;
// The argument picks the workbook: 1 for the 2,000-shape one and 10 for the 20,000-shape one.
constexpr auto BenchFile = benchsupport::DrawingBenchFile;

void BM_DrawingWorkbookLoads(benchmark::State& state) {
  const plat::TBytes& bytes = BenchFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new workbook is built and loaded on each iteration, so its construction is part of the
    // timed figure.
    TBenchWorkbook api;
    dzv::TWorkbook book(&api);
    Load(book, bytes);
    benchmark::DoNotOptimize(book.Sheet(0).Drawing->ObjectCount());
    // The cast yields null when the drawing group isn't an Escher group; then, as with no blip
    // store, pictures is 0. Each iteration overwrites the counter with the same count.
    auto* group = dynamic_cast<dzv::TEscherDrawingGroup*>(book.Globals->DrawingGroup.get());
    state.counters["pictures"] = group != nullptr && group->GetBStore() != nullptr
                                     ? static_cast<double>(group->GetBStore()->ContainedRecords.Count())
                                     : 0;
  }
  // The shape count is computed from the argument, 2000 × 1 or 2000 × 10, not counted from the
  // loaded book.
  state.counters["shapes"] = 2000.0 * static_cast<double>(state.range(0));
  // Size in binary kilobytes.
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_DrawingWorkbookLoads)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DrawingWorkbookSaves(benchmark::State& state) {
  const plat::TBytes& bytes = BenchFile(static_cast<int>(state.range(0)));
  TBenchWorkbook api;
  dzv::TWorkbook book(&api);
  // Loaded once, outside the loop; only the saves are timed, each from the same loaded book, five
  // times per argument.
  Load(book, bytes);
  for (auto _ : state) benchmark::DoNotOptimize(Save(book, bytes).size());
  state.counters["shapes"] = 2000.0 * static_cast<double>(state.range(0));
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_DrawingWorkbookSaves)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
