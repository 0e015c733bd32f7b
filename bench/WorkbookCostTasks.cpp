// bench-libs: dzv freexl
// bench-engine: own
// One measured task per process, for bench/workbook_cost_pairs.py, which
// runs these whole processes alternated with their references and prints
// the ratios. Each task prints "seconds <s>" (the task's own time, the
// process start-up left out) and what it read, so both sides can be checked.
//
//   bench_WorkbookCostTasks open FILE            open (.xlsx or .xls) and read every cell
//   bench_WorkbookCostTasks freexl FILE          FreeXL opens an .xls and reads every cell
//   bench_WorkbookCostTasks recalc FILE          open and recalculate every formula
//   bench_WorkbookCostTasks memory FILE          resident growth of opening FILE, per cell
//   bench_WorkbookCostTasks write OUT.xlsx       10^6 cells set and saved as .xlsx
//   bench_WorkbookCostTasks dump FILE            every cell of every sheet as text (results checked)
//   bench_WorkbookCostTasks resave FILE          FILE opened, recalculated and saved beside it as
//                                                FILE.resaved.xlsx and FILE.resaved.xls (bytes checked)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/Engine.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFormat.h"
#include "support/FreeXLReadAll.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Every cell of every sheet, in order, handed to visit.
template <typename F>
void ForEachCell(dzv::TDzvSpreadsheet& book, F&& visit) {
  for (int32_t sheet = 1; sheet <= book.GetSheetCount(); ++sheet) {
    const int32_t rows = book.GetRowCountOnSheet(sheet);
    for (int32_t row = 1; row <= rows; ++row) {
      const int32_t n = book.GetColCountInRowOnSheet(sheet, row);
      for (int32_t i = 1; i <= n; ++i) {
        int32_t xf = -1;
        const dzv::TCellValue v = book.GetCellValueIndexed(sheet, row, i, xf);
        visit(sheet, row, i, xf, v);
      }
    }
  }
}

// Every cell read once; the count of cells with data and a checksum of
// their numbers.
void ReadEveryCell(dzv::TDzvSpreadsheet& book, long& cells, double& sum) {
  ForEachCell(book, [&](int32_t, int32_t, int32_t, int32_t, const dzv::TCellValue& v) {
    if (v.IsEmpty()) return;
    ++cells;
    if (v.IsNumber()) sum += v.GetAsNumber();
  });
}

int Open(const char* file) {
  const auto start = Clock::now();
  dzv::TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file));
  long cells = 0;
  double sum = 0;
  ReadEveryCell(book, cells, sum);
  std::printf("seconds %.6f\ncells %ld\nsum %.17g\n", Since(start), cells, sum);
  return 0;
}

int FreeXL(const char* file) {
  const auto start = Clock::now();
  long cells = 0;
  double sum = 0;
  if (!benchsupport::FreeXLReadEveryCell(file, cells, sum)) return 1;
  std::printf("seconds %.6f\ncells %ld\nsum %.17g\n", Since(start), cells, sum);
  return 0;
}

int Recalc(const char* file) {
  const auto start = Clock::now();
  dzv::TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file));
  const double open = Since(start);
  const auto calc = Clock::now();
  book.Recalc(true);
  std::printf("seconds %.6f\nopen %.6f\nrecalc %.6f\n", Since(start), open, Since(calc));
  return 0;
}

int Memory(const char* file) {
  const long before = ResidentKiB();
  dzv::TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file));
  const long after = ResidentKiB();
  long cells = 0;
  for (int32_t sheet = 1; sheet <= book.GetSheetCount(); ++sheet)
    for (int32_t row = 1; row <= book.GetRowCountOnSheet(sheet); ++row)
      cells += book.GetColCountInRowOnSheet(sheet, row);
  std::printf("seconds 0\ngrowth_kib %ld\ncells %ld\n", after - before, cells);
  return 0;
}

// The cells xlsxwriter_cells writes: 100,000 rows of 10, texts in the odd
// columns from 977 strings, a bold format on the first column.
int Write(const char* file) {
  std::filesystem::remove(file);  // a save never overwrites
  const auto start = Clock::now();
  dzv::TDzvSpreadsheet book;
  book.NewFile(1);
  dzv::TDzvFormat bold = book.GetFormat(0);
  bold.Font.Style = static_cast<uint16_t>(bold.Font.Style | dzv::FsBold);
  const int32_t boldXF = book.AddFormat(bold);
  std::vector<dzv::TCellValue> strings;
  for (int i = 0; i < 977; ++i) strings.push_back(dzv::TCellValue::FromString(u"text " + plat::IntToStr(i)));
  for (int32_t row = 0; row < 100000; ++row)
    for (int32_t col = 0; col < 10; ++col) {
      const int32_t xf = col == 0 ? boldXF : -1;
      if (col % 2 == 1)
        book.SetCellValueOnSheet(1, row + 1, col + 1, strings[static_cast<size_t>(row % 977)], xf);
      else
        book.SetCellValueOnSheet(1, row + 1, col + 1, dzv::TCellValue::FromNumber(row * 31 + col + 0.25), xf);
    }
  book.SaveToFile(plat::FromUtf8(file), dzv::TFileFormats::Xlsx, u'\t', nullptr);
  std::printf("seconds %.6f\n", Since(start));
  return 0;
}

int Dump(const char* file) {
  dzv::TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file));
  book.Recalc(true);
  ForEachCell(book, [&](int32_t sheet, int32_t row, int32_t i, int32_t xf, const dzv::TCellValue& v) {
    std::string text = plat::ToUtf8(v.ToString());
    if (v.IsFormula()) {
      const dzv::TFormula formula = v.GetAsFormula();
      text = plat::ToUtf8(formula.Text) + " = " +
             plat::ToUtf8(dzv::TCellValue::FromSingleFormulaValue(formula.Result).ToString());
    }
    std::printf("%d %d %d %d %s\n", sheet, row, i, xf, text.c_str());
  });
  return 0;
}

int Resave(const char* file) {
  dzv::TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file));
  book.Recalc(true);
  for (const auto& [extension, format] : {std::pair{".resaved.xlsx", dzv::TFileFormats::Xlsx},
                                          std::pair{".resaved.xls", dzv::TFileFormats::Xls}}) {
    const std::string out = std::string(file) + extension;
    std::filesystem::remove(out);  // a save never overwrites
    book.SaveToFile(plat::FromUtf8(out), format, u'\t', nullptr);
  }
  std::printf("seconds 0\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s open|freexl|recalc|memory|write|dump|resave FILE\n", argv[0]);
    return 2;
  }
  const std::string task = argv[1];
  if (task == "freexl") return FreeXL(argv[2]);
  const dzv::TEngineGuard engine;
  if (task == "open") return Open(argv[2]);
  if (task == "recalc") return Recalc(argv[2]);
  if (task == "memory") return Memory(argv[2]);
  if (task == "write") return Write(argv[2]);
  if (task == "dump") return Dump(argv[2]);
  if (task == "resave") return Resave(argv[2]);
  return 2;
}
