// bench-libs: dzv
// Opening python3-xlsxwriter workbooks that place one picture 1,000 and
// 10,000 times (one drawing part, one media part), and workbooks with 1,000
// and 10,000 text boxes (one drawing part; each box a shape with a style, a
// fill, a line and two paragraphs of bold coloured text), into the full model
// through the workbook object, beside `unzip -p` of the drawing part and
// openpyxl's load_workbook of the same file (which keeps no text boxes), all
// in one run. The second argument is the kind: 0 pictures, 1 text boxes. Each figure carries the
// peak resident size of the process that opened it (ours grows over the run:
// the 1,000 form runs first); growth is the 10,000 figure over the 1,000 one.
// Beside them, objects placed far from the cells: absolute anchors far down
// the rows or past the last column, also past columns of widths of their own,
// and among rows and columns of sizes of their own.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "engine/api/DzvSpreadsheet.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The workbook of n placements (kind 0) or n text boxes (kind 1), made once
// by python3-xlsxwriter.
const std::filesystem::path& Workbook(int n, int kind) {
  static std::map<std::pair<int, int>, std::filesystem::path> made;
  auto found = made.find({n, kind});
  if (found != made.end()) return found->second;
  const auto dir = std::filesystem::temp_directory_path();
  const auto png = dir / "dravix_bench_drawing.png";
  const auto path = dir / ("dravix_bench_drawing_" + std::to_string(kind) + "_" + std::to_string(n) + ".xlsx");
  const std::string script =
      "import sys, xlsxwriter, zlib, struct\n"
      "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
      "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 16, 16, 8, 0,"
      " 0, 0, 0)) + chunk(b'IDAT', zlib.compress(bytes(16 * 17))) + chunk(b'IEND', b''))\n"
      "book = xlsxwriter.Workbook(sys.argv[2])\n"
      "sheet = book.add_worksheet()\n"
      "for i in range(int(sys.argv[3])):\n"
      "    if sys.argv[4] == '1':\n"
      "        sheet.insert_textbox(i // 10 * 8, i % 10 * 4, 'Box %d\\nline two' % i,\n"
      "                             {'font': {'bold': True, 'color': 'red', 'size': 14}})\n"
      "    else:\n"
      "        sheet.insert_image(i // 10 * 2, i % 10 * 2, sys.argv[1], {'x_offset': i % 7, 'y_offset': i % 5})\n"
      "book.close()\n";
  const auto scriptPath = dir / "dravix_bench_drawing.py";
  std::ofstream(scriptPath) << script;
  const std::string command = "/usr/bin/python3 '" + scriptPath.string() + "' '" + png.string() + "' '" +
                              path.string() + "' " + std::to_string(n) + " " + std::to_string(kind);
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "python3-xlsxwriter failed\n");
  return made.emplace(std::make_pair(n, kind), path).first->second;
}

void BM_OpenPlacementsIntoTheModel(benchmark::State& state) {
  const auto& path = Workbook(static_cast<int>(state.range(0)), 0);
  int32_t images = 0;
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(path.string()));
    images = book.GetImageCount();
    benchmark::DoNotOptimize(images);
  }
  if (images != state.range(0)) state.SkipWithError("not every picture was read");
  state.counters["placements"] = static_cast<double>(state.range(0));
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_OpenPlacementsIntoTheModel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenTextBoxesIntoTheModel(benchmark::State& state) {
  const auto& path = Workbook(static_cast<int>(state.range(0)), 1);
  int32_t objects = 0;
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(path.string()));
    objects = book.GetObjectCount();
    benchmark::DoNotOptimize(objects);
  }
  if (objects != state.range(0)) state.SkipWithError("not every text box was read");
  state.counters["boxes"] = static_cast<double>(state.range(0));
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_OpenTextBoxesIntoTheModel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Objects placed far from the cells: 100 absolute anchors a million rows down
// in a sheet whose last row holds a cell, and 1,000 past the last column.
// Open and save each; both were quadratic in the sheet's rows or columns.
void BM_OpenAndSaveFarAnchors(benchmark::State& state) {
  const char* names[] = {"anchors_far_down_cell_in_last_row.xlsx", "anchors_past_last_column.xlsx"};
  const std::string path =
      std::string(DVX_SHARE_DIR "/../../tests/data/drawingrecords/") + names[state.range(0)];
  const auto saved = std::filesystem::temp_directory_path() / "dravix_bench_far_anchors_saved.xlsx";
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(path));
    std::filesystem::remove(saved);
    book.SaveToFile(plat::FromUtf8(saved.string()), dzv::TFileFormats::Xlsx, u'\t', nullptr);
  }
  std::filesystem::remove(saved);
}
BENCHMARK(BM_OpenAndSaveFarAnchors)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// n shapes at absolute positions far past the last column of a sheet whose
// 16,384 columns each have a width of their own (made once by the fixture
// script of the drawing tests): the cost of an open should grow with the
// shapes alone, not with the shapes times the columns.
void BM_OpenAnchorsPastOwnWidthColumns(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const auto path =
      std::filesystem::temp_directory_path() / ("dravix_bench_own_width_anchors_" + std::to_string(n) + ".xlsx");
  if (!std::filesystem::exists(path)) {
    const std::string command = "/usr/bin/python3 '" DVX_SHARE_DIR
                                "/../../tests/data/drawingrecords/make_anchors_own_width_columns.py' '" +
                                path.string() + "' " + std::to_string(n);
    if (std::system(command.c_str()) != 0) state.SkipWithError("the fixture script failed");
  }
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(path.string()));
    benchmark::DoNotOptimize(book.GetSheetCount());
  }
  state.counters["anchors"] = n;
  state.counters["us_per_anchor"] = benchmark::Counter(
      static_cast<double>(n) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_OpenAnchorsPastOwnWidthColumns)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// n shapes at absolute positions among cells of sizes of their own (made once
// by the fixture script of the drawing tests): kind 0 puts one at the top of
// each of n rows of heights of their own, kind 1 puts them inside the
// 16,384 columns of widths of their own. Each open places every shape by
// the sizes of the cells before it, and the save writes each position back:
// both should grow with the shapes, not with the shapes times the cells.
void BM_OpenAndSaveAnchorsAmongOwnSizeCells(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const char* kind = state.range(1) == 0 ? "rows" : "cols";
  const auto dir = std::filesystem::temp_directory_path();
  const auto path = dir / ("dravix_bench_own_size_" + std::string(kind) + "_" + std::to_string(n) + ".xlsx");
  const auto saved = dir / "dravix_bench_own_size_saved.xlsx";
  if (!std::filesystem::exists(path)) {
    const std::string command = "/usr/bin/python3 '" DVX_SHARE_DIR
                                "/../../tests/data/drawingrecords/make_anchors_own_size_cells.py' '" +
                                path.string() + "' " + std::to_string(n) + " " + kind;
    if (std::system(command.c_str()) != 0) state.SkipWithError("the fixture script failed");
  }
  int32_t objects = 0;
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(path.string()));
    objects = book.GetObjectCount();
    std::filesystem::remove(saved);
    book.SaveToFile(plat::FromUtf8(saved.string()), dzv::TFileFormats::Xlsx, u'\t', nullptr);
  }
  std::filesystem::remove(saved);
  if (objects != n) state.SkipWithError("not every shape was read");
  state.counters["anchors"] = n;
  state.counters["us_per_anchor"] = benchmark::Counter(
      static_cast<double>(n) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_OpenAndSaveAnchorsAmongOwnSizeCells)
    ->ArgsProduct({{2500, 10000, 40000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_UnzipOfTheDrawingPart(benchmark::State& state) {
  const std::string command =
      "unzip -p '" + Workbook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))).string() +
      "' xl/drawings/drawing1.xml > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
}
BENCHMARK(BM_UnzipOfTheDrawingPart)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenpyxlLoadWorkbook(benchmark::State& state) {
  const auto out = std::filesystem::temp_directory_path() / "dravix_bench_drawing_openpyxl_peak.txt";
  const std::string command =
      "/usr/bin/python3 -c \"import sys, resource, openpyxl\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "assert sys.argv[4] == '1' or len(book.active._images) == int(sys.argv[2])\n"
      "open(sys.argv[3], 'w').write(str(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))\" '" +
      Workbook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))).string() + "' " +
      std::to_string(state.range(0)) + " '" + out.string() + "' " + std::to_string(state.range(1));
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("openpyxl failed");
  double kilobytes = 0;
  std::ifstream(out) >> kilobytes;
  state.counters["peak_MB"] = kilobytes / 1024.0;
}
BENCHMARK(BM_OpenpyxlLoadWorkbook)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
