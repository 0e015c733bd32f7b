// bench-libs: dzv
// Cell storage at sheet size: 65,536 rows x 256 columns filled with RK
// numbers (whole and two-decimal, kept inline in their slots), NUMBER records
// and shared texts, then written as BIFF8 cell records into a counting
// stream; and 200,000 distinct strings added to the shared string table and
// written with their CONTINUE and EXTSST records. Reports the memory per cell
// (resident set growth over the fill) and the process's peak resident set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/biff8/RKNumbers.h"
#include "engine/biff8/RowColLists.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/DataStream.h"
#include "engine/core/SaveData.h"
#include "support/PeakMemory.h"

namespace {

using namespace dzv;

class TSheetRows final : public TBaseRowColList {
 public:
  TBaseRowColRecordList* CreateRowList(int32_t capacity) const override { return new TBaseRowColRecordList(capacity); }
};

constexpr int32_t kRows = 65536;
constexpr int32_t kCols = 256;

TCell MakeCell(TSST& sst, int32_t row, int32_t col) {
  uint32_t rk = 0;
  switch (col % 4) {
    case 0:
      TryNumberToRK(row * 256.0 + col, rk);
      return TCell::CreateInline(col, 1, rk);
    case 1:
      TryNumberToRK((row % 10000) / 100.0 + col, rk);
      return TCell::CreateInline(col, 2, rk);
    case 2:
      return TCell::Create(col, 3, new TNumberRecord(row * 0.07 + col));
    default:
      return TCell::Create(col, 0, sst.AddString(nullptr, u"text " + plat::IntToStr((row * 31 + col) % 5000)));
  }
}

void BM_FillAndWriteSheet(benchmark::State& state) {
  double bytesPerCell = 0;
  int64_t written = 0;
  double fillMs = 0;
  double writeMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int64_t before = benchsupport::ResidentBytesNow();
    TSST sst;
    TSheetRows rows;
    for (int32_t row = 0; row < kRows; ++row) {
      auto* list = new TBaseRowColRecordList(rows.NewRowCapacity(row));
      for (int32_t col = 0; col < kCols; ++col) list->Append(MakeCell(sst, row, col));
      list->TrimCapacity();
      rows.AddRow(list);
    }
    // The first pass measures: later ones reuse the memory freed before them.
    bytesPerCell = std::max(bytesPerCell, static_cast<double>(benchsupport::ResidentBytesNow() - before) / (static_cast<double>(kRows) * kCols));
    const auto filled = std::chrono::steady_clock::now();
    TCountingDataStream out;
    TSaveData save;
    rows.SaveToStream(out, &save, TXlsCellRange::Null());
    written = out.Size;
    fillMs += std::chrono::duration<double, std::milli>(filled - start).count();
    writeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - filled).count();
    benchmark::DoNotOptimize(written);
    for (int32_t row = 0; row < rows.Count(); ++row) rows.GetRow(row)->DeleteAll();
  }
  state.counters["cells"] = static_cast<double>(kRows) * kCols;
  state.counters["bytes_per_cell"] = bytesPerCell;
  state.counters["fill_ms"] = fillMs / static_cast<double>(state.iterations());
  state.counters["write_ms"] = writeMs / static_cast<double>(state.iterations());
  state.counters["written_MB"] = static_cast<double>(written) / 1e6;
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_FillAndWriteSheet)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SharedStringTable(benchmark::State& state) {
  int64_t size = 0;
  for (auto _ : state) {
    TSST sst;
    for (int32_t i = 0; i < 200000; ++i)
      sst.AddString(nullptr, u"distinct string number " + plat::IntToStr(i) + (i % 3 == 0 ? u" \u4e2d\u6587" : u""));
    TCountingDataStream out;
    sst.SaveToStream(out, nullptr);
    size = out.Size;
    if (size != sst.TotalSize(false)) std::abort();
  }
  state.counters["table_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_SharedStringTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
