// Opening a workbook when memory runs out at any one allocation: every
// failure ends in the refusal that names the file, nothing crashes on the
// way out (no use of freed records, no destructor that asks for memory), and
// the workbook object opens a new book afterwards. This program replaces the
// global operator new with one that fails the allocation it is told to; the
// opens run one after the other in a child process, which reports to the
// test through a pipe. one_shape_one_cell_anchor.xlsx is a hand-written
// package: two rows of numbers and one rectangle in a one-cell anchor;
// picture_chart_theme.xlsx, made by xlsxwriter, holds a picture, charts and
// the theme part; one_chart.xls, saved by LibreOffice, a chart on a sheet;
// xw_features.xlsx, made by xlsxwriter, a table, a chart and a comment.
// The opens go through each way the program reads a workbook: the workbook
// object, the grid import the spreadsheets tab shows a sheet with, and the
// sheet listing and sheet import of the binary reader behind its chooser.
// And the recalculation of a formula, and the quadtree index of ranges,
// when memory runs out.

#include <gtest/gtest.h>
#include <sys/wait.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/QuadTree.h"
#include "engine/biff8/RangeValuesList.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Formula.h"
#include "gridbridge/GridExcelIO.h"
#include "gridbridge/GridExcelImport.h"
#include "gridbridge/RecordingGrid.h"
#include "platform/rtl/UString.h"
#include "support/ChildReports.h"

namespace {

// Allocations counted while armed; the one numbered failAt (from 1) fails.
// gLive counts the blocks taken and not yet given back.
std::atomic<bool> gArmed{false};
std::atomic<int64_t> gCount{0};
std::atomic<int64_t> gLive{0};
int64_t gFailAt = 0;

bool FailThisOne() {
  if (!gArmed.load(std::memory_order_relaxed)) return false;
  return gCount.fetch_add(1, std::memory_order_relaxed) + 1 == gFailAt;
}

void* Allocate(std::size_t size) {
  if (FailThisOne()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    gLive.fetch_add(1, std::memory_order_relaxed);
    return p;
  }
  throw std::bad_alloc();
}

void Free(void* p) noexcept {
  if (p != nullptr) gLive.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

// Allocations that may fail without throwing are left alone: their callers
// go on without the memory.
void* AllocateOrNull(std::size_t size) noexcept {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) gLive.fetch_add(1, std::memory_order_relaxed);
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace dzv {
namespace {

namespace fs = std::filesystem;

// How one open ended.
enum TOutcome : int32_t {
  kStarted = -1,      // the open is under way (a crash stops here)
  kRefused = 0,       // the refusal for lack of memory, and the reader usable afterwards
  kOpened = 1,        // no allocation failed
  kOtherRefusal = 2,  // another message
  kNotUsable = 3,     // the reader failed after the refusal
  kEscaped = 4,       // something other than the program's exception left the open
  kDone = 5,          // the last report: every allocation of the open failed once
};

// The ways a workbook is read.
enum class TOpenPath {
  Workbook,    // TDzvSpreadsheet::OpenFile
  GridImport,  // the sheet on show in the spreadsheets tab
  SheetNames,  // the binary reader's listing of the sheets, for the chooser
  XlsImport,   // the binary reader bringing a sheet into a grid
};

struct TSweep {
  const char* File;
  TOpenPath Path = TOpenPath::Workbook;
};

struct TReport {
  int64_t FailAt;
  int32_t Outcome;
};

// Reads name along path with allocation failAt failing, which fails none
// for 0; reached tells whether the read got as far as that allocation.
// After the refusal the workbook object opens a new book, and a grid is
// left out of its update.
TOutcome OpenWithFailure(const plat::UString& name, TOpenPath path, int64_t failAt, bool& reached) {
  TOutcome outcome = kEscaped;
  try {
    TDzvSpreadsheet book;
    gridbridge::TRecordingGrid grid;
    gridbridge::TDOZOVIVariExcelImport import;
    import.Grid = &grid;
    gridbridge::TDOZOVIVariExcelIO io;
    io.Grid = &grid;
    const plat::UString refusal = u"not enough memory to open " + name;
    gCount = 0;
    gFailAt = failAt;
    gArmed = true;
    try {
      switch (path) {
        case TOpenPath::Workbook: book.OpenFile(name); break;
        case TOpenPath::GridImport: import.Import(name); break;
        case TOpenPath::SheetNames: io.LoadSheetNames(name); break;
        case TOpenPath::XlsImport: io.XLSImport(name); break;
      }
      outcome = kOpened;
    } catch (const plat::Exception& e) {
      gArmed = false;
      outcome = e.Message() == refusal ? kRefused : kOtherRefusal;
    }
    gArmed = false;
    reached = gCount >= failAt;
    if (outcome == kRefused) {
      try {
        book.NewFile(1);
        book.SetCellValue(1, 1, TCellValue::FromNumber(42), -1);
        if (book.GetCellValue(1, 1).ToString() != u"42" || grid.UpdateDepth != 0) outcome = kNotUsable;
      } catch (...) {
        outcome = kNotUsable;
      }
    }
  } catch (...) {
    gArmed = false;
    reached = true;
    outcome = kEscaped;
  }
  return outcome;
}

// In the child: one open without failure, so that what the engine sets up
// once per process (the system's fonts among others) is in place, then an
// open for each allocation in turn, failing it, until the opens no longer
// reach the allocation numbered and end as the open without failure did (an
// .xlsx is not for the binary reader). Each start and every outcome but the
// refusal go to the pipe; the last report is the number of allocations.
[[noreturn]] void FailEachAllocation(const fs::path& file, TOpenPath path, int out) {
  const plat::UString name = plat::FromUtf8(file.string());
  const auto report = [out](int64_t failAt, int32_t outcome) {
    const TReport r{failAt, outcome};
    if (write(out, &r, sizeof r) != sizeof r) _exit(20);
  };
  bool reached = false;
  const TOutcome unfailed = OpenWithFailure(name, path, 0, reached);
  if (unfailed != kOpened && !(unfailed == kOtherRefusal && path == TOpenPath::SheetNames)) _exit(21);
  for (int64_t n = 1;; ++n) {
    report(n, kStarted);
    const TOutcome outcome = OpenWithFailure(name, path, n, reached);
    if (!reached && outcome == unfailed) {
      report(n - 1, kDone);
      break;
    }
    if (outcome != kRefused) report(n, outcome);
  }
  close(out);
#if defined(__SANITIZE_ADDRESS__)
  // What a refusal left behind fails the child.
  if (__lsan_do_recoverable_leak_check() != 0) _exit(22);
#endif
  _exit(0);
}

std::string Describe(int32_t outcome) {
  switch (outcome) {
    case kOpened: return "opened";
    case kOtherRefusal: return "another message";
    case kNotUsable: return "workbook not usable after the refusal";
    case kEscaped: return "an exception other than the program's";
    default: return "outcome " + std::to_string(outcome);
  }
}

class OpenAllocationFailure : public ::testing::TestWithParam<TSweep> {};

TEST_P(OpenAllocationFailure, EveryFailedAllocationEndsInTheRefusal) {
  const fs::path file = fs::path(DVX_TEST_DATA_DIR) / GetParam().File;
  std::ostringstream failures;
  int failed = 0;
  int64_t started = 0, total = -1;
  const int status = testsupport::RunInChild<TReport>(
      [&](int out) { FailEachAllocation(file, GetParam().Path, out); },
      [&](const TReport& r) {
        if (r.Outcome == kStarted) {
          started = r.FailAt;
        } else if (r.Outcome == kDone && r.FailAt == started - 1) {
          total = r.FailAt;
        } else if (++failed <= 20) {
          failures << "allocation " << r.FailAt << ": " << Describe(r.Outcome) << "\n";
        }
      });
  ASSERT_NE(status, -1);
  if (WIFSIGNALED(status)) failures << "allocation " << started << ": signal " << WTERMSIG(status) << "\n";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 22) failures << "memory left behind (see the leak report)\n";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failures.str();
  EXPECT_GT(total, 0) << "the failing opens did not come to an end";
  EXPECT_EQ(failed, 0) << "of " << total << " allocations:\n" << failures.str();
}

// The way of the open and the file's name, without its folder, as a test
// name.
std::string TestName(const ::testing::TestParamInfo<TSweep>& info) {
  static const char* const kPaths[] = {"", "grid_import_", "sheet_names_", "xls_import_"};
  std::string name = kPaths[static_cast<int>(info.param.Path)] + fs::path(info.param.File).filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Packages, OpenAllocationFailure,
                         ::testing::Values(TSweep{"drawingrecords/one_shape_one_cell_anchor.xlsx"},
                                           TSweep{"drawingrecords/drawings.xls"},
                                           TSweep{"drawingrecords/picture_chart_theme.xlsx"},
                                           TSweep{"drawingrecords/one_chart.xls"}),
                         TestName);
// A suite of its own, as each sweep takes its time: the table part's reader
// let a failed allocation pass as a part it cannot read.
INSTANTIATE_TEST_SUITE_P(Tables, OpenAllocationFailure, ::testing::Values(TSweep{"openalloc/xw_features.xlsx"}),
                         TestName);
// The spreadsheets tab: the sheet on show through the grid import, then
// the chooser's listing through the binary reader (which refuses an .xlsx
// as not its own). Memory that ran out there, or while a sheet went into
// the grid, came out as the bare text of the allocation failure.
INSTANTIATE_TEST_SUITE_P(GridImport, OpenAllocationFailure,
                         ::testing::Values(TSweep{"drawingrecords/picture_chart_theme.xlsx", TOpenPath::GridImport},
                                           TSweep{"drawingrecords/one_chart.xls", TOpenPath::GridImport}),
                         TestName);
INSTANTIATE_TEST_SUITE_P(BinaryReader, OpenAllocationFailure,
                         ::testing::Values(TSweep{"drawingrecords/picture_chart_theme.xlsx", TOpenPath::SheetNames},
                                           TSweep{"drawingrecords/one_chart.xls", TOpenPath::SheetNames},
                                           TSweep{"drawingrecords/one_chart.xls", TOpenPath::XlsImport}),
                         TestName);

// A formula whose evaluation runs out of memory shows no value for it: the
// recalculation fails with the allocation failure, and the one after it
// gives the formula's value (the formula is not left as in evaluation, which
// would read as a circular reference). It showed #N/A with no message.
TEST(EvaluationAllocationFailure, AFormulaShowsNoValueForMemoryThatRanOut) {
  const auto shown = [](TDzvSpreadsheet& book) {
    return plat::ToUtf8(TCellValue::FromSingleFormulaValue(book.GetCellValue(1, 2).FormulaResult).ToString());
  };
  int64_t failures = 0;
  for (int64_t n = 1;; ++n) {
    TDzvSpreadsheet book;
    book.NewFile(1);
    book.SetCellValue(1, 1, TCellValue::FromNumber(2), -1);
    book.SetCellValue(1, 2, TCellValue::FromFormula(TFormula::Create(u"=LEN(REPT(\"ab\",A1))*10+VALUE(\"2\")")), -1);
    bool failed = false;
    gCount = 0;
    gFailAt = n;
    gArmed = true;
    try {
      book.Recalc(true);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    gArmed = false;
    const bool reached = gCount >= n;
    if (!failed) {
      EXPECT_EQ("42", shown(book)) << "allocation " << n << " of the recalculation";
    }
    failures += failed ? 1 : 0;
    book.Recalc(true);
    EXPECT_EQ("42", shown(book)) << "recalculated after allocation " << n << " failed";
    if (!reached) break;
  }
  EXPECT_GT(failures, 0);
}

// A tree that owns its ranges frees every one of them, also the range
// whose adding ran out of memory half way (in a new node, a new parent
// above the root, a leaf split in four): each allocation of a tree of 60
// ranges failed in turn leaves no block behind. The tree lost the ranges
// of a subtree it was moving and the one it was placing.
TEST(QuadTreeAllocationFailure, AnOwningTreeFreesEveryRangeWhenMemoryRunsOut) {
  int64_t failures = 0;
  for (int64_t n = 1;; ++n) {
    const int64_t live = gLive.load();
    bool reached = false, failed = false;
    {
      TQuadTree<TExcelRange> tree(true);
      gCount = 0;
      gFailAt = n;
      gArmed = true;
      try {
        for (int32_t i = 0; i < 60; ++i) {
          // Small ranges spread over a growing area, and every fifth across
          // many columns, which stays with the node it straddles.
          const int32_t row = (i * 37) % 500, col = (i * 11) % 90;
          const int32_t lastCol = i % 5 == 0 ? col + 60 : col;
          tree.Add(std::make_unique<TExcelRange>(TExcelRange::Create(row, row + 1, col, lastCol)));
        }
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      gArmed = false;
      reached = gCount >= n;
    }
    EXPECT_EQ(live, gLive.load()) << "blocks left behind when allocation " << n << " failed";
    failures += failed ? 1 : 0;
    if (!reached) break;
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace dzv
