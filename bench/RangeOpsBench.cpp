// bench-libs: dzv
// One row inserted at the top of a full sheet and deleted again: every row
// list moves, every formula's row and references follow. The sheet has 16
// columns of numbers, texts and one formula column; 10^5, 655,360 and 10^6
// cells. Reports the time of the insertion and of the deletion.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/biff8/CellList.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/Formula.h"
#include "engine/formulas/FormulaModule.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "../tests/engine/formulas/FormulaTestWorkbook.h"

namespace {

using namespace dzv;

// Gives the cell list a shared-string table for text cells and a test workbook for formulas; it
// returns no workbook API or formula globals and does not use the 1904 date system.
class TRangeBenchGlobals final : public ICellTableGlobals {
 public:
  TSST SST;
  dzvtest::TTestWorkbook Book;
  IWorkbookApi* GetWorkbookApi() override { return nullptr; }
  TSST& GetSST() override { return SST; }
  bool GetDates1904() override { return false; }
  IFormulaWorkbook* GetFormulaWorkbook() override { return &Book; }
  IFormulaGlobals* GetFormulaGlobals() override { return nullptr; }
};

constexpr int32_t kCols = 16;

void Fill(TCellList& cells, int32_t rows) {
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t col = 0; col < kCols - 1; ++col) {
      // Columns 4, 9 and 14 hold texts and the other 12 hold numbers; column 15 holds the formula.
      if (col % 5 == 4)
        cells.SetCellValue(row, col, TCellValue::FromString(u"t" + plat::IntToStr(row % 3000)), -1);
      else
        cells.SetCellValue(row, col, TCellValue::FromNumber(row * 0.5 + col), -1);
    }
    // Rows are 0-based here but references are 1-based: row 0 gets =A1+SUM(B1:B1) and row 9 gets
    // =A10+SUM(B1:B10), so an insertion at the top shifts every reference.
    const plat::UString r = plat::IntToStr(row + 1);
    cells.SetCellValue(row, kCols - 1, TCellValue::FromFormula(TFormula::Create(u"=A" + r + u"+SUM(B1:B" + r + u")")),
                       -1);
  }
}

void BM_InsertAndDeleteTopRow(benchmark::State& state) {
  // A function-local static runs formulas::initialize once per process, before any formula is
  // created.
  static const bool ready = (formulas::initialize(), true);
  (void)ready;
  // At 16 cells a row, the three sizes give 6,250, 40,960 and 62,500 rows.
  const int32_t rows = static_cast<int32_t>(state.range(0) / kCols);
  TRangeBenchGlobals globals;
  TCellList cells(&globals, false, nullptr, nullptr);
  Fill(cells, rows);
  const TXlsCellRange top = TXlsCellRange::Create(0, 0, 0, DzvConsts::MaxColumn());
  TSheetInfo info;
  double insertMs = 0, deleteMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    cells.InsertAndCopyRange(top, 2, 0, 0, 1, 0, 2, &info);
    const auto t1 = std::chrono::steady_clock::now();
    // Deleting the inserted row brings the sheet back, so each of the five iterations starts from
    // the same layout.
    cells.DeleteRange(top, 1, &info, 0);
    const auto t2 = std::chrono::steady_clock::now();
    insertMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    deleteMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  // The counters give the mean of each step, while the benchmark's own time covers both steps.
  const double runs = static_cast<double>(state.iterations());
  state.counters["insert_ms"] = insertMs / runs;
  state.counters["delete_ms"] = deleteMs / runs;
}

BENCHMARK(BM_InsertAndDeleteTopRow)->Arg(100000)->Arg(655360)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
