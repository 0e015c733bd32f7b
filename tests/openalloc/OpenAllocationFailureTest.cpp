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

#include <gtest/gtest.h>
#include <sys/wait.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/UString.h"

namespace {

// Allocations counted while armed; the one numbered failAt (from 1) fails.
std::atomic<bool> gArmed{false};
std::atomic<int64_t> gCount{0};
int64_t gFailAt = 0;

bool FailThisOne() {
  if (!gArmed.load(std::memory_order_relaxed)) return false;
  return gCount.fetch_add(1, std::memory_order_relaxed) + 1 == gFailAt;
}

void* Allocate(std::size_t size) {
  if (FailThisOne()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// Allocations that may fail without throwing are left alone: their callers
// go on without the memory.
void* AllocateOrNull(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace dzv {
namespace {

namespace fs = std::filesystem;

// How one open ended.
enum TOutcome : int32_t {
  kStarted = -1,      // the open is under way (a crash stops here)
  kRefused = 0,       // the refusal for lack of memory, and a new book afterwards
  kOpened = 1,        // no allocation failed
  kOtherRefusal = 2,  // another message
  kNotUsable = 3,     // the workbook object failed after the refusal
  kEscaped = 4,       // something other than the engine's exception left the open
};

struct TReport {
  int64_t FailAt;
  int32_t Outcome;
};

// Opens file with allocation failAt failing; reached tells whether the open
// got as far as that allocation.
TOutcome OpenWithFailure(const plat::UString& name, int64_t failAt, bool& reached) {
  TOutcome outcome = kEscaped;
  try {
    TDzvSpreadsheet book;
    const plat::UString refusal = u"not enough memory to open " + name;
    gCount = 0;
    gFailAt = failAt;
    gArmed = true;
    try {
      book.OpenFile(name);
      outcome = kOpened;
    } catch (const EDudoZovException& e) {
      gArmed = false;
      outcome = e.Message() == refusal ? kRefused : kOtherRefusal;
    }
    gArmed = false;
    reached = gCount >= failAt;
    if (outcome == kRefused) {
      try {
        book.NewFile(1);
        book.SetCellValue(1, 1, TCellValue::FromNumber(42), -1);
        if (book.GetCellValue(1, 1).ToString() != u"42") outcome = kNotUsable;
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
// reach the allocation numbered. Each start and every outcome but the
// refusal go to the pipe; the last report is the number of allocations.
[[noreturn]] void FailEachAllocation(const fs::path& file, int out) {
  const plat::UString name = plat::FromUtf8(file.string());
  const auto report = [out](int64_t failAt, int32_t outcome) {
    const TReport r{failAt, outcome};
    if (write(out, &r, sizeof r) != sizeof r) _exit(20);
  };
  bool reached = false;
  if (OpenWithFailure(name, 0, reached) != kOpened) _exit(21);
  for (int64_t n = 1;; ++n) {
    report(n, kStarted);
    const TOutcome outcome = OpenWithFailure(name, n, reached);
    if (!reached && outcome == kOpened) {
      report(n - 1, kOpened);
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
    case kEscaped: return "an exception other than the engine's";
    default: return "outcome " + std::to_string(outcome);
  }
}

class OpenAllocationFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(OpenAllocationFailure, EveryFailedAllocationEndsInTheRefusal) {
  const fs::path file = fs::path(DVX_TEST_DATA_DIR) / GetParam();
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    FailEachAllocation(file, fds[1]);
  }
  close(fds[1]);
  std::ostringstream failures;
  int failed = 0;
  int64_t started = 0, total = -1;
  TReport r{};
  while (read(fds[0], &r, sizeof r) == sizeof r) {
    if (r.Outcome == kStarted) {
      started = r.FailAt;
    } else if (r.Outcome == kOpened && r.FailAt == started - 1) {
      total = r.FailAt;
    } else if (++failed <= 20) {
      failures << "allocation " << r.FailAt << ": " << Describe(r.Outcome) << "\n";
    }
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  if (WIFSIGNALED(status)) failures << "allocation " << started << ": signal " << WTERMSIG(status) << "\n";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 22) failures << "memory left behind (see the leak report)\n";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failures.str();
  EXPECT_GT(total, 0) << "the failing opens did not come to an end";
  EXPECT_EQ(failed, 0) << "of " << total << " allocations:\n" << failures.str();
}

// The file's name, without its folder, as a test name.
std::string TestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = fs::path(info.param).filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Packages, OpenAllocationFailure,
                         ::testing::Values("drawingrecords/one_shape_one_cell_anchor.xlsx",
                                           "drawingrecords/drawings.xls", "drawingrecords/picture_chart_theme.xlsx",
                                           "drawingrecords/one_chart.xls"),
                         TestName);
// A suite of its own, as each sweep takes its time: the table part's reader
// let a failed allocation pass as a part it cannot read.
INSTANTIATE_TEST_SUITE_P(Tables, OpenAllocationFailure, ::testing::Values("openalloc/xw_features.xlsx"), TestName);

}  // namespace
}  // namespace dzv
