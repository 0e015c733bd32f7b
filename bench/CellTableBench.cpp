// bench-libs: dzv
// The cell table at sheet size: cells set one by one through SetCellValue
// (whole and decimal numbers, texts from a pool of 5,000, and formulas given
// as text, parsed for their cell) in 16 columns, then the sheet saved as
// BIFF8 records (ROW blocks, MULRK runs, FORMULA records) into a counting
// stream. Reports the time of each step and the resident set growth, for
// 10^5, 655,360 and 10^6 cells.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "engine/biff8/CellList.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/DataStream.h"
#include "engine/core/Formula.h"
#include "engine/core/SaveData.h"
#include "engine/formulas/FormulaModule.h"
#include "../tests/engine/formulas/FormulaTestWorkbook.h"
#include "support/PeakMemory.h"

namespace {

using namespace dzv;

class TBenchGlobals final : public ICellTableGlobals {
 public:
  TSST SST;
  IWorkbookApi* GetWorkbookApi() override { return nullptr; }
  TSST& GetSST() override { return SST; }
  bool GetDates1904() override { return false; }
  dzvtest::TTestWorkbook Book;
  IFormulaWorkbook* GetFormulaWorkbook() override { return &Book; }
  IFormulaGlobals* GetFormulaGlobals() override { return nullptr; }
};

constexpr int32_t kCols = 16;

TCellValue MakeValue(int32_t row, int32_t col) {
  switch (col % 8) {
    case 0:
    case 1: return TCellValue::FromNumber(row * 16.0 + col);
    case 2: return TCellValue::FromNumber(row * 0.07 + col);
    case 3:
    case 4: return TCellValue::FromString(u"text " + plat::IntToStr((row * 31 + col) % 5000));
    case 5: return TCellValue::FromNumber((row % 10000) / 100.0);
    default:
      return TCellValue::FromFormula(TFormula::Create(u"=A" + plat::IntToStr(row + 1) + u"*2+B" +
                                                      plat::IntToStr(row + 1)));
  }
}

void BM_SetAndSaveCells(benchmark::State& state) {
  static const bool ready = (formulas::initialize(), true);
  (void)ready;
  const int64_t cellCount = state.range(0);
  const int32_t rows = static_cast<int32_t>(cellCount / kCols);
  double setMs = 0, saveMs = 0, growthMB = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const int64_t before = benchsupport::ResidentBytesNow();
    auto globals = std::make_unique<TBenchGlobals>();
    auto cells = std::make_unique<TCellList>(globals.get(), false, nullptr, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t col = 0; col < kCols; ++col) cells->SetCellValue(row, col, MakeValue(row, col), -1);
    const auto t1 = std::chrono::steady_clock::now();
    growthMB = static_cast<double>(benchsupport::ResidentBytesNow() - before) / (1024 * 1024);
    TSaveData save;
    TCountingDataStream out;
    cells->SaveToStream(out, &save, TXlsCellRange::Null());
    const auto t2 = std::chrono::steady_clock::now();
    bytes = out.Size;
    setMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    saveMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  state.counters["set_ms"] = setMs;
  state.counters["save_ms"] = saveMs;
  state.counters["rss_growth_MB"] = growthMB;
  state.counters["bytes_per_cell_rss"] = growthMB * 1024 * 1024 / static_cast<double>(rows * kCols);
  state.counters["written_MB"] = static_cast<double>(bytes) / (1024 * 1024);
}

BENCHMARK(BM_SetAndSaveCells)->Arg(100000)->Arg(655360)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
