// bench-libs: dzv
// 100 whole rows inserted at the top of a sheet of 10^6 cells (62,500 rows
// of 16 columns: numbers, texts and a formula column referring to its row
// and to a block above it) through the workbook object's InsertAndCopyRange,
// and deleted again through DeleteRange; beside it the same steps straight
// on the workbook model, which is what the API layer costs over. Reports the
// time of the insertion and the deletion and the process's peak resident set.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/Formula.h"
#include "support/WorkbookBench.h"

namespace {

using namespace dzv;

constexpr int32_t kCols = 16;
constexpr int32_t kInserted = 100;

void Fill(TDzvSpreadsheet& book, int32_t rows) {
  for (int32_t row = 1; row <= rows; ++row) {
    for (int32_t col = 1; col < kCols; ++col) {
      if (col % 5 == 0)
        book.SetCellValue(row, col, TCellValue::FromString(u"t" + plat::IntToStr(row % 3000)), -1);
      else
        book.SetCellNumber(row, col, row * 0.5 + col, -1);
    }
    const plat::UString r = plat::IntToStr(row);
    const plat::UString above = plat::IntToStr(row > 10 ? row - 10 : 1);
    book.SetCellValue(row, kCols, TCellValue::FromFormula(TFormula::Create(u"=A" + r + u"+SUM(B" + above + u":B" + r + u")")),
                      -1);
  }
}

void Report(benchmark::State& state, double insertMs, double deleteMs) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["insert_ms"] = insertMs / runs;
  state.counters["delete_ms"] = deleteMs / runs;
  state.counters["peakMB"] = benchsupport::PeakMegabytes();
}

void BM_InsertRowsThroughApi(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0) / kCols);
  TDzvSpreadsheet book;
  book.NewFile(1);
  Fill(book, rows);
  const TXlsCellRange top = TXlsCellRange::Create(1, 1, kInserted, DzvConsts::MaxColumn() + 1);
  double insertMs = 0, deleteMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    book.InsertAndCopyRange(top, 1, 1, 1, 2, 2, nullptr, 0, 0);
    const auto t1 = std::chrono::steady_clock::now();
    book.DeleteRangeOnActiveSheet(top, 2);
    const auto t2 = std::chrono::steady_clock::now();
    insertMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    deleteMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  Report(state, insertMs, deleteMs);
}

void BM_InsertRowsOnTheModel(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0) / kCols);
  TDzvSpreadsheet book;
  book.NewFile(1);
  Fill(book, rows);
  TWorkbook& model = book.Model();
  const TXlsCellRange top = TXlsCellRange::Create(0, 0, kInserted - 1, DzvConsts::MaxColumn());
  double insertMs = 0, deleteMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    model.InsertAndCopyRange(0, top, 0, 0, 1, 0, 2, 2);
    const auto t1 = std::chrono::steady_clock::now();
    model.DeleteRange(0, top, false, 2);
    const auto t2 = std::chrono::steady_clock::now();
    insertMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    deleteMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  Report(state, insertMs, deleteMs);
}

BENCHMARK(BM_InsertRowsThroughApi)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRowsOnTheModel)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
