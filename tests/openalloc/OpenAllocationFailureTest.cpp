// Opening a workbook when memory runs out at any one allocation: every
// failure ends in the refusal that names the file, nothing crashes on the
// way out (no use of freed records, no destructor that asks for memory), and
// the workbook object opens a new book afterwards. This program replaces the
// global operator new with one that fails the allocation it is told to; each
// open runs in a child process of its own.

#include <gtest/gtest.h>
#include <sys/wait.h>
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

fs::path DataFile(const char* folder, const char* name) { return fs::path(DVX_TEST_DATA_DIR) / folder / name; }

// How an open in a child ended.
enum TOutcome : int {
  kRefused = 0,       // the refusal for lack of memory, and a new book afterwards
  kOpened = 1,        // no allocation failed (past the last one)
  kOtherRefusal = 2,  // another message
  kNotUsable = 3,     // the workbook object failed after the refusal
  kEscaped = 4,       // something other than the engine's exception left the open
};

// Opens file with allocation failAt failing (0: none fails); in the child,
// the exit status is the outcome; with counted, the allocations the open
// made are written to it.
int OpenIn(const fs::path& file, int64_t failAt, int countPipe) {
  int code = kEscaped;
  try {
    TDzvSpreadsheet book;
    gCount = 0;
    gFailAt = failAt;
    gArmed = true;
    try {
      book.OpenFile(plat::FromUtf8(file.string()));
      gArmed = false;
      code = kOpened;
    } catch (const EDudoZovException& e) {
      gArmed = false;
      code = e.Message() == u"not enough memory to open " + plat::FromUtf8(file.string()) ? kRefused : kOtherRefusal;
      if (code == kOtherRefusal) std::fprintf(stderr, "%lld: %s\n", static_cast<long long>(failAt),
                                              plat::ToUtf8(e.Message()).c_str());
    }
    gArmed = false;
    if (countPipe >= 0) {
      const int64_t count = gCount;
      if (write(countPipe, &count, sizeof count) != sizeof count) code = kEscaped;
    }
    if (code == kRefused) {
      try {
        book.NewFile(1);
        book.SetCellValue(1, 1, TCellValue::FromNumber(42), -1);
        if (book.GetCellValue(1, 1).ToString() != u"42") code = kNotUsable;
      } catch (...) {
        code = kNotUsable;
      }
    }
  } catch (...) {
    gArmed = false;
    code = kEscaped;
  }
  return code;
}

// The allocations an open of file makes, counted in a child as fresh as
// the ones that fail them.
int64_t AllocationsOfOpen(const fs::path& file) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    _exit(OpenIn(file, 0, fds[1]));
  }
  close(fds[1]);
  int64_t count = -1;
  if (read(fds[0], &count, sizeof count) != sizeof count) count = -1;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != kOpened) return -1;
  return count;
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case kOpened: return "opened";
    case kOtherRefusal: return "another message";
    case kNotUsable: return "workbook not usable after the refusal";
    case kEscaped: return "an exception other than the engine's";
    default: return "exit " + std::to_string(WEXITSTATUS(status));
  }
}

class OpenAllocationFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(OpenAllocationFailure, EveryFailedAllocationEndsInTheRefusal) {
  const fs::path file = DataFile("drawingrecords", GetParam());
  const int64_t total = AllocationsOfOpen(file);
  ASSERT_GT(total, 0) << "the open did not succeed without a failing allocation";
  // A few children at a time; each reports through its exit status.
  constexpr int kAtOnce = 4;
  std::vector<std::pair<pid_t, int64_t>> running;
  std::ostringstream failures;
  int failed = 0;
  const auto reap = [&] {
    int status = 0;
    const pid_t done = wait(&status);
    for (size_t i = 0; i < running.size(); ++i) {
      if (running[i].first != done) continue;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != kRefused) {
        if (++failed <= 20) failures << "allocation " << running[i].second << ": " << Describe(status) << "\n";
      }
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  };
  for (int64_t n = 1; n <= total; ++n) {
    if (running.size() == kAtOnce) reap();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(OpenIn(file, n, -1));
    running.emplace_back(child, n);
  }
  while (!running.empty()) reap();
  EXPECT_EQ(failed, 0) << "of " << total << " allocations:\n" << failures.str();
}

INSTANTIATE_TEST_SUITE_P(Packages, OpenAllocationFailure,
                         ::testing::Values("one_shape_one_cell_anchor.xlsx", "drawings.xls"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace dzv
