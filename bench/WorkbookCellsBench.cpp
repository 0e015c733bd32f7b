// bench-libs: dzv
// Cells set and read through the workbook object: 10^5 and 10^6 cells (100
// columns) typed in as text through SetCellFromString (a third numbers, a
// third texts, a third dates, so the conversion runs for every cell), then
// every cell read back with GetCellValue. Beside it the same values go
// straight into the sheet's cell table, which is what the API layer costs
// over. Reports the resident set the filled workbook holds and the
// process's peak resident set.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellValue.h"
#include "engine/core/RichString.h"
#include "support/WorkbookBench.h"

namespace {

using namespace dzv;

constexpr int32_t kCols = 100;

double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

plat::UString Typed(int64_t i) {
  const std::string digits = std::to_string(i);
  switch (i % 3) {
    case 0: return plat::UString(digits.begin(), digits.end()) + u".25";
    case 1: return u"item " + plat::UString(digits.begin(), digits.end());
    default: {
      const std::string date = std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2020";
      return plat::UString(date.begin(), date.end());
    }
  }
}

// The rate of cells, the memory the last workbook held and the peak so far.
void ReportCells(benchmark::State& state, int64_t cells, double held) {
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["heldMB"] = held;
  state.counters["peakMB"] = benchsupport::PeakMegabytes();
}

void BM_SetFromStringAndRead(benchmark::State& state) {
  const int64_t cells = state.range(0);
  const int32_t rows = static_cast<int32_t>(cells / kCols);
  std::vector<TRichString> texts;
  texts.reserve(static_cast<size_t>(cells));
  for (int64_t i = 0; i < cells; ++i) texts.push_back(TRichString::Create(Typed(i)));
  double held = 0;
  for (auto _ : state) {
    const double before = ResidentMB();
    TDzvSpreadsheet book;
    book.NewFile(1);
    int64_t i = 0;
    for (int32_t row = 1; row <= rows; ++row)
      for (int32_t col = 1; col <= kCols; ++col) book.SetCellFromString(row, col, texts[static_cast<size_t>(i++)]);
    double sum = 0;
    for (int32_t row = 1; row <= rows; ++row)
      for (int32_t col = 1; col <= kCols; ++col) {
        const TCellValue value = book.GetCellValue(row, col);
        if (value.IsNumber()) sum += value.GetAsNumber();
      }
    benchmark::DoNotOptimize(sum);
    held = ResidentMB() - before;
  }
  ReportCells(state, cells, held);
}

// The same values (converted once beforehand) put into the cell table and
// read from it without the API's checks and conversion.
void BM_CellTableDirect(benchmark::State& state) {
  const int64_t cells = state.range(0);
  const int32_t rows = static_cast<int32_t>(cells / kCols);
  TDzvSpreadsheet converter;
  converter.NewFile(1);
  std::vector<TCellValue> values;
  std::vector<int32_t> xfs;
  values.reserve(static_cast<size_t>(cells));
  for (int64_t i = 0; i < cells; ++i) {
    int32_t xf = -1;
    values.push_back(converter.ConvertString(TRichString::Create(Typed(i)), xf, {}));
    xfs.push_back(xf);
  }
  double held = 0;
  for (auto _ : state) {
    const double before = ResidentMB();
    TDzvSpreadsheet book;
    book.NewFile(1);
    TCellList& table = *book.Model().Sheet(0).Cells;
    int64_t i = 0;
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t col = 0; col < kCols; ++col, ++i)
        table.SetCellValue(row, col, values[static_cast<size_t>(i)], xfs[static_cast<size_t>(i)]);
    double sum = 0;
    TCellValue value;
    int32_t xf = 0;
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t col = 0; col < kCols; ++col) {
        table.GetValueAndXF(row, col, -1, value, xf);
        if (value.IsNumber()) sum += value.GetAsNumber();
      }
    benchmark::DoNotOptimize(sum);
    held = ResidentMB() - before;
  }
  ReportCells(state, cells, held);
}

BENCHMARK(BM_CellTableDirect)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SetFromStringAndRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
