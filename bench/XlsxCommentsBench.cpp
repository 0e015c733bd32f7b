// bench-libs: dzv
// Opening and saving openpyxl workbooks with 1,000 and 10,000 comments (one
// comments part, one VML drawing; every comment of one of three authors)
// through the workbook object, beside openpyxl's load_workbook and save of
// the same file, in one run. Each figure carries the peak resident size of
// the process that did it (ours grows over the run: the 1,000 form runs
// first).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/api/DzvSpreadsheet.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A workbook made once by openpyxl: the lines of body fill `sheet` with n
// (sys.argv[2]) comments.
const std::filesystem::path& MadeWorkbook(const std::string& name, int n, const std::string& body) {
  static std::map<std::pair<std::string, int>, std::filesystem::path> made;
  auto found = made.find({name, n});
  if (found != made.end()) return found->second;
  const auto path = std::filesystem::temp_directory_path() / ("dravix_bench_" + name + "_" + std::to_string(n) + ".xlsx");
  const std::string command =
      "/usr/bin/python3 -c \"import sys, openpyxl\n"
      "from openpyxl.comments import Comment\n"
      "book = openpyxl.Workbook()\n"
      "sheet = book.active\n" +
      body + "book.save(sys.argv[1])\" '" + path.string() + "' " + std::to_string(n);
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "openpyxl failed\n");
  return made.emplace(std::make_pair(name, n), path).first->second;
}

// The workbook of n comments, ten a row.
const std::filesystem::path& Workbook(int n) {
  return MadeWorkbook("comments", n,
                      "for i in range(int(sys.argv[2])):\n"
                      "    sheet.cell(row=1 + i // 10, column=1 + i % 10).comment = Comment('Comment %d\\nline two' % i, "
                      "'Author %d' % (i % 3))\n");
}

// Opens path and saves it as .xlsx once per iteration; the rows with
// comments the last open read.
int32_t OpenAndSave(benchmark::State& state, const std::filesystem::path& path) {
  const auto saved =
      std::filesystem::temp_directory_path() / ("dravix_bench_comments_saved_" + std::to_string(::getpid()) + ".xlsx");
  int32_t rows = 0;
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(path.string()));
    rows = book.GetCommentRowCount();
    std::filesystem::remove(saved);  // the save makes a new file
    book.SaveToFile(plat::FromUtf8(saved.string()), dzv::TFileFormats::Xlsx, u'\t', nullptr);
    benchmark::DoNotOptimize(rows);
  }
  std::filesystem::remove(saved);
  return rows;
}

void BM_OpenAndSaveComments(benchmark::State& state) {
  if (OpenAndSave(state, Workbook(static_cast<int>(state.range(0)))) != state.range(0) / 10)
    state.SkipWithError("not every comment was read");
  state.counters["comments"] = static_cast<double>(state.range(0));
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_OpenAndSaveComments)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One comment a row beside a number, in rows that carry no attributes (and so
// no ROW record): open and save cost per comment should not grow with the
// count, which it does when each comment's anchor walks the rows one by one.
const std::filesystem::path& CommentPerRowWorkbook(int n) {
  return MadeWorkbook("comment_per_row", n,
                      "for i in range(int(sys.argv[2])):\n"
                      "    sheet.cell(row=1 + i, column=1).value = i\n"
                      "    sheet.cell(row=1 + i, column=2).comment = Comment('Comment %d' % i, 'Author')\n");
}

void BM_OpenAndSaveCommentPerRow(benchmark::State& state) {
  if (OpenAndSave(state, CommentPerRowWorkbook(static_cast<int>(state.range(0)))) != state.range(0))
    state.SkipWithError("not every comment was read");
  state.counters["comments"] = static_cast<double>(state.range(0));
  state.counters["us_per_comment"] = benchmark::Counter(
      static_cast<double>(state.range(0)) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenAndSaveCommentPerRow)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A new book filled through the workbook object, a number and a comment a
// row (with heights, a height of its own set on the row between the two),
// then saved as .xlsx. The time a row is the figure.
void BuildPerRowAndSave(benchmark::State& state, bool heights) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const auto saved =
      std::filesystem::temp_directory_path() / ("dravix_bench_built_comments_" + std::to_string(::getpid()) + ".xlsx");
  int32_t read = 0;
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.NewFile(1);
    for (int32_t r = 1; r <= rows; ++r) {
      book.SetCellNumber(r, 1, r, -1);
      if (heights) book.SetRowHeight(r, 240 + r % 7 * 20);
      book.SetCommentText(r, 2, nullptr, u"Comment " + plat::IntToStr(r));
    }
    read = book.GetCommentRowCount();
    std::filesystem::remove(saved);
    book.SaveToFile(plat::FromUtf8(saved.string()), dzv::TFileFormats::Xlsx, u'\t', nullptr);
  }
  std::filesystem::remove(saved);
  if (read != rows) state.SkipWithError("not every comment was added");
  state.counters["rows"] = rows;
  state.counters["us_per_row"] = benchmark::Counter(
      static_cast<double>(rows) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = PeakMegabytes();
}

// The cost a row should not grow with the rows, which it does when each
// comment's anchor looks through every row again for the rows with a height
// of their own after the row the number added.
void BM_BuildCommentPerRowAndSave(benchmark::State& state) { BuildPerRowAndSave(state, false); }
BENCHMARK(BM_BuildCommentPerRowAndSave)->Arg(10000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Nor when the comment's anchor is placed right after its row's height
// changed, which makes the sheet's sums of heights again if it asks them.
void BM_BuildHeightAndCommentPerRowAndSave(benchmark::State& state) { BuildPerRowAndSave(state, true); }
BENCHMARK(BM_BuildHeightAndCommentPerRowAndSave)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// An opened sheet of 100,000 rows of heights of their own (made once by
// openpyxl); each edit sets the height of a row spread over the sheet, then
// puts a comment on it. The open is outside the time; the cost an edit
// should not grow with the rows.
void BM_SetHeightThenCommentOnOpenedSheet(benchmark::State& state) {
  constexpr int32_t kRows = 100000;
  const auto edits = static_cast<int32_t>(state.range(0));
  const auto& path = MadeWorkbook("own_heights", kRows,
                                  "for i in range(int(sys.argv[2])):\n"
                                  "    sheet.cell(row=1 + i, column=1).value = i\n"
                                  "    sheet.row_dimensions[1 + i].height = 12 + i % 9\n");
  const double peakBefore = PeakMegabytes();
  int32_t read = 0, lastRow = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto book = std::make_unique<dzv::TDzvSpreadsheet>();
    book->OpenFile(plat::FromUtf8(path.string()));
    state.ResumeTiming();
    for (int32_t e = 0; e < edits; ++e) {
      const int32_t row = 1 + static_cast<int32_t>((int64_t{e} * 7919) % kRows);
      lastRow = std::max(lastRow, row);
      book->SetRowHeight(row, 300 + e % 5 * 40);
      book->SetCommentText(row, 2, nullptr, u"Comment " + plat::IntToStr(e));
    }
    state.PauseTiming();
    read = book->GetCommentRowCount();
    book.reset();
    state.ResumeTiming();
  }
  if (read != lastRow) state.SkipWithError("the comments were not added");  // the rows up to the last comment
  state.counters["edits"] = edits;
  state.counters["us_per_edit"] = benchmark::Counter(
      static_cast<double>(edits) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = PeakMegabytes();
  state.counters["peak_growth_MB"] = PeakMegabytes() - peakBefore;
}
BENCHMARK(BM_SetHeightThenCommentOnOpenedSheet)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenpyxlLoadAndSave(benchmark::State& state) {
  const auto out = std::filesystem::temp_directory_path() / "dravix_bench_comments_openpyxl_peak.txt";
  const auto saved = std::filesystem::temp_directory_path() / "dravix_bench_comments_openpyxl.xlsx";
  const std::string command =
      "/usr/bin/python3 -c \"import sys, resource, openpyxl\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "book.save(sys.argv[2])\n"
      "open(sys.argv[3], 'w').write(str(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))\" '" +
      Workbook(static_cast<int>(state.range(0))).string() + "' '" + saved.string() + "' '" + out.string() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("openpyxl failed");
  double kilobytes = 0;
  std::ifstream(out) >> kilobytes;
  state.counters["peak_MB"] = kilobytes / 1024.0;
}
BENCHMARK(BM_OpenpyxlLoadAndSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
