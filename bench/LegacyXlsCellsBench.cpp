// bench-libs: legacyxls
// The older engine's cell storage at the size of a filled sheet: 655,360
// values (65,536 rows x 10 columns: integers, two-decimal numbers and
// 20,000 distinct texts) set one by one through the cell list, then the
// cell block (DIMENSIONS, rows in blocks of 32, RK runs joined) written into
// a rewritten container. Beside CellStorageBench (the main engine's cell
// table, 256 columns): compare fill_ms, write_ms, bytes_per_cell (resident
// set growth over the fill) and peak_rss_MB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsCellList.h"
#include "legacyxls/XlsColInfo.h"
#include "legacyxls/XlsSST.h"
#include "platform/rtl/Stream.h"
#include "support/PeakMemory.h"

namespace {

using namespace legacyxls;

const char kContainer[] = DVX_SHARE_DIR "/../../tests/data/biff8/shared_formulas.xls";

class BenchGlobals : public TCellListGlobals {
 public:
  BenchGlobals() { Refs.AddSupBook(TSupBookRecord::CreateEmpty(1)); }
  TSST Sst;
  TReferences Refs;
  plat::UString GetSheetName(int32_t) const override { return u"Sheet1"; }
  int32_t NameCount() const override { return 0; }
  plat::UString NameText(int32_t) const override { return {}; }
  int32_t SheetCount() const override { return 1; }
  TSST& SST() override { return Sst; }
  TReferences& References() override { return Refs; }
  const TReferences& References() const override { return Refs; }
};

constexpr int32_t kRows = 65536;
constexpr int32_t kCols = 10;

void BM_LegacyCellsFillAndWrite(benchmark::State& state) {
  const plat::TBytes container = plat::ReadFileBytes(kContainer);
  double bytesPerCell = 0, fillMs = 0, writeMs = 0;
  int64_t written = 0;
  for (auto _ : state) {
    const int64_t before = benchsupport::ResidentBytesNow();
    const auto start = std::chrono::steady_clock::now();
    BenchGlobals g;
    TColInfoList cols;
    TCells cells(&g, &cols);
    TXlsCellValue v;
    for (int32_t row = 0; row < kRows; ++row)
      for (int32_t col = 0; col < kCols; ++col) {
        if (col < 4)
          v.Value = int64_t{row * 16 + col};
        else if (col < 7)
          v.Value = (row % 10000) / 100.0 + col;
        else
          v.Value = u"text " + plat::IntToStr((row * 3 + col) % 20000);
        cells.CellList().SetValueX2(row, col, v, {}, false);
      }
    bytesPerCell = std::max(bytesPerCell, static_cast<double>(benchsupport::ResidentBytesNow() - before) / (double(kRows) * kCols));
    const auto filled = std::chrono::steady_clock::now();
    plat::TMemoryStream in(container);
    TOle2File file(in);
    file.SelectStream(u"Workbook");
    plat::TMemoryStream out;
    file.PrepareForWrite(out, u"Workbook", {});
    cells.SaveToStream(file);
    written = file.GetPosition();
    file.FinishWrite();
    if (written != cells.TotalSize()) std::abort();
    fillMs += std::chrono::duration<double, std::milli>(filled - start).count();
    writeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - filled).count();
    benchmark::DoNotOptimize(written);
  }
  state.counters["cells"] = double(kRows) * kCols;
  state.counters["bytes_per_cell"] = bytesPerCell;
  state.counters["fill_ms"] = fillMs / static_cast<double>(state.iterations());
  state.counters["write_ms"] = writeMs / static_cast<double>(state.iterations());
  state.counters["written_MB"] = static_cast<double>(written) / 1e6;
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_LegacyCellsFillAndWrite)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
