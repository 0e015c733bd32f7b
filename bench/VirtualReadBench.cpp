// bench-libs: dzv
// Virtual-mode reading against the full load, over the xlwt file of the
// workbook load bench (bench/make_workbook_load_bench.py: 65,536 rows x 10
// columns, 655,360 cells). Virtual mode hands every cell to the cell-read
// event and keeps none. Each run reports the process's peak resident size
// so far; the virtual read runs first, so its figure is its own.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/biff8/VirtualReader.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/VirtualCells.h"
#include "engine/core/WorkbookApi.h"
#include "platform/rtl/Stream.h"

namespace {

namespace fs = std::filesystem;

class TCountingWorkbook final : public dzv::IWorkbookApi {
 public:
  dzv::TDzvFont GetFont(int32_t) override { return dzv::TDzvFont::Init(); }
  int32_t AddFont(const dzv::TDzvFont&) override { return 0; }
  bool GetVirtualMode() override { return true; }
  void DoVirtualCellRead(dzv::TVirtualCellReadEventArgs&) override { ++Cells; }
  int64_t Cells = 0;
};

// The bench's folder, removed at exit.
const fs::path kFolder = fs::temp_directory_path() / ("dvx-virtual-bench-" + std::to_string(::getpid()));
struct TCleanup {
  ~TCleanup() {
    std::error_code ignored;
    fs::remove_all(kFolder, ignored);
  }
} cleanup;

const fs::path& BenchFile() {
  static const fs::path file = [] {
    fs::create_directories(kFolder);
    const fs::path made = kFolder / "cells.xls";
    const std::string command = "/usr/bin/python3 '" DVX_SHARE_DIR "/../../bench/make_workbook_load_bench.py' '" +
                                made.string() + "' 65536 10";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "making %s failed\n", made.c_str());
    return made;
  }();
  return file;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Load(dzv::TWorkbook& book, const plat::TBytes& bytes, dzv::TVirtualReader* reader) {
  plat::TMemoryStream stream(bytes);
  dzv::TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  book.LoadFromOle(ole, nullptr, reader);
}

void BM_VirtualReadDeliversEveryCell(benchmark::State& state) {
  const plat::TBytes bytes = plat::ReadFileBytes(BenchFile());
  int64_t cells = 0;
  for (auto _ : state) {
    TCountingWorkbook api;
    dzv::TWorkbook book(&api);
    dzv::TVirtualReader reader(&api, &book);
    Load(book, bytes, &reader);
    cells = api.Cells;
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_VirtualReadDeliversEveryCell)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FullLoadKeepsEveryCell(benchmark::State& state) {
  const plat::TBytes bytes = plat::ReadFileBytes(BenchFile());
  for (auto _ : state) {
    TCountingWorkbook api;
    dzv::TWorkbook book(&api);
    Load(book, bytes, nullptr);
    benchmark::DoNotOptimize(book.Sheet(0).Cells->Count());
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_FullLoadKeepsEveryCell)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
