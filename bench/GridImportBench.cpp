// bench-libs: gridbridge dzv Qt6::Widgets
// A 100,000-cell sheet (1,000 rows of 100 columns: numbers under "0.00",
// texts and dates, every tenth row with a fill of its own) imported from the
// open workbook into the recording grid and into the Qt grid of the Spread
// Sheets tab. Reports the peak resident size of the process after the runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/ExcelColor.h"
#include "gridbridge/GridExcelImport.h"
#include "gridbridge/QtGrid.h"
#include "gridbridge/RecordingGrid.h"
#include "platform/ui/DvxGrid.h"
#include "support/WorkbookBench.h"

namespace {

using namespace dzv;

// 1,000 × 100 = 100,000 cells, the count the cells/s counters divide by time.
constexpr int32_t kRows = 1000;
constexpr int32_t kCols = 100;

// Qt needs its application object before any widget; argc and argv are static because QApplication
// keeps references to them.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "bench_grid_import";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives until exit
  return *app;
}

// Each format starts as a copy of format 0 and changes one thing; the index AddFormat returns is
// passed as the cell's XF.
std::unique_ptr<TDzvSpreadsheet> MakeBook() {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  TDzvFormat number = book->GetFormat(0);
  number.Format = u"0.00";
  const int32_t numberXF = book->AddFormat(number);
  TDzvFormat date = book->GetFormat(0);
  date.Format = u"yyyy-mm-dd";
  const int32_t dateXF = book->AddFormat(date);
  TDzvFormat filled = book->GetFormat(0);
  filled.FillPattern.Pattern = TDzvPatternStyle::Solid;
  filled.FillPattern.FgColor = TExcelColor::FromArgb(0xFFFFFF00);
  const int32_t filledXF = book->AddFormat(filled);
  for (int32_t r = 1; r <= kRows; ++r) {
    // Rows 10, 20, …, 1000 get the filled format, 100 rows in all.
    if (r % 10 == 0) book->SetRowFormat(r, filledXF, false);
    for (int32_t c = 1; c <= kCols; ++c) {
      // Column c % 3 picks the kind: 0 gives a number (r=1, c=3 gives 3.5), 1 gives text, and 2
      // gives a date serial of 40000 + r.
      switch (c % 3) {
        case 0: book->SetCellValue(r, c, TCellValue::FromNumber(r * 0.5 + c), numberXF); break;
        case 1: {
          // r*kCols + c gives each text cell its own text, so r=1, c=1 gives "item 101".
          const std::string s = "item " + std::to_string(r * kCols + c);
          book->SetCellValue(r, c, TCellValue::FromString(plat::UString(s.begin(), s.end())), -1);
          break;
        }
        default: book->SetCellValue(r, c, TCellValue::FromDateTime(40000 + r), dateXF);
      }
    }
  }
  return book;
}

TDzvSpreadsheet& Book() {
  // Built once and shared by both benchmarks, so building the sheet is never part of the timing.
  static std::unique_ptr<TDzvSpreadsheet> book = MakeBook();
  return *book;
}

void BM_ImportIntoRecordingGrid(benchmark::State& state) {
  TDzvSpreadsheet& book = Book();
  for (auto _ : state) {
    // A new grid and importer on each pass make every import start empty.
    gridbridge::TRecordingGrid grid;
    gridbridge::TDOZOVIVariExcelImport importer;
    importer.Grid = &grid;
    importer.ImportWorkbook(book);
    benchmark::DoNotOptimize(grid.CellCount());
  }
  // An iteration-invariant rate multiplies by the iteration count and divides by time, giving
  // cells per second.
  state.counters["cells/s"] = benchmark::Counter(double(kRows) * kCols, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_ImportIntoRecordingGrid)->Unit(benchmark::kMillisecond);

void BM_ImportIntoQtGrid(benchmark::State& state) {
  // Ensures the QApplication exists before the widget below is built.
  Application();
  TDzvSpreadsheet& book = Book();
  for (auto _ : state) {
    plat::TDvxGrid widget;
    gridbridge::TQtGrid grid(widget);
    gridbridge::TDOZOVIVariExcelImport importer;
    importer.Grid = &grid;
    importer.ImportWorkbook(book);
    benchmark::DoNotOptimize(grid.RowCount());
  }
  state.counters["cells/s"] = benchmark::Counter(double(kRows) * kCols, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_ImportIntoQtGrid)->Unit(benchmark::kMillisecond);

}  // namespace
