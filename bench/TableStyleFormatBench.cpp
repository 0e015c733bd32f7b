// bench-libs: dzv
// The formats a built-in table style (TableStyleMedium9, row stripes, first
// column shown, a totals row) gives every cell of a 100,000 x 10 table, cell
// by cell as the workbook's shown-format operation asks, beside the plain
// copy of the cell's own format that a cell outside any table costs.
// Reports the time per cell; the ratio of the two is the figure.
#include <benchmark/benchmark.h>

#include <optional>

#include "engine/core/DXFRecord.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/TableStyles.h"
#include "engine/xlsx/BuiltinTableStyles.h"
#include "engine/xlsx/XlsxTable.h"
#include "engine/xlsx/XlsxTableStyleFormat.h"

namespace {

using namespace dzv;

constexpr int32_t kRows = 100000, kCols = 10;

TDzvFormat OwnFormat() {
  TDzvFormat own = TDzvFormat::Null();
  own.Borders = TDzvBorders::Init();
  own.Font.Color = TExcelColor::FromTheme(1, 0);
  return own;
}

void TableStyledCells(benchmark::State& state) {
  const TXlsxTableStyleRecord* style = nullptr;
  const TDXFRecordList* dxfs = nullptr;
  if (!BuiltinTableStyles::TryGetStyle(u"TableStyleMedium9", style, dxfs)) {
    state.SkipWithError("no TableStyleMedium9");
    return;
  }
  TXlsxTable table;
  table.Range = TXlsCellRange::Create(0, 0, kRows - 1, kCols - 1);
  table.TotalsRowCount = 1;
  table.HasStyleInfo = table.ShowRowStripes = table.ShowFirstColumn = true;
  const TDzvFormat own = OwnFormat();
  for (auto _ : state) {
    for (int32_t row = 0; row < kRows; ++row)
      for (int32_t col = 0; col < kCols; ++col) {
        std::optional<TDzvFormat> format = XlsxTableStyleCellFormat(table, *style, *dxfs, own, own, row, col);
        benchmark::DoNotOptimize(format);
      }
  }
  state.counters["per cell"] =
      benchmark::Counter(static_cast<double>(kRows) * kCols, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(TableStyledCells)->Unit(benchmark::kMillisecond);

void PlainFormatCopies(benchmark::State& state) {
  const TDzvFormat own = OwnFormat();
  for (auto _ : state) {
    for (int32_t row = 0; row < kRows; ++row)
      for (int32_t col = 0; col < kCols; ++col) {
        std::optional<TDzvFormat> format = own;
        benchmark::DoNotOptimize(format);
      }
  }
  state.counters["per cell"] =
      benchmark::Counter(static_cast<double>(kRows) * kCols, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(PlainFormatCopies)->Unit(benchmark::kMillisecond);

}  // namespace
