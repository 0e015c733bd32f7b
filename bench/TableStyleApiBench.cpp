// bench-libs: dzv
// The format the workbook object shows for every cell of a loaded
// 100,000 x 10 table (xlsxwriter, TableStyleMedium9 with row stripes, first
// column shown, a totals row), asked cell by cell through the shown-format
// operation with table styles, beside the same operation without them on
// the same workbook. Reports the time per cell; the ratio of the two is the
// figure.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/DzvFormat.h"
#include "support/Shell.h"

namespace {

using namespace dzv;

constexpr int32_t kRows = 100000, kCols = 10;

// The workbook, written once per run into a folder of its own.
TDzvSpreadsheet& LoadedTable() {
  static std::unique_ptr<TDzvSpreadsheet> book = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dravix-table-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "table.xlsx";
    benchsupport::Shell(
        "/usr/bin/python3 -c \"import sys, xlsxwriter\n"
        "b = xlsxwriter.Workbook(sys.argv[1], {'constant_memory': False}); s = b.add_worksheet()\n"
        "rows = [[r * 10 + c for c in range(" + std::to_string(kCols) + ")] for r in range(" +
        std::to_string(kRows - 2) + ")]\n"
        "s.add_table(0, 0, " + std::to_string(kRows - 1) + ", " + std::to_string(kCols - 1) +
        ", {'style': 'Table Style Medium 9', 'first_column': True, 'total_row': True, 'data': rows,\n"
        " 'columns': [{'header': 'C%d' % c, 'total_function': 'sum'} for c in range(" + std::to_string(kCols) +
        ")]})\n"
        "b.close()\" '" + file.string() + "'");
    auto opened = std::make_unique<TDzvSpreadsheet>();
    opened->OpenFile(plat::FromUtf8(file.string()));
    std::filesystem::remove_all(folder);
    return opened;
  }();
  return *book;
}

void ShownFormats(benchmark::State& state, bool tableStyles) {
  TDzvSpreadsheet& book = LoadedTable();
  if (book.GetTableCount() != 1) {
    state.SkipWithError("the table did not load (python3-xlsxwriter?)");
    return;
  }
  // Every cell's own format, read once: the operation is what is timed.
  std::vector<TDzvFormat> own;
  own.reserve(static_cast<size_t>(kRows) * kCols);
  for (int32_t row = 1; row <= kRows; ++row)
    for (int32_t col = 1; col <= kCols; ++col) own.push_back(book.GetFormat(book.GetCellFormat(row, col)));
  for (auto _ : state) {
    size_t i = 0;
    for (int32_t row = 1; row <= kRows; ++row)
      for (int32_t col = 1; col <= kCols; ++col) {
        TDzvFormat format = TDzvFormat::Null();
        std::shared_ptr<TDrawingConditionalFormat> drawing;
        book.ConditionallyModifiedFormat(own[i++], row, format, drawing, tableStyles, col);
        benchmark::DoNotOptimize(format);
      }
  }
  state.counters["per cell"] =
      benchmark::Counter(static_cast<double>(kRows) * kCols, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

void WithTableStyles(benchmark::State& state) { ShownFormats(state, true); }
void WithoutTableStyles(benchmark::State& state) { ShownFormats(state, false); }
BENCHMARK(WithTableStyles)->Unit(benchmark::kMillisecond);
BENCHMARK(WithoutTableStyles)->Unit(benchmark::kMillisecond);

}  // namespace
